#pragma once

#include "Model/Shot.h"
#include "Model/VideoFile.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

/** One mounted part of a video file on the edit's timeline, with its shots.

    Frame kinds: a source frame is a frame of the file, a mounted frame counts from 0 at
    the first frame of the mounted part, a timeline frame is a frame of the edit's
    timeline. The source part is [sourceInFrame, sourceOutFrame), shown on the timeline
    at [timelineInFrame, timelineOutFrame).

    Held by value; copying a video copies its shot pointers, so copies share their
    `Shot` objects. The constructor does not validate; every operation that changes the
    video refuses (false, nothing changed) what would leave it with an invalid shot list.

    Message thread only.
*/
class Video
{
public:
    /** A shot found at a mounted frame with its position in the shot list. */
    struct ShotAtFrame
    {
        std::shared_ptr<Shot> shot;
        int index = -1;
    };

    /** Stores the values unchanged, takes its name from the file (empty without one), no shots. */
    Video (juce::String id, std::shared_ptr<VideoFile> file, int64_t sourceInFrame, int64_t sourceOutFrame,
           int64_t timelineInFrame, int64_t timelineOutFrame, int64_t sourceDurationFrames);

    //==============================================================================
    const juce::String& getId() const noexcept { return id; }
    const std::shared_ptr<VideoFile>& getFile() const noexcept { return file; }
    const juce::String& getName() const noexcept { return name; }
    int64_t getSourceInFrame() const noexcept { return sourceInFrame; }
    int64_t getSourceOutFrame() const noexcept { return sourceOutFrame; }
    int64_t getTimelineInFrame() const noexcept { return timelineInFrame; }
    int64_t getTimelineOutFrame() const noexcept { return timelineOutFrame; }
    /** Length of the whole file in frames. */
    int64_t getSourceDurationFrames() const noexcept { return sourceDurationFrames; }
    /** sourceOutFrame - sourceInFrame; 0 when that difference does not fit in 64 bits
        (absurd values from a damaged project), so such a video takes no shots. */
    int64_t getMountedDurationFrames() const noexcept;
    /** The shots in order. */
    const std::vector<std::shared_ptr<Shot>>& getShots() const noexcept { return shots; }

    //==============================================================================
    // Frame mapping. Results that would not fit in 64 bits take the out-of-range answer.

    /** timelineInFrame <= timelineFrame < timelineOutFrame. */
    bool containsTimelineFrame (int64_t timelineFrame) const noexcept;
    /** timelineFrame - timelineInFrame when the video contains the frame, else 0. */
    int64_t timelineToMountedFrame (int64_t timelineFrame) const noexcept;
    /** timelineInFrame + mountedFrame for 0 <= mountedFrame <= mounted duration, else timelineInFrame. */
    int64_t mountedToTimelineFrame (int64_t mountedFrame) const noexcept;
    /** sourceInFrame + mountedFrame for 0 <= mountedFrame <= mounted duration, else sourceInFrame. */
    int64_t mountedToSourceFrame (int64_t mountedFrame) const noexcept;

    /** Sets [inFrame, outFrame) when inFrame < outFrame and its length equals the mounted
        duration; otherwise false and unchanged. */
    bool setTimelineRange (int64_t inFrame, int64_t outFrame) noexcept;

    //==============================================================================
    // Shots

    /** The first shot containing the mounted frame, with its index; empty when none does. */
    std::optional<ShotAtFrame> findShotAtLocalFrame (int64_t mountedFrame) const;
    /** The index of the shot with exactly this id; empty for an id that is empty after trimming. */
    std::optional<int> findShotIndexById (const juce::String& shotId) const;

    /** Renames the shot in place; false for an empty or unknown id or a name that is empty after trimming. */
    bool renameShot (const juce::String& shotId, const juce::String& newName);
    /** Replaces the shot by its two halves split at the mounted frame (left keeps id and
        name, right is named by the trimmed `rightName`). False and unchanged when the id
        is empty or unknown, the frame is not strictly inside the shot, the right name is
        empty after trimming, or the result would be invalid. */
    bool splitShotAtLocalFrame (const juce::String& shotId, int64_t mountedFrame, const juce::String& rightName);
    /** Replaces the shot and the one before it by one shot with the previous shot's id and
        name. False and unchanged for an empty or unknown id, the first shot, shots that do
        not touch, or an invalid result. */
    bool mergeShotWithPrevious (const juce::String& shotId);
    /** Gives a video without shots one shot over its whole mounted range, named by the
        trimmed name or "Shot 1". False and unchanged when it has shots already or its
        mounted duration is 0 or less. */
    bool addInitialShotIfEmpty (const juce::String& shotName);
    /** Takes the list when it is valid (loading); otherwise false and the old shots stay. */
    bool setShotsForRestore (std::vector<std::shared_ptr<Shot>> newShots);

    /** True when the shots tile [0, mounted duration) of this video without gap or overlap:
        not empty, no null entry, every shot of this video with a non-empty id unique in
        the list, the first starting at 0, each starting where the previous ends, each
        with startFrame < endFrame <= mounted duration, the last ending at the mounted
        duration. */
    bool areShotsValid (const std::vector<std::shared_ptr<Shot>>& candidateShots) const;

private:
    //==============================================================================
    juce::String id;
    std::shared_ptr<VideoFile> file;
    int64_t sourceInFrame = 0;
    int64_t sourceOutFrame = 0;
    int64_t timelineInFrame = 0;
    int64_t timelineOutFrame = 0;
    int64_t sourceDurationFrames = 0;
    juce::String name;
    std::vector<std::shared_ptr<Shot>> shots;

    JUCE_LEAK_DETECTOR (Video)
};
