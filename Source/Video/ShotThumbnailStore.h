#pragma once

#include "Video/StillCache.h"

#include <cstdint>

/** Stills of any video file for the shot strip, keyed by file, source frame and frame
    rate, made at most twice the strip's 100-pixel still box and kept within a byte budget
    for the store's life.

    Message thread only; callbacks arrive through the message queue. */
class ShotThumbnailStore
{
public:
    using Callback = std::function<void (const juce::Image&)>;

    struct RequestKey
    {
        juce::String path;  ///< the file's full path
        int64_t frame = 0;  ///< source frame
        int fpsMilli = 0;   ///< frames per second × 1000, rounded
        bool operator== (const RequestKey&) const = default;
    };

    struct RequestKeyHash
    {
        size_t operator() (const RequestKey& key) const noexcept;
    };

    static constexpr size_t byteBudget = 8u * 1024u * 1024u;
    static constexpr int maxStillSide = 200;

    ShotThumbnailStore();
    ~ShotThumbnailStore();

    /** Asks for the still of the file's source frame; ignored for a negative frame, fps of
        0 or less or an empty callback. */
    void requestFrame (const VideoFile& videoFile, int64_t frame, double fps, Callback callback);
    /** Drops every pending request; waits for a running job to end. */
    void cancelPending();

    size_t getCachedBytes() const { return cache.getCachedBytes(); }

private:
    StillCache<RequestKey, RequestKeyHash> cache {"ShotThumbnailRequest", byteBudget};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShotThumbnailStore)
};
