#pragma once

#include "Editing/TracksUndoableAction.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

/** Moves any number of clips in time and between audio tracks in one undo step; moved clips
    overwrite what they land on. The constructor plans every audio track's outcome (kept
    clips, arriving clips, surviving crossfades, fades that replace a crossfade torn apart);
    the first perform rebuilds each listed track from its plan. The track ids must name every
    source and destination: only listed tracks are rebuilt. Every listed track counts as
    changed, so even a move by 0 leaves a step. A move that would put any clip beyond
    samplePositions::maxMagnitude (or overflow on the way) is refused whole: the perform
    changes nothing and leaves no step.

    When the earliest requested start is negative the whole group shifts right so that it
    starts at 0, keeping its inner spacing. A clip whose source file is missing moves as an
    unresolved clip with its id, range, fades and gain; a track whose planned clips cannot be
    rebuilt at all is left as it was (logged) rather than losing a clip.

    Cost: planning copies every clip and crossfade of the whole edit (linear in the edit's
    clips); the perform rebuilds every clip of each listed track. Message thread only.
*/
class MoveSelectedClipsAction : public TracksUndoableAction
{
public:
    struct ClipMove
    {
        juce::String clipId;
        juce::String sourceTrackId;      ///< the track the clip is on
        juce::String destinationTrackId; ///< the same id for a move in time only
        int64_t newStartSample = 0;
    };

    /** The planned content of one track. */
    struct TrackPlan
    {
        std::vector<ClipSnapshot> clips;
        std::vector<TrackCrossfadeSnapshot> crossfades;
        std::unordered_set<juce::String> movedClipIds;
    };
    using Plans = std::unordered_map<juce::String, TrackPlan>;

    MoveSelectedClipsAction (Edit& edit, std::vector<juce::String> trackIds, const std::vector<ClipMove>& moves);

    /** The plans of every audio track, by track id; null when a move leaves the bounds.
        Message thread only. */
    static std::shared_ptr<Plans> planMoves (const Edit& edit, const std::vector<ClipMove>& moves);
};
