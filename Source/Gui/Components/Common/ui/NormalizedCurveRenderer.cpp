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
            const double fraction = (double) (viewEnd - lastInRange->sample)
                                    / (double) (followOn->sample - lastInRange->sample);
            endValue = (float) ((double) lastInRange->value
                                + ((double) followOn->value - (double) lastInRange->value) * fraction);
        }
        path.lineTo (right, yOf (endValue));
    }

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (juce::roundToInt (left), juce::roundToInt (top), juce::roundToInt (area.getWidth()),
                        juce::roundToInt (usable));
    g.setColour (style.lineColour);
    g.strokePath (path, juce::PathStrokeType (style.lineThickness));

    if (style.pointRadius > 0.0f)
        for (const auto& point : points)
            if (isVisible (point))
                drawPoint (g, xOf (point.sample), yOf (point.value), style.pointRadius, style.pointFillColour,
                           style.pointOutlineColour);
}
