#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class Track;

/** A named, contiguous range [startFrame, endFrame) of a mounted video, in mounted
    frames (0 is the first frame of the mounted part). Shared by shared ownership; the
    shots of a video tile its mounted range, which `Video` keeps valid. A split or merge
    replaces shots by new objects; a rename changes the shot in place.

    Message thread only.
*/
class Shot
{
public:
    /** A shot with a new uuid id and no tracks. Stores the values unchanged. */
    Shot (juce::String videoId, int64_t startFrame, int64_t endFrame, juce::String name);

    const juce::String& getId() const noexcept { return id; }
    /** The id of the `Video` the shot belongs to. */
    const juce::String& getVideoId() const noexcept { return videoId; }
    /** First mounted frame. */
    int64_t getStartFrame() const noexcept { return startFrame; }
    /** Mounted frame where the shot ends (exclusive). */
    int64_t getEndFrame() const noexcept { return endFrame; }
    const juce::String& getName() const noexcept { return name; }

    /** Takes the trimmed name; refuses (false, unchanged) a name that is empty after trimming. */
    bool rename (const juce::String& newName);

    /** startFrame <= mountedFrame < endFrame. */
    bool containsVideoLocalFrame (int64_t mountedFrame) const noexcept;

    /** The two shots this one would split into at `mountedFrame`, without changing this
        shot: left [startFrame, mountedFrame) keeps this shot's id and name, right
        [mountedFrame, endFrame) gets a new id and the trimmed `rightName`; both copy the
        track list. Empty unless startFrame < mountedFrame < endFrame and the trimmed
        `rightName` is not empty. */
    std::optional<std::pair<std::shared_ptr<Shot>, std::shared_ptr<Shot>>>
    splitAtVideoLocalFrame (int64_t mountedFrame, const juce::String& rightName) const;

    /** True when `previous` belongs to the same video and ends exactly where this shot starts. */
    bool canMergeWithPrevious (const Shot& previous) const noexcept;

    /** Gives the shot a stored id (loading, merging). Refused, keeping the shot's id,
        unless the text is a well-formed stored id (storedIds::isWellFormed; empty texts
        included). Returns whether the id was taken. */
    bool setIdForRestore (const juce::String& storedId);

    /** Associates a track with the shot. */
    void addTrack (std::weak_ptr<Track> track);
    /** The associated tracks, in the order they were added. */
    const std::vector<std::weak_ptr<Track>>& getTracks() const noexcept { return tracks; }

private:
    //==============================================================================
    juce::String id;
    juce::String videoId;
    int64_t startFrame = 0;
    int64_t endFrame = 0;
    std::vector<std::weak_ptr<Track>> tracks;
    juce::String name;

    JUCE_LEAK_DETECTOR (Shot)
};
