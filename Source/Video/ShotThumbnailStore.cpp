/*
 * Turns a frame number and rate into a key and a time in seconds for the still cache, which makes,
 * keeps and hands out the stills.
 */
#include "Video/ShotThumbnailStore.h"

#include <cmath>

size_t ShotThumbnailStore::RequestKeyHash::operator() (const RequestKey& key) const noexcept
{
    uint64_t h = std::hash<std::string> {}(key.path.toStdString());
    h ^= (uint64_t) key.frame + 0x9e3779b9u + (h << 6) + (h >> 2);
    h ^= (uint64_t) (int64_t) key.fpsMilli + 0x9e3779b9u + (h << 6) + (h >> 2);
    return (size_t) h;
}

ShotThumbnailStore::ShotThumbnailStore()
{
    cache.setMaxStillSize (maxStillSide, maxStillSide);
}

ShotThumbnailStore::~ShotThumbnailStore()
{
    cache.cancelPending();
}

void ShotThumbnailStore::requestFrame (const VideoFile& videoFile, int64_t frame, double fps, Callback callback)
{
    // Written as "not above 0", the rate test turns away NaN too.
    if (! cache.hasProvider() || frame < 0 || ! (fps > 0.0) || callback == nullptr)
        return;
    // At 29.97 fps the key holds 29970, and frame 30 is asked for at about 1.001 s.
    RequestKey key {videoFile.getFile().getFullPathName(), frame, (int) std::lround (fps * 1000.0)};
    cache.request (key, videoFile.getFile(), (double) frame / fps, std::move (callback));
}

void ShotThumbnailStore::cancelPending()
{
    cache.cancelPending();
}
