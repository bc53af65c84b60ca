#include "Gui/Components/Common/ui/NormalizedCurveRenderer.h"

#include <algorithm>
#include <cmath>

float NormalizedCurveRenderer::getUsableHeight (juce::Rectangle<float> area) noexcept
{
    return std::max (area.getHeight() - 4.0f, 0.0f);
}

float NormalizedCurveRenderer::valueToY (juce::Rectangle<float> area, float value) noexcept
{
    const float usable = getUsableHeight (area);
    const float bottom = area.getY() + 2.0f + usable;
    return bottom - std::clamp (value, 0.0f, 1.0f) * usable;
}

float NormalizedCurveRenderer::yToValue (juce::Rectangle<float> area, float y) noexcept
{
    const float usable = getUsableHeight (area);
    if (usable <= 0.0f)
        return 0.0f;
    const float bottom = area.getY() + 2.0f + usable;
    return std::clamp ((bottom - y) / usable, 0.0f, 1.0f);
}

void NormalizedCurveRenderer::drawPoint (juce::Graphics& g, float x, float y, float radius, juce::Colour fill,
                                         juce::Colour outline)
{
    const juce::Rectangle<float> circle (x - radius, y - radius, radius * 2.0f, radius * 2.0f);
    g.setColour (fill);
    g.fillEllipse (circle);
    g.setColour (outline);
    g.drawEllipse (circle, 1.0f);
}

namespace
{
namespace curvemarker
{
    /** The markers of one curve, composited in point order into an image that covers them
        (inside the clip rectangle) and drawn with one call. A dense curve has a marker every
        pixel or so: drawing each as a filled and a stroked ellipse took about 18 allocations a
        marker and most of a lane's paint. Each marker is a copy of one drawn at the context's
        pixel scale, placed on whole physical pixels. */
    class MarkerLayer
    {
    public:
        MarkerLayer (juce::Graphics& g, juce::Rectangle<int> cover, float radius, juce::Colour fill,
                     juce::Colour outline)
            : scale (std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f)), logicalClip (cover),
              spriteSize (2 * (int) std::ceil ((radius + 1.5f) * scale)),
              sprite (juce::Image::ARGB, spriteSize, spriteSize, true, juce::SoftwareImageType()),
              layer (juce::Image::ARGB, std::max (1, (int) std::ceil ((float) cover.getWidth() * scale)),
                     std::max (1, (int) std::ceil ((float) cover.getHeight() * scale)), true, juce::SoftwareImageType())
        {
            juce::Graphics spriteGraphics (sprite);
            spriteGraphics.addTransform (juce::AffineTransform::scale (scale));
            const float centre = (float) spriteSize * 0.5f / scale;
            NormalizedCurveRenderer::drawPoint (spriteGraphics, centre, centre, radius, fill, outline);
        }

        MarkerLayer (const MarkerLayer&) = delete;
        MarkerLayer& operator= (const MarkerLayer&) = delete;

        /** Composites one marker centred on (x, y), host coordinates; what lies outside the
            layer is left out (it would be clipped). */
        void add (float x, float y)
        {
            const int left = juce::roundToInt ((x - (float) logicalClip.getX()) * scale) - spriteSize / 2;
            const int top = juce::roundToInt ((y - (float) logicalClip.getY()) * scale) - spriteSize / 2;
            const int firstColumn = std::max (0, -left);
            const int endColumn = std::min (spriteSize, layerPixels.width - left);
            for (int row = std::max (0, -top); row < spriteSize && top + row < layerPixels.height; ++row)
            {
                const auto* source = reinterpret_cast<const juce::PixelARGB*> (spritePixels.getLinePointer (row));
                auto* target = reinterpret_cast<juce::PixelARGB*> (layerPixels.getLinePointer (top + row));
                for (int column = firstColumn; column < endColumn; ++column)
                    if (source[column].getAlpha() != 0)
                        target[left + column].blend (source[column]);
            }
        }

        /** Draws the layer at full opacity (an image takes the context's current alpha). */
        void drawInto (juce::Graphics& g) const
        {
            g.setOpacity (1.0f);
            g.drawImageTransformed (layer, juce::AffineTransform::scale (1.0f / scale)
                                               .translated ((float) logicalClip.getX(), (float) logicalClip.getY()));
        }

    private:
        const float scale;
        const juce::Rectangle<int> logicalClip;
        const int spriteSize;
        juce::Image sprite;
        juce::Image layer;
        const juce::Image::BitmapData spritePixels {sprite, juce::Image::BitmapData::readOnly};
        const juce::Image::BitmapData layerPixels {layer, juce::Image::BitmapData::readWrite};
    };
} // namespace curvemarker
} // namespace

void NormalizedCurveRenderer::draw (juce::Graphics& g, juce::Rectangle<float> area, const ViewRangeMapper& mapper,
                                    const std::vector<Point>& points, const Style& style,
                                    std::optional<int64_t> endSample)
{
    const float usable = getUsableHeight (area);
    if (! mapper.isValid() || points.empty() || area.getWidth() <= 0.0f || usable <= 0.0f)
        return;

    const float left = area.getX();
    const float right = area.getRight();
    const float top = area.getY() + 2.0f;
    const auto xOf = [&] (int64_t sample) { return std::clamp (mapper.sampleToX (sample), left, right); };
    const auto yOf = [&] (float value) { return valueToY (area, value); };

    const int64_t viewStart = mapper.getViewStartSample();
    const int64_t viewEnd = mapper.getViewEndSample();
    const int64_t endLimit = endSample.has_value() ? std::min (*endSample, viewEnd) : viewEnd;
    if (endLimit < viewStart)
        return;

    const auto isVisible = [&] (const Point& point) { return point.sample >= viewStart && point.sample <= endLimit; };

    std::optional<float> leadInValue;
    const Point* lastInRange = nullptr;
    const Point* followOn = nullptr;
    juce::Path path;
    bool started = false;

    for (const auto& point : points)
    {
        if (point.sample <= viewStart)
            leadInValue = point.value;

        if (point.sample > endLimit)
        {
            if (followOn == nullptr)
                followOn = &point;
            continue;
        }

        lastInRange = &point;
        if (point.sample < viewStart)
            continue;

        const float x = xOf (point.sample);
        const float y = yOf (point.value);
        if (! started)
        {
            if (leadInValue.has_value())
                path.startNewSubPath (left, yOf (*leadInValue));
            else
                path.startNewSubPath (x, y);
            started = true;
        }
        path.lineTo (x, y);
    }

    if (! started)
    {
        if (! leadInValue.has_value())
            return;
        path.startNewSubPath (left, yOf (*leadInValue));
    }

    // lastInRange exists here: a lead-in point or a visible point is in range.
    if (endSample.has_value())
    {
        path.lineTo (xOf (endLimit), yOf (lastInRange->value));
    }
    else
    {
        float endValue = lastInRange->value;
        if (followOn != nullptr && followOn->sample > lastInRange->sample)
        {
            const double fraction =
                (double) (viewEnd - lastInRange->sample) / (double) (followOn->sample - lastInRange->sample);
            endValue = (float) ((double) lastInRange->value +
                                ((double) followOn->value - (double) lastInRange->value) * fraction);
        }
        path.lineTo (right, yOf (endValue));
    }

    const juce::Rectangle<int> clip (juce::roundToInt (left), juce::roundToInt (top),
                                     juce::roundToInt (area.getWidth()), juce::roundToInt (usable));
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (clip);
    g.setColour (style.lineColour);
    g.strokePath (path, juce::PathStrokeType (style.lineThickness));

    if (style.pointRadius <= 0.0f || clip.isEmpty())
        return;
    // The layer covers only the markers: its every pixel is blended at the end.
    float minX = right, maxX = left, minY = top + usable, maxY = top;
    for (const auto& point : points)
        if (isVisible (point))
        {
            const float x = xOf (point.sample);
            const float y = yOf (point.value);
            minX = std::min (minX, x);
            maxX = std::max (maxX, x);
            minY = std::min (minY, y);
            maxY = std::max (maxY, y);
        }
    if (maxX < minX)
        return;
    const auto cover = clip.getIntersection (juce::Rectangle<float>::leftTopRightBottom (minX, minY, maxX, maxY)
                                                 .expanded (style.pointRadius + 2.0f)
                                                 .getSmallestIntegerContainer());
    if (cover.isEmpty())
        return;

    curvemarker::MarkerLayer markers (g, cover, style.pointRadius, style.pointFillColour, style.pointOutlineColour);
    for (const auto& point : points)
        if (isVisible (point))
            markers.add (xOf (point.sample), yOf (point.value));
    markers.drawInto (g);
}
