#pragma once

#include "Model/Shot.h"
#include "Model/Video.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

/** The edit's video track: the mounted videos in the order they were added. No two
    videos overlap on the timeline (half-open ranges; videos that only touch do not
    overlap) and no two share an id, as long as it is changed only through these
    operations. It notifies nobody; the video actions bump the edit state's video track
    revision after each successful change.

    Pointers to videos returned here stay valid until the next change of the video list.

    Message thread only.
*/
class VideoTrackState
{
public:
    /** The shot under a timeline frame. */
    struct ShotCursorContext
    {
        Video* video = nullptr;
        std::shared_ptr<Shot> shot;
        int shotIndex = -1;
        int64_t timelineFrame = 0;
        int64_t mountedFrame = 0;
    };

    /** The video under a timeline frame. */
    struct VideoContext
    {
        Video* video = nullptr;
        int64_t timelineFrame = 0;
        int64_t mountedFrame = 0;
    };

    /** A shot with its range on the timeline; `index` is its position among all shots
        of the track sorted by timeline start, then end. */
    struct OrderedVisibleShotInTimelineRange
    {
        std::shared_ptr<Shot> shot;
        int index = -1;
        int64_t timelineStartFrame = 0;
        int64_t timelineEndFrame = 0;
    };

    VideoTrackState() = default;

    //==============================================================================
    const std::vector<Video>& getVideos() const noexcept { return videos; }

    /** Takes the list (order kept) when no two videos overlap; otherwise false and unchanged. */
    bool setVideos (std::vector<Video> newVideos);
    /** True when no two of the videos overlap (true for an empty list). */
    static bool isValidNonOverlapping (const std::vector<Video>& candidateVideos);

    /** Appends the video unless it overlaps a mounted one or its id is empty or already
        mounted (false, unchanged). */
    bool addVideo (Video video);
    /** Removes every video with exactly this id; false for an id that is empty after
        trimming or that no video has. */
    bool removeVideoById (const juce::String& videoId);
    /** Moves the first video with this id to start at `newStartFrame`, keeping its
        mounted length. False and unchanged for an empty or unknown id, a video without
        length, an unchanged start, an overlap with another video, or an end that would
        not fit in 64 bits. */
    bool moveVideoStartFrame (const juce::String& videoId, int64_t newStartFrame);
    /** Removes all videos. */
    void clearVideos() noexcept { videos.clear(); }

    //==============================================================================
    /** The first video containing the timeline frame, or null. */
    Video* findVideoForTimelineFrame (int64_t timelineFrame);
    const Video* findVideoForTimelineFrame (int64_t timelineFrame) const;
    /** The first video with exactly this id; null for an id that is empty after trimming. */
    Video* findVideoById (const juce::String& videoId);
    const Video* findVideoById (const juce::String& videoId) const;

    /** The first video containing the timeline frame with the frame mapped into it. */
    std::optional<VideoContext> resolveVideoContextAtTimelineFrame (int64_t timelineFrame);
    /** The shot under the timeline frame in the first video containing it; empty when
        no video contains the frame or that video has no shot there. */
    std::optional<ShotCursorContext> resolveShotAtTimelineFrame (int64_t timelineFrame);

    /** The shots whose timeline range intersects [startFrame, endFrame), sorted by
        timeline start, then end; empty unless startFrame < endFrame. */
    std::vector<OrderedVisibleShotInTimelineRange> getOrderedVisibleShotsInTimelineRange (int64_t startFrame,
                                                                                          int64_t endFrame) const;

private:
    //==============================================================================
    std::vector<Video> videos;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoTrackState)
};
