/*
 * Keeps a list of mounted videos and answers which video or shot lies under a timeline frame or
 * range. Adding, moving or replacing videos tests the new ranges against each other or the mounted
 * ones before the list is touched, so a refusal changes nothing. Frame and id lookups scan in list
 * order and take the first match. A shot is found in two steps: pick the video by timeline frame,
 * then ask that video with the frame mapped into it.
 */
#include "Model/VideoTrackState.h"

#include <algorithm>
#include <utility>

namespace
{
bool overlaps (int64_t inA, int64_t outA, int64_t inB, int64_t outB) noexcept
{
    // Both comparisons are strict because the out frame is exclusive. [0, 100) and [100, 200) fail
    // at 100 < 100 and may touch, while [0, 101) and [100, 200) share frame 100 and overlap.
    return inA < outB && inB < outA;
}

bool overlaps (const Video& a, const Video& b) noexcept
{
    return overlaps (a.getTimelineInFrame(), a.getTimelineOutFrame(), b.getTimelineInFrame(), b.getTimelineOutFrame());
}
} // namespace

bool VideoTrackState::setVideos (std::vector<Video> newVideos)
{
    if (! isValidNonOverlapping (newVideos))
        return false;

    videos = std::move (newVideos);
    return true;
}

bool VideoTrackState::isValidNonOverlapping (const std::vector<Video>& candidateVideos)
{
    // Starting j after i compares each pair once. The list need not be sorted, at the price of a
    // cost that grows with the square of its length.
    for (size_t i = 0; i < candidateVideos.size(); ++i)
        for (size_t j = i + 1; j < candidateVideos.size(); ++j)
            if (overlaps (candidateVideos[i], candidateVideos[j]))
                return false;

    return true;
}

bool VideoTrackState::addVideo (Video video)
{
    // A second video under the same id could never be addressed on its own, and removing
    // either would take both.
    if (video.getId().trim().isEmpty() || findVideoById (video.getId()) != nullptr)
        return false;

    for (const auto& mounted : videos)
        if (overlaps (mounted, video))
            return false;

    videos.push_back (std::move (video));
    return true;
}

bool VideoTrackState::removeVideoById (const juce::String& videoId)
{
    if (videoId.trim().isEmpty())
        return false;

    const auto sizeBefore = videos.size();
    // remove_if shifts the kept videos forward in their order and erase cuts off the rest, so the
    // size differs only if some video matched.
    videos.erase (std::remove_if (videos.begin(), videos.end(),
                                  [&videoId] (const Video& video) { return video.getId() == videoId; }),
                  videos.end());
    return videos.size() != sizeBefore;
}

bool VideoTrackState::moveVideoStartFrame (const juce::String& videoId, int64_t newStartFrame)
{
    auto* video = findVideoById (videoId);
    if (video == nullptr)
        return false;

    const auto duration = video->getMountedDurationFrames();
    if (duration <= 0 || newStartFrame == video->getTimelineInFrame())
        return false;

    int64_t newEndFrame = 0;
    // The end is computed with an overflow check before it is compared, since signed overflow is
    // undefined in C++ and a wrapped end would defeat the overlap test. A duration of 100 with a
    // start 10 below the largest 64-bit value is refused here.
    if (__builtin_add_overflow (newStartFrame, duration, &newEndFrame))
        return false;

    // The moved video is skipped by address, because its new range may cover part of its old one:
    // moving [0, 100) to start at 50 would otherwise collide with itself.
    for (const auto& other : videos)
        if (&other != video &&
            overlaps (newStartFrame, newEndFrame, other.getTimelineInFrame(), other.getTimelineOutFrame()))
            return false;

    return video->setTimelineRange (newStartFrame, newEndFrame);
}

//==============================================================================
Video* VideoTrackState::findVideoForTimelineFrame (int64_t timelineFrame)
{
    // The const overload does the search. Casting const away is sound because the video belongs to
    // this object, which is not const here.
    return const_cast<Video*> (std::as_const (*this).findVideoForTimelineFrame (timelineFrame));
}

const Video* VideoTrackState::findVideoForTimelineFrame (int64_t timelineFrame) const
{
    for (const auto& video : videos)
        if (video.containsTimelineFrame (timelineFrame))
            return &video;

    return nullptr;
}

Video* VideoTrackState::findVideoById (const juce::String& videoId)
{
    return const_cast<Video*> (std::as_const (*this).findVideoById (videoId));
}

const Video* VideoTrackState::findVideoById (const juce::String& videoId) const
{
    if (videoId.trim().isEmpty())
        return nullptr;

    for (const auto& video : videos)
        if (video.getId() == videoId)
            return &video;

    return nullptr;
}

std::optional<VideoTrackState::VideoContext> VideoTrackState::resolveVideoContextAtTimelineFrame (int64_t timelineFrame)
{
    auto* video = findVideoForTimelineFrame (timelineFrame);
    if (video == nullptr)
        return std::nullopt;

    return VideoContext {video, timelineFrame, video->timelineToMountedFrame (timelineFrame)};
}

std::optional<VideoTrackState::ShotCursorContext> VideoTrackState::resolveShotAtTimelineFrame (int64_t timelineFrame)
{
    auto* video = findVideoForTimelineFrame (timelineFrame);
    if (video == nullptr)
        return std::nullopt;

    const auto mountedFrame = video->timelineToMountedFrame (timelineFrame);
    auto found = video->findShotAtLocalFrame (mountedFrame);
    if (! found.has_value())
        return std::nullopt;

    // The result shares ownership of the shot, so the shot outlives a change of the list; the
    // video is a plain pointer into the list and does not.
    return ShotCursorContext {video, std::move (found->shot), found->index, timelineFrame, mountedFrame};
}

std::vector<VideoTrackState::OrderedVisibleShotInTimelineRange>
VideoTrackState::getOrderedVisibleShotsInTimelineRange (int64_t startFrame, int64_t endFrame) const
{
    if (! (startFrame < endFrame))
        return {};

    std::vector<OrderedVisibleShotInTimelineRange> all;
    for (const auto& video : videos)
    {
        for (const auto& shot : video.getShots())
        {
            if (shot == nullptr)
                continue;

            // Shot bounds are frames inside the video, so they are mapped to the timeline before
            // shots of different videos can be sorted together or compared with the asked range.
            const auto shotStart = video.mountedToTimelineFrame (shot->getStartFrame());
            const auto shotEnd = video.mountedToTimelineFrame (shot->getEndFrame());
            // A shot with an empty or reversed range is left out before numbering, so it uses up
            // no index.
            if (! (shotStart < shotEnd))
                continue;

            all.push_back ({shot, -1, shotStart, shotEnd});
        }
    }

    // All shots are sorted before the range filter runs, because an index counts positions in the
    // whole track and must not depend on the range asked for.
    std::sort (all.begin(), all.end(),
               [] (const auto& a, const auto& b)
               {
                   if (a.timelineStartFrame != b.timelineStartFrame)
                       return a.timelineStartFrame < b.timelineStartFrame;
                   return a.timelineEndFrame < b.timelineEndFrame;
               });

    std::vector<OrderedVisibleShotInTimelineRange> visible;
    for (size_t i = 0; i < all.size(); ++i)
    {
        auto& entry = all[i];
        // With shots at [0, 50), [50, 100) and [100, 150) and the range [60, 120), the first fails
        // 50 > 60 and the other two are returned with the indexes 1 and 2.
        if (entry.timelineStartFrame < endFrame && entry.timelineEndFrame > startFrame)
        {
            entry.index = static_cast<int> (i);
            visible.push_back (std::move (entry));
        }
    }

    return visible;
}
