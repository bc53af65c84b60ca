#pragma once

#include "Video/StillCache.h"

#include <cstdint>

/** Stills of the one active video for the video view, keyed by source frame. A new file
    cancels all work and empties the cache. Kept stills are bounded by bytes.

    Message thread only; callbacks arrive through the message queue. */
class VideoEngineCache
{
public:
    using Callback = std::function<void (const juce::Image&)>;

    /** Bytes of stills kept at most. */
    static constexpr size_t byteBudget = 24u * 1024u * 1024u;

    VideoEngineCache();
    ~VideoEngineCache();

    /** A file other than the current one cancels every pending request (their callbacks are
        never called) and empties the cache. */
    void setVideoFile (const VideoFile& videoFile);
    /** Asks for the still of the source frame at the frame rate; ignored unless fps > 0 and
        a file is set. */
    void requestFrameIndex (int64_t frame, double fps, Callback callback);
    /** Drops every pending request; waits for a running job to end. */
    void cancelPending();
    /** A file is set, so requests are served. */
    bool isReady() const;
    /** Stills are made no larger than this (0: full size). */
    void setMaxStillSize (int width, int height) { cache.setMaxStillSize (width, height); }

    size_t getCachedBytes() const { return cache.getCachedBytes(); }
    bool isCached (int64_t frame) const { return cache.isCached (frame); }
    /** Stills asked of the worker so far (diagnostics). */
    int getJobCount() const noexcept { return cache.getJobCount(); }

private:
    StillCache<int64_t> cache {"VideoThumbnailRequest", byteBudget};
    juce::File currentFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoEngineCache)
};
