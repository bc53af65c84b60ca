#pragma once

#include "Editing/TracksUndoableAction.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class AudioClip;

// The undoable actions that change clips over a time range or at one clip's edge. Each
// runs track operations on every listed audio track (which take the clip lock themselves)
// and leaves no undo step when no track changed. Message thread only.

/** Splits every clip that strictly contains each sample, in the given order. */
class SplitClipsAction : public TracksUndoableAction
{
public:
    SplitClipsAction (Edit& edit, std::vector<juce::String> trackIds, std::vector<int64_t> splitSamples);
};

/** Joins neighbouring pieces of one recording whose seam lies in the range. */
class HealClipsAction : public TracksUndoableAction
{
public:
    HealClipsAction (Edit& edit, std::vector<juce::String> trackIds, int64_t rangeStart, int64_t rangeEnd);
};

/** Cuts a range out of the tracks, or removes whole clips by id per track. */
class DeleteClipsAction : public TracksUndoableAction
{
public:
    DeleteClipsAction (Edit& edit, std::vector<juce::String> trackIds, int64_t rangeStart, int64_t rangeEnd);
    /** A listed track without an entry in the map is left alone. */
    DeleteClipsAction (Edit& edit, std::vector<juce::String> trackIds,
                       std::unordered_map<juce::String, std::vector<juce::String>> clipIdsByTrack);
};

/** Trims the outermost clips that reach outside the range to its ends, fades kept in place. */
class TrimToSelectionAction : public TracksUndoableAction
{
public:
    TrimToSelectionAction (Edit& edit, std::vector<juce::String> trackIds, int64_t rangeStart, int64_t rangeEnd);
};

/** Moves clip edges to samples, as a handle drag ends. A target beyond
    samplePositions::maxMagnitude refuses the whole action: nothing changes. */
class TrimClipByHandleAction : public TracksUndoableAction
{
public:
    struct ClipTrim
    {
        juce::String clipId;
        int32_t edge = 0;         ///< 1 the head, any other value the tail
        int64_t targetSample = 0; ///< where the edge goes; negative ones are skipped
        bool keepFades = true;    ///< true keeps fade boundaries in place, false their lengths
    };

    TrimClipByHandleAction (Edit& edit, std::vector<juce::String> trackIds, std::vector<ClipTrim> trims);
};

/** Moves the edge that carries a selected fade; the fade keeps its length and moves along.
    A nudge that would take an edge beyond samplePositions::maxMagnitude (as the clips stand
    when the action is made) refuses the whole action: nothing changes. */
class NudgeSelectedClipFadesAction : public TracksUndoableAction
{
public:
    struct FadeNudge
    {
        juce::String clipId;
        int32_t side = 0;  ///< 0 the fade-in side (head), any other value the fade-out side (tail)
        int64_t delta = 0; ///< signed samples; 0 is skipped
    };

    NudgeSelectedClipFadesAction (Edit& edit, std::vector<juce::String> trackIds, std::vector<FadeNudge> nudges);
};

/** The first non-empty clip of the track with the id, or null. Message thread only. */
AudioClip* findFirstClipById (const AudioTrack& track, const juce::String& clipId);
