#include "Gui/Components/Common/ui/CachedPaintLayer.h"

#include "Debug/PaintLog.h"

#include <cmath>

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
        }

        const auto visible = bounds.getIntersection (g.getClipBounds());
        if (visible.isEmpty())
            return;

        g.setOpacity (layer.getAlpha());
        if (imageScale == 1.0f)
        {
            g.drawImage (image, visible.getX(), visible.getY(), visible.getWidth(), visible.getHeight(), visible.getX(),
                         visible.getY(), visible.getWidth(), visible.getHeight());
            return;
        }

        juce::Graphics::ScopedSaveState saved (g);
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
    }

    juce::Rectangle<int> getImagePixelBounds() const { return image.isValid() ? image.getBounds() : juce::Rectangle<int>(); }

private:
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
