#include "Gui/Components/Common/ui/NormalizedCurveRenderer.h"

#include "Gui/Components/Common/ui/WaveformCoverageMask.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>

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
namespace curvelayer
{
    /** One marker drawn at a pixel scale: premultiplied pixels, row by row, with the span of
        each row that is not transparent. Plain vectors, so that keeping it needs no image. */
    struct Sprite
    {
        float radius = 0.0f;
        float scale = 0.0f;
        juce::Colour fill, outline;
        int size = 0;
        std::vector<juce::PixelARGB> pixels;

        /** The columns of a row that are not transparent, and inside them the opaque run. */
        struct RowSpan
        {
            int start = 0, opaqueStart = 0, opaqueEnd = 0, end = 0;
        };
        std::vector<RowSpan> rowSpans;
        /** The box of the pixels that are not transparent. */
        int firstRow = 0, endRow = 0, firstColumn = 0, endColumn = 0;

        bool draws (float r, float s, juce::Colour f, juce::Colour o) const noexcept
        {
            return size > 0 && radius == r && scale == s && fill == f && outline == o;
        }
    };

    /** The marker for a radius, colours and pixel scale. A paint draws the same marker on
        every point of every curve, and the next paint again: drawing it once per style and
        scale (a handful are live at a time) saves an image and two ellipse paths per curve.
        Message thread only, as the renderers are. */
    const Sprite& getSprite (float radius, float scale, juce::Colour fill, juce::Colour outline)
    {
        static std::array<Sprite, 4> cache;
        static size_t nextToReplace = 0;
        for (const auto& sprite : cache)
            if (sprite.draws (radius, scale, fill, outline))
                return sprite;

        auto& sprite = cache[nextToReplace];
        nextToReplace = (nextToReplace + 1) % cache.size();
        sprite.radius = radius;
        sprite.scale = scale;
        sprite.fill = fill;
        sprite.outline = outline;
        sprite.size = 2 * (int) std::ceil ((radius + 1.5f) * scale);
        sprite.pixels.assign ((size_t) (sprite.size * sprite.size), juce::PixelARGB());
        sprite.rowSpans.assign ((size_t) sprite.size, {});

        juce::Image image (juce::Image::ARGB, sprite.size, sprite.size, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            const float centre = (float) sprite.size * 0.5f / scale;
            NormalizedCurveRenderer::drawPoint (g, centre, centre, radius, fill, outline);
        }
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        for (int row = 0; row < sprite.size; ++row)
        {
            const auto* line = reinterpret_cast<const juce::PixelARGB*> (data.getLinePointer (row));
            Sprite::RowSpan span {sprite.size, 0, 0, 0};
            for (int column = 0; column < sprite.size; ++column)
            {
                sprite.pixels[(size_t) (row * sprite.size + column)] = line[column];
                if (line[column].getAlpha() != 0)
                {
                    span.start = std::min (span.start, column);
                    span.end = column + 1;
                }
            }
            if (span.start >= span.end)
                span = {};
            // The longest opaque run; a circle has one per row.
            for (int column = span.start; column < span.end;)
            {
                int runEnd = column;
                while (runEnd < span.end && line[runEnd].getAlpha() == 255)
                    ++runEnd;
                if (runEnd - column > span.opaqueEnd - span.opaqueStart)
                    span.opaqueStart = column, span.opaqueEnd = runEnd;
                column = runEnd + 1;
            }
            if (span.opaqueStart >= span.opaqueEnd)
                span.opaqueStart = span.opaqueEnd = span.start;
            sprite.rowSpans[(size_t) row] = span;
        }
        sprite.firstRow = sprite.firstColumn = sprite.size;
        sprite.endRow = sprite.endColumn = 0;
        for (int row = 0; row < sprite.size; ++row)
            if (const auto& span = sprite.rowSpans[(size_t) row]; span.start < span.end)
            {
                sprite.firstRow = std::min (sprite.firstRow, row);
                sprite.endRow = row + 1;
                sprite.firstColumn = std::min (sprite.firstColumn, span.start);
                sprite.endColumn = std::max (sprite.endColumn, span.end);
            }
        return sprite;
    }

    /** What one curve draws, composited into a layer that covers it (inside the clip
        rectangle) and drawn with one call: the line's stroke from its coverage, then the
        markers in point order. A dense curve has a marker every pixel or so: drawing each as a
        filled and a stroked ellipse took about 18 allocations a marker and most of a lane's
        paint, and the framework's stroke of a jagged line sorts hundreds of edges per row. Each
        marker is a copy of the sprite, placed on whole physical pixels. Only the columns of the
        layer that are drawn on, each from its highest to its lowest touched row, are drawn:
        most of a sloping curve's cover is empty.

        The layer is kept with what it was drawn from (the line and marker positions, the
        style, the clip and the scale), so that a repaint of an unchanged curve, as at every
        pointer move over a lane, only draws it again. Plain vectors, so that keeping it needs
        no image. */
    struct Layer
    {
        // What the pixels show.
        float scale = 0.0f;
        juce::Rectangle<int> clip;
        NormalizedCurveRenderer::Style style;
        bool stroked = false;
        std::vector<juce::Point<float>> line, markers;

        // The pixels: premultiplied, row by row, over cover at scale.
        juce::Rectangle<int> cover;
        int width = 0, height = 0;
        std::vector<juce::PixelARGB> pixels;
        std::vector<std::pair<int, int>> bandRows; ///< per band of columns: first row, row after the last
        uint64_t lastUse = 0;

        bool shows (float s, juce::Rectangle<int> c, const NormalizedCurveRenderer::Style& st, bool withStroke,
                    const std::vector<juce::Point<float>>& l, const std::vector<juce::Point<float>>& m) const
        {
            return scale == s && clip == c && stroked == withStroke && style.lineColour == st.lineColour &&
                   style.pointFillColour == st.pointFillColour && style.pointOutlineColour == st.pointOutlineColour &&
                   style.lineThickness == st.lineThickness && style.pointRadius == st.pointRadius && line == l &&
                   markers == m;
        }

        size_t bytes() const noexcept
        {
            return pixels.capacity() * sizeof (juce::PixelARGB) +
                   (line.capacity() + markers.capacity()) * sizeof (juce::Point<float>);
        }
    };

    /** Columns per band, physical pixels; a multiple of the whole scales 1, 2, 3 and 6. */
    constexpr int bandWidth = 6;

    /** The kept layer that shows this curve, or a layer to draw it on (emptied, its fields
        set) when none does: then drawn is false. The least recently used layers make room,
        so that a few lanes of curves stay kept within a bounded memory. Message thread only,
        as the renderers are. */
    Layer& findLayer (float scale, juce::Rectangle<int> clip, const NormalizedCurveRenderer::Style& style, bool stroked,
                      const std::vector<juce::Point<float>>& line, const std::vector<juce::Point<float>>& markers,
                      juce::Rectangle<int> cover, bool& drawn)
    {
        constexpr size_t maxLayers = 96;
        constexpr size_t maxBytes = size_t {32} << 20;
        static std::vector<std::unique_ptr<Layer>> layers;
        static uint64_t useCount = 0;
        ++useCount;
        size_t bytes = 0;
        Layer* leastRecent = nullptr;
        for (const auto& layer : layers)
        {
            if (layer->shows (scale, clip, style, stroked, line, markers))
            {
                layer->lastUse = useCount;
                drawn = true;
                return *layer;
            }
            bytes += layer->bytes();
            if (leastRecent == nullptr || layer->lastUse < leastRecent->lastUse)
                leastRecent = layer.get();
        }

        drawn = false;
        Layer* layer = leastRecent;
        if (layer == nullptr || (layers.size() < maxLayers && bytes < maxBytes))
            layer = layers.emplace_back (std::make_unique<Layer>()).get();
        layer->scale = scale;
        layer->clip = clip;
        layer->style = style;
        layer->stroked = stroked;
        layer->line = line;
        layer->markers = markers;
        layer->cover = cover;
        layer->width = std::max (1, (int) std::ceil ((float) cover.getWidth() * scale));
        layer->height = std::max (1, (int) std::ceil ((float) cover.getHeight() * scale));
        layer->pixels.assign ((size_t) layer->width * (size_t) layer->height, juce::PixelARGB());
        layer->bandRows.assign ((size_t) ((layer->width + bandWidth - 1) / bandWidth), {layer->height, 0});
        layer->lastUse = useCount;
        if (bytes + layer->bytes() > maxBytes)
        {
            // Room for this one: the others go, least recently used first.
            std::sort (layers.begin(), layers.end(),
                       [] (const auto& x, const auto& y) { return x->lastUse > y->lastUse; });
            size_t kept = 0;
            for (size_t i = 0; i < layers.size(); ++i)
                if ((kept += layers[i]->bytes()) > maxBytes && i > 0)
                {
                    layers.resize (i);
                    break;
                }
        }
        return *layer;
    }

    /** Composites what a curve draws into an emptied layer. */
    class Compositor
    {
    public:
        explicit Compositor (Layer& layerToDrawOn) : layer (layerToDrawOn) {}

        /** Writes the stroke's coverage in colour onto the (still empty) layer; the mask was
            started over the layer's cover at its scale. */
        void addStroke (const WaveformCoverageMask& stroke, juce::Colour colour)
        {
            const int columns = stroke.getArea().getWidth() * stroke.getScale();
            const auto ink = colour.getPixelARGB();
            for (int column = 0; column < columns; ++column)
            {
                const auto [firstRow, endRow] = stroke.getCoveredRows (column);
                if (firstRow >= endRow)
                    continue;
                for (int row = firstRow; row < endRow; ++row)
                    if (const auto alpha = stroke.coverageAt (column, row); alpha != 0)
                    {
                        auto pixel = ink;
                        pixel.multiplyAlpha ((int) alpha);
                        layer.pixels[(size_t) row * (size_t) layer.width + (size_t) column] = pixel;
                    }
                touchBand (column / bandWidth, firstRow, endRow);
            }
        }

        /** Composites one marker centred on (x, y), host coordinates; what lies outside the
            layer is left out (it would be clipped). */
        void add (const Sprite& sprite, float x, float y)
        {
            const int spriteSize = sprite.size;
            const int left = juce::roundToInt ((x - (float) layer.cover.getX()) * layer.scale) - spriteSize / 2;
            const int top = juce::roundToInt ((y - (float) layer.cover.getY()) * layer.scale) - spriteSize / 2;
            const int firstRow = std::max (sprite.firstRow, -top);
            const int endRow = std::min (sprite.endRow, layer.height - top);
            const int firstColumn = std::max (sprite.firstColumn, -left);
            const int endColumn = std::min (sprite.endColumn, layer.width - left);
            if (firstRow >= endRow || firstColumn >= endColumn)
                return;
            for (int row = firstRow; row < endRow; ++row)
            {
                const auto& span = sprite.rowSpans[(size_t) row];
                const auto* source = sprite.pixels.data() + row * spriteSize;
                auto* target = layer.pixels.data() + (size_t) (top + row) * (size_t) layer.width + left;
                const auto blendColumns = [&] (int from, int to)
                {
                    for (int column = std::max (from, firstColumn); column < std::min (to, endColumn); ++column)
                        target[column].blend (source[column]);
                };
                // Blending an opaque pixel gives that pixel: the run is copied.
                blendColumns (span.start, span.opaqueStart);
                const int copyStart = std::max (span.opaqueStart, firstColumn);
                const int copyEnd = std::min (span.opaqueEnd, endColumn);
                if (copyStart < copyEnd)
                    std::copy (source + copyStart, source + copyEnd, target + copyStart);
                blendColumns (span.opaqueEnd, span.end);
            }
            for (int band = (left + firstColumn) / bandWidth; band <= (left + endColumn - 1) / bandWidth; ++band)
                touchBand (band, top + firstRow, top + endRow);
        }

    private:
        void touchBand (int band, int firstRow, int endRow)
        {
            auto& rows = layer.bandRows[(size_t) band];
            rows.first = std::min (rows.first, firstRow);
            rows.second = std::max (rows.second, endRow);
        }

        Layer& layer;
    };

    /** Draws the touched bands of a layer at full opacity (an image takes the context's
        current alpha), through an image holding just those pixels; touched is scratch space. */
    void drawLayer (juce::Graphics& g, const Layer& layer, juce::RectangleList<int>& touched)
    {
        touched.clear(); // logical pixels, over the cover
        // The bands are cut on whole logical pixels: only where a band is a whole number of
        // them; otherwise the layer is drawn whole.
        const int pixelScale = (int) layer.scale;
        const bool inBands = (float) pixelScale == layer.scale && bandWidth % pixelScale == 0;
        if (inBands)
        {
            // Each rectangle of the clip costs about a row of work per row of the layer:
            // neighbours are merged while that costs fewer pixels than a few such rows.
            const int mergeAllowance = 3 * layer.cover.getHeight();
            const auto area = [] (juce::Rectangle<int> r) { return r.getWidth() * r.getHeight(); };
            juce::Rectangle<int> pending;
            for (size_t band = 0; band < layer.bandRows.size(); ++band)
            {
                const auto [firstRow, endRow] = layer.bandRows[band];
                if (firstRow >= endRow)
                    continue;
                const int left = (int) band * bandWidth / pixelScale;
                const int right = std::min (((int) band + 1) * bandWidth / pixelScale, layer.cover.getWidth());
                const int top = firstRow / pixelScale;
                const int bottom = (endRow + pixelScale - 1) / pixelScale;
                const auto next = juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom);
                const auto merged = pending.getUnion (next);
                if (pending.isEmpty() || (pending.getRight() == next.getX() &&
                                          area (merged) <= area (pending) + area (next) + mergeAllowance))
                {
                    pending = merged;
                    continue;
                }
                touched.addWithoutMerging (pending);
                pending = next;
            }
            if (pending.isEmpty())
                return;
            touched.addWithoutMerging (pending);
        }
        else
        {
            touched.add (layer.cover.withZeroOrigin());
        }

        // Only what the paint can change is copied out, with a pixel around it that resampling
        // at a larger scale reads.
        const auto changeable = g.getClipBounds().expanded (1) - layer.cover.getPosition();
        if (! touched.intersectsRectangle (changeable))
            return;
        juce::Image image (juce::Image::ARGB, layer.width, layer.height, true, juce::SoftwareImageType());
        {
            const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
            for (const auto& each : touched)
            {
                const auto r = each.getIntersection (changeable);
                const auto firstColumn = (int) std::floor ((float) r.getX() * layer.scale);
                const auto endColumn = std::min (layer.width, (int) std::ceil ((float) r.getRight() * layer.scale));
                const auto firstRow = (int) std::floor ((float) r.getY() * layer.scale);
                const auto endRow = std::min (layer.height, (int) std::ceil ((float) r.getBottom() * layer.scale));
                for (int row = firstRow; row < endRow; ++row)
                    std::copy (layer.pixels.data() + (size_t) row * (size_t) layer.width + firstColumn,
                               layer.pixels.data() + (size_t) row * (size_t) layer.width + endColumn,
                               reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (row)) + firstColumn);
            }
        }
        if (inBands)
        {
            touched.offsetAll (layer.cover.getPosition());
            g.reduceClipRegion (touched);
        }
        else
            g.reduceClipRegion (layer.cover);
        g.setOpacity (1.0f);
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / layer.scale)
                                           .translated ((float) layer.cover.getX(), (float) layer.cover.getY()));
    }
} // namespace curvelayer

namespace curvescratch
{
    /** The curve's line, its stroke's coverage and its marker positions (and, at a fractional
        pixel scale, its path and stroke outline), kept from one curve to the next so that a
        paint of many curves reuses their storage instead of growing new ones each time.
        Message thread only, as the renderers are; draw does not nest. */
    struct Buffers
    {
        std::vector<juce::Point<float>> line;
        WaveformCoverageMask stroke;
        juce::Path curve;
        juce::Path outline;
        std::vector<juce::Point<float>> markers;
        const std::vector<juce::Point<float>> none {}; ///< the markers of a curve drawn without
        juce::RectangleList<int> bands;
    };

    Buffers& get()
    {
        static Buffers buffers;
        return buffers;
    }
} // namespace curvescratch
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

    auto& scratch = curvescratch::get();
    auto& line = scratch.line;
    auto& markers = scratch.markers;
    line.clear();
    line.reserve (points.size() + 3);
    markers.clear();

    std::optional<float> leadInValue;
    const Point* lastInRange = nullptr;
    const Point* followOn = nullptr;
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
                line.push_back ({left, yOf (*leadInValue)});
            started = true;
        }
        line.push_back ({x, y});
        markers.push_back ({x, y});
    }

    if (! started)
    {
        if (! leadInValue.has_value())
            return;
        line.push_back ({left, yOf (*leadInValue)});
    }

    // lastInRange exists here: a lead-in point or a visible point is in range.
    if (endSample.has_value())
    {
        line.push_back ({xOf (endLimit), yOf (lastInRange->value)});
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
        line.push_back ({right, yOf (endValue)});
    }

    const juce::Rectangle<int> clip (juce::roundToInt (left), juce::roundToInt (top),
                                     juce::roundToInt (area.getWidth()), juce::roundToInt (usable));
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (clip);
    if (clip.isEmpty())
        return;

    const bool drawsMarkers = style.pointRadius > 0.0f && ! markers.empty();
    const float physicalScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const bool wholeScale = physicalScale <= 1.0f || (float) WaveformCoverageMask::deviceScaleOf (g) == physicalScale;
    if (! wholeScale)
    {
        // A layer at a fractional scale would be resampled: the framework strokes the line,
        // the markers follow on a layer of their own.
        auto& path = scratch.curve;
        path.clear();
        path.preallocateSpace (3 * ((int) line.size() + 1));
        path.startNewSubPath (line.front());
        for (size_t i = 1; i < line.size(); ++i)
            path.lineTo (line[i]);
        g.setColour (style.lineColour);
        // What Graphics::strokePath does, with the outline built into kept storage.
        juce::PathStrokeType (style.lineThickness).createStrokedPath (scratch.outline, path, {}, physicalScale);
        g.fillPath (scratch.outline);
        if (! drawsMarkers)
            return;
    }

    // The layer covers only what is drawn. The stroke reaches no further than its thickness
    // past the line's points; a marker its radius and outline past its centre.
    float minX = right, maxX = left, minY = top + usable, maxY = top;
    const auto extend = [&] (juce::Point<float> p)
    {
        minX = std::min (minX, p.x);
        maxX = std::max (maxX, p.x);
        minY = std::min (minY, p.y);
        maxY = std::max (maxY, p.y);
    };
    for (const auto& marker : markers)
        extend (marker);
    float reach = drawsMarkers ? style.pointRadius + 2.0f : 0.0f;
    if (wholeScale)
    {
        for (const auto& p : line)
            extend (p);
        reach = std::max (reach, style.lineThickness + 1.0f);
    }
    const auto cover = clip.getIntersection (juce::Rectangle<float>::leftTopRightBottom (minX, minY, maxX, maxY)
                                                 .expanded (reach)
                                                 .getSmallestIntegerContainer());
    if (cover.isEmpty())
        return;

    const auto scale = std::max (physicalScale, 1.0f);
    bool drawn = false;
    auto& layer = curvelayer::findLayer (scale, clip, style, wholeScale, line, drawsMarkers ? markers : scratch.none,
                                         cover, drawn);
    if (! drawn)
    {
        curvelayer::Compositor compositor (layer);
        if (wholeScale && scratch.stroke.beginCoverage (cover, (int) scale))
        {
            scratch.stroke.addPolyline (clip, line.data(), line.size(), style.lineThickness);
            compositor.addStroke (scratch.stroke, style.lineColour);
        }
        if (drawsMarkers)
        {
            const auto& sprite =
                curvelayer::getSprite (style.pointRadius, scale, style.pointFillColour, style.pointOutlineColour);
            for (const auto& marker : markers)
                compositor.add (sprite, marker.x, marker.y);
        }
    }
    curvelayer::drawLayer (g, layer, scratch.bands);
}
