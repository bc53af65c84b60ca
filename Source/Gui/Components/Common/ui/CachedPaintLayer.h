#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A component base whose painting is kept in an off-screen bitmap: when something above,
// beside or behind the layer is repainted, the bitmap is blitted instead of running the
// subclass's paint again. A repaint requested on the layer itself (or a child) renders the
// whole bitmap again on the next paint. Message thread only.

class CachedPaintLayer : public juce::Component
{
public:
    enum class CacheOpacity : int
    {
        opaque = 0,     ///< marked opaque; cached as an RGB image
        transparent = 1 ///< cached as an ARGB image cleared before each render
    };

    enum class CacheScaleMode : int
    {
        logical = 0, ///< one bitmap pixel per logical pixel
        physical = 1 ///< the display's physical resolution
    };

    CachedPaintLayer (CacheOpacity opacity, CacheScaleMode scaleMode);
    ~CachedPaintLayer() override;

    /** Drops the bitmap and repaints the whole layer; call whenever what the subclass draws
        has changed. */
    void invalidateCache();

    /** Drops the bitmap without repainting (memory release); the next paint renders again. */
    void releaseCache();

    CacheOpacity getCacheOpacity() const noexcept { return cacheOpacity; }
    CacheScaleMode getCacheScaleMode() const noexcept { return cacheScaleMode; }

    /** Width and height in pixels of the bitmap held now; 0 x 0 when there is none. */
    juce::Rectangle<int> getCachedBitmapBounds() const;

private:
    CacheOpacity cacheOpacity;
    CacheScaleMode cacheScaleMode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CachedPaintLayer)
};
