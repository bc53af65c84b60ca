#include "Gui/Components/Common/ui/CachedPaintLayer.h"

#include "Debug/PaintLog.h"

#include <cmath>
#include <vector>

namespace
{
class CachedPaintLayerImage final : public juce::CachedComponentImage
{
public:
    explicit CachedPaintLayerImage (CachedPaintLayer& owner) : layer (owner) {}

    void paint (juce::Graphics& g) override
    {
        const auto bounds = layer.getLocalBounds();
        if (bounds.isEmpty())
        {
            releaseResources();
            return;
        }

        const float wantedScale = chooseScale (g);
        const bool transparent = layer.getCacheOpacity() == CachedPaintLayer::CacheOpacity::transparent;
        const auto format = transparent ? juce::Image::ARGB : juce::Image::RGB;
        const int width = juce::jmax (1, juce::roundToInt (wantedScale * (float) bounds.getWidth()));
        const int height = juce::jmax (1, juce::roundToInt (wantedScale * (float) bounds.getHeight()));

        const bool reusable = image.isValid() && image.getFormat() == format && imageBounds == bounds
                              && image.getWidth() == width && image.getHeight() == height && imageScale == wantedScale;
        if (! reusable)
        {
            // JUCE 7 has no per-context preferred type for temporary images and no image
            // backup to switch off: the native image type is the one it blits fastest.
            image = juce::Image (format, width, height, transparent, juce::NativeImageType());
            imageBounds = bounds;
            imageScale = wantedScale;
            dirty = true;
        }

        if (dirty)
        {
            juce::Graphics imageGraphics (image);
            if (transparent)
                image.clear (image.getBounds());
            if (imageScale != 1.0f)
                imageGraphics.addTransform (juce::AffineTransform::scale (imageScale));
            layer.paintEntireComponent (imageGraphics, true);
            dirty = false;
            findPaintedArea();
        }

        const auto visible = bounds.getIntersection (g.getClipBounds());
        if (visible.isEmpty() || ! paintedArea.intersectsRectangle (visible))
            return;

        juce::Graphics::ScopedSaveState saved (g);
        const float alpha = layer.getAlpha();
        g.setOpacity (alpha);
        // The framework blends every pixel of an image, transparent or not: where nothing was
        // painted there is nothing to blend. Below full opacity it draws the first pixel of
        // each span a shade stronger than the rest, so the spans would show: draw it whole.
        if (! paintedAreaIsWhole && alpha >= 1.0f)
            g.reduceClipRegion (paintedArea);
        if (imageScale == 1.0f)
        {
            // A whole-pixel offset: blended row by row, without resampling.
            g.drawImageAt (image, 0, 0);
            return;
        }

        g.reduceClipRegion (visible);
        g.drawImageTransformed (image, juce::AffineTransform::scale ((float) bounds.getWidth() / (float) image.getWidth(),
                                                                     (float) bounds.getHeight() / (float) image.getHeight()));
    }

    bool invalidateAll() override
    {
        dirty = true;
        return true;
    }

    bool invalidate (const juce::Rectangle<int>&) override
    {
        dirty = true;
        return true;
    }

    void releaseResources() override
    {
        image = juce::Image();
        imageBounds = {};
        imageScale = 1.0f;
        dirty = true;
        paintedArea.clear();
        paintedAreaIsWhole = false;
    }

    juce::Rectangle<int> getImagePixelBounds() const { return image.isValid() ? image.getBounds() : juce::Rectangle<int>(); }

private:
    /** Runs of transparent pixels shorter than this stay inside a painted span: clipping each
        out would cost the framework more per span than blending the pixels. */
    static constexpr int shortestSkippedRun = 32;

    /** Finds the part of the layer (its own coordinates) that holds pixels that are not fully
        transparent, row by row, joining runs separated by fewer than shortestSkippedRun
        transparent pixels; consecutive rows with the same spans become one rectangle. An
        opaque layer, or one whose bitmap is not at a whole number of pixels per layer pixel
        (its clip edges would be resampled), counts as painted everywhere. */
    void findPaintedArea()
    {
        paintedArea.clear();
        const auto bounds = layer.getLocalBounds();
        const int wholeScale = juce::roundToInt (imageScale);
        if (layer.getCacheOpacity() == CachedPaintLayer::CacheOpacity::opaque || (float) wholeScale != imageScale)
        {
            paintedArea.add (bounds);
            paintedAreaIsWhole = true;
            return;
        }

        // A layer pixel counts as painted when any bitmap pixel within it is.
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        const int width = bounds.getWidth();
        painted.assign ((size_t) width, 0);
        // Spans of the rows above that continue unchanged, and the row where they started.
        openSpans.clear();
        int openSince = 0;
        const auto closeOpen = [this, &openSince] (int row)
        {
            for (const auto& span : openSpans)
                paintedArea.addWithoutMerging ({ span.getStart(), openSince, span.getLength(), row - openSince });
        };

        for (int y = 0; y < bounds.getHeight(); ++y)
        {
            std::fill (painted.begin(), painted.end(), (uint8_t) 0);
            for (int imageY = y * wholeScale; imageY < juce::jmin ((y + 1) * wholeScale, data.height); ++imageY)
            {
                const auto* alpha = data.getLinePointer (imageY) + juce::PixelARGB::indexA;
                const int columns = juce::jmin (width * wholeScale, data.width);
                if (wholeScale == 1)
                    for (int imageX = 0; imageX < columns; ++imageX)
                        painted[(size_t) imageX] |= alpha[imageX * data.pixelStride];
                else
                    for (int imageX = 0; imageX < columns; ++imageX)
                        painted[(size_t) (imageX / wholeScale)] |= alpha[imageX * data.pixelStride];
            }

            rowSpans.clear();
            for (int x = 0; x < width;)
            {
                while (x < width && painted[(size_t) x] == 0)
                    ++x;
                if (x == width)
                    break;
                const int start = x;
                int end = x + 1;
                for (int gap = 0; x < width && gap < shortestSkippedRun; ++x)
                {
                    gap = painted[(size_t) x] != 0 ? 0 : gap + 1;
                    end = gap == 0 ? x + 1 : end;
                }
                rowSpans.emplace_back (start, end);
                x = end;
            }
            if (rowSpans != openSpans)
            {
                closeOpen (y);
                openSpans.swap (rowSpans);
                openSince = y;
            }
        }
        closeOpen (bounds.getHeight());
        paintedAreaIsWhole = paintedArea.getNumRectangles() == 1 && paintedArea.getRectangle (0) == bounds;
    }

    float chooseScale (juce::Graphics& g) const
    {
        if (layer.getCacheScaleMode() == CachedPaintLayer::CacheScaleMode::logical)
            return 1.0f;
        // Sampled on every paint, not only after a resize: a layer moved to a screen of
        // another scale renders again instead of staying blurry until its next resize.
        return juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    }

    CachedPaintLayer& layer;
    juce::Image image;
    juce::Rectangle<int> imageBounds;
    float imageScale = 1.0f;
    bool dirty = true;
    juce::RectangleList<int> paintedArea; ///< layer coordinates: where the bitmap is not transparent
    bool paintedAreaIsWhole = false;      ///< all of the layer: no clipping needed
    std::vector<uint8_t> painted;         ///< per layer column of the row being searched
    std::vector<juce::Range<int>> openSpans, rowSpans; ///< spans of the rows above, and of this row
};
} // namespace

CachedPaintLayer::CachedPaintLayer (CacheOpacity opacity, CacheScaleMode scaleMode)
    : cacheOpacity (opacity), cacheScaleMode (scaleMode)
{
    setOpaque (cacheOpacity == CacheOpacity::opaque);
    setCachedComponentImage (new CachedPaintLayerImage (*this));
}

CachedPaintLayer::~CachedPaintLayer() { setCachedComponentImage (nullptr); }

void CachedPaintLayer::invalidateCache()
{
    releaseCache();
    debug::repaint::log ("CachedPaintLayer", *this, getLocalBounds(), __FILE__, __LINE__, "invalidateCache");
    repaint();
}

void CachedPaintLayer::releaseCache()
{
    if (auto* cached = getCachedComponentImage())
        cached->releaseResources();
}

juce::Rectangle<int> CachedPaintLayer::getCachedBitmapBounds() const
{
    if (auto* cached = dynamic_cast<CachedPaintLayerImage*> (getCachedComponentImage()))
        return cached->getImagePixelBounds();
    return {};
}
