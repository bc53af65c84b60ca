/*
 * Serves stills for one file at a time, turning a source frame and its rate into a time for the
 * still cache.
 */
#include "Video/VideoEngineCache.h"

VideoEngineCache::VideoEngineCache() = default;

VideoEngineCache::~VideoEngineCache()
{
    cache.cancelPending();
}

void VideoEngineCache::setVideoFile (const VideoFile& videoFile)
{
    if (videoFile.getFile() == currentFile)
        return;
    cache.cancelPending();
    // Stills are keyed by frame number alone, so the previous file's would pass for the new one's.
    cache.clearStills();
    currentFile = videoFile.getFile();
}

void VideoEngineCache::requestFrameIndex (int64_t frame, double fps, Callback callback)
{
    if (! (fps > 0.0) || ! isReady() || callback == nullptr)
        return;
    cache.request (frame, currentFile, (double) frame / fps, std::move (callback));
}

void VideoEngineCache::cancelPending()
{
    cache.cancelPending();
}

bool VideoEngineCache::isReady() const
{
    return cache.hasProvider() && currentFile != juce::File();
}
