/*
 * Builds a transparent cached layer that ignores clicks itself but lets its children take them.
 */
#include "Gui/Components/Track/TrackContentClipLayer.h"

TrackContentClipLayer::TrackContentClipLayer() : CachedPaintLayer (CacheOpacity::transparent, CacheScaleMode::physical)
{
    setInterceptsMouseClicks (false, true);
}

TrackContentClipLayer::~TrackContentClipLayer() = default;
