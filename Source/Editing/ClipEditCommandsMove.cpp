// ClipEditCommands: moving the selection by a frame or a typed duration, the time-selection
// nudges, and moving selected clips to the neighbouring audio track.

#include "Editing/ClipEditCommands.h"

#include "Editing/ClipRangeActions.h"
#include "Editing/CursorController.h"
#include "Editing/MoveSelectedClipsAction.h"
#include "Editing/SelectionManager.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/EditState.h"
#include "Model/SamplePositions.h"
#include "Model/Timecode.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace
{
// Linear search that keeps the order of first use.
void appendIdOnce (std::vector<juce::String>& list, const juce::String& id)
{
    if (std::find (list.begin(), list.end(), id) == list.end())
        list.push_back (id);
}

/** The selected entries grouped for a move in time. */
struct SelectedEntryMovePayload
{
    // Clips to move, one item for an entry whose clip body is selected.
    std::vector<EditState::SelectedClip> selectedClips;
    std::vector<NudgeSelectedClipFadesAction::FadeNudge> fadeNudges;
    std::vector<juce::String> fadeTrackIds;
    // True once an entry has both ids. While it is false, a move shifts just the time selection or
    // the cursor.
    bool anythingSelected = false;

    // Unlike the grouping for deletion, an entry with both the clip and its fade-in selected
    // yields a clip move and a fade nudge.
    static SelectedEntryMovePayload from (const std::vector<EditState::SelectedClipEntry>& entries)
    {
        SelectedEntryMovePayload payload;
        for (const auto& entry : entries)
        {
            if (entry.clipId.isEmpty() || entry.trackId.isEmpty())
                continue;
            payload.anythingSelected = true;

            if (entry.clipSelected)
                payload.selectedClips.push_back ({entry.clipId, entry.trackId});
            // Fade facets count whether or not the clip body is selected too.
            if (entry.fadeInSelected)
                payload.addNudge (entry, 0);
            if (entry.fadeOutSelected)
                payload.addNudge (entry, 1);
        }
        return payload;
    }

private:
    void addNudge (const EditState::SelectedClipEntry& entry, int32_t side)
    {
        // The delta stays 0 here; applyMoveSelectedClipsBySamples fills it in once the move has
        // passed its checks.
        fadeNudges.push_back ({entry.clipId, side, 0});
        appendIdOnce (fadeTrackIds, entry.trackId);
    }
};

/** The audio tracks (record tracks included) in hierarchy order. */
std::vector<AudioTrack*> audioTracksInHierarchyOrder (const Edit& edit)
{
    // Tracks of other kinds fail the cast and are left out, so neighbours in this list may have
    // other tracks between them in the hierarchy. The pointers do not own the tracks.
    std::vector<AudioTrack*> result;
    for (const auto& track : edit.getTracksInHierarchyOrder())
        if (auto* audio = dynamic_cast<AudioTrack*> (track.get()))
            result.push_back (audio);
    return result;
}
} // namespace

//==============================================================================
int64_t ClipEditCommands::getOneFrameSampleCount() const
{
    // Halves away from zero: 44100 Hz at 24 fps is 1838 samples, not 1837. A frame rate
    // read from a damaged project can make it too large to hold: then there is no frame.
    return std::max<int64_t> (0, Timecode::framesToSamples (1, edit.getEditState().getTimecodeRates()).value_or (0));
}

void ClipEditCommands::moveByOneFrame (MoveDirection direction, bool shift)
{
    const auto frame = getOneFrameSampleCount();
    // A frame count of 0 means that the rates give no usable frame.
    if (frame <= 0)
        return;

    if (! shift)
    {
        applyMoveSelectedClipsBySamples (frame, direction);
        return;
    }

    // Shift grows the time selection by a frame on the side of the direction.
    const auto cursor = edit.getEditState().getCursorSample();
    if (cursor < 0)
        return;

    // Without a range the selection grows out of the cursor. With a frame of 1838, cursor 10000
    // and Right give 10000 to 11838. With a range 10000 to 20000, Right keeps 10000 and moves the
    // end to 21838, while Left keeps 20000 and moves the start to 8162.
    auto anchor = cursor;
    auto moving = cursor;
    if (const auto range = selection.getSelectionRangeSamples())
    {
        anchor = direction == MoveDirection::Right ? range->first : range->second;
        moving = direction == MoveDirection::Right ? range->second : range->first;
    }
    const auto moved = samplePositions::checkedAdd (moving, direction == MoveDirection::Right ? frame : -frame);
    // The sum did not fit in 64 bits, so the selection stays as it was.
    if (! moved)
        return;
    // Growth to the left stops at sample 0: a start of 1000 less 1838 would be -838 and becomes 0.
    moving = std::max<int64_t> (0, *moved);

    selection.setSelectionRangeFromCommand (anchor, moving);
    // The left edge is brought into view, even when it was the right edge that moved.
    ensureCursorVisible (std::min (anchor, moving));
}

void ClipEditCommands::shrinkSelectionFromStartByOneFrame()
{
    const auto frame = getOneFrameSampleCount();
    const auto range = selection.getSelectionRangeSamples();
    if (frame <= 0 || ! range.has_value() || range->first < 0 || range->second < range->first)
        return;

    // The start stops at the end: with a range 1000 to 2000 and a frame of 1838, 2838 is cut to
    // 2000 and the range becomes zero-length.
    const auto newStart = std::min (range->second, range->first + frame);
    selection.setSelectionRangeFromCommand (newStart, range->second);
    ensureCursorVisible (newStart);
}

void ClipEditCommands::shrinkSelectionFromEndByOneFrame()
{
    const auto frame = getOneFrameSampleCount();
    const auto range = selection.getSelectionRangeSamples();
    if (frame <= 0 || ! range.has_value() || range->first < 0 || range->second < range->first)
        return;

    // The mirror case stops at the start: 2000 less 1838 is 162, which is raised to 1000. The
    // guard above keeps both ends non-negative, so the subtraction cannot overflow.
    const auto newEnd = std::max (range->first, range->second - frame);
    selection.setSelectionRangeFromCommand (range->first, newEnd);
    ensureCursorVisible (newEnd);
}

void ClipEditCommands::requestMoveSelectedClipsByInput (MoveDirection direction)
{
    if (! requestMoveInput)
        return;

    // The answer function holds a weak pointer, so an open prompt does not keep the lifetime flag
    // alive. The selection is read when the answer arrives, not when the question is asked.
    requestMoveInput ({},
                      [this, direction, alive = std::weak_ptr<bool> (lifetime)] (int64_t samples)
                      {
                          // Has to come before any use of the captured this, which dangles once
                          // the flag is gone.
                          if (alive.lock() != nullptr)
                              applyMoveSelectedClipsBySamples (samples, direction);
                      });
}

//==============================================================================
void ClipEditCommands::applyMoveSelectedClipsBySamples (int64_t amount, MoveDirection direction)
{
    // |INT64_MIN| does not exist; it is as far left as anything can go.
    const auto magnitude =
        amount == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : std::abs (amount);
    if (magnitude == 0)
        return;
    // The direction alone sets the sign: an amount of -500 with Right moves 500 to the right.
    const auto delta = direction == MoveDirection::Right ? magnitude : -magnitude;

    auto& state = edit.getEditState();
    auto payload = SelectedEntryMovePayload::from (state.getSelectedClipEntries());

    std::unordered_map<juce::String, AudioTrack*> audioTracks;
    for (const auto& track : edit.getTracks())
        if (auto* audio = dynamic_cast<AudioTrack*> (track.get()))
            audioTracks.emplace (audio->getId(), audio);

    // Runs parallel to starts: starts[i] is the present start of the clip in moves[i], so both
    // must be appended together.
    std::vector<MoveSelectedClipsAction::ClipMove> moves;
    std::vector<int64_t> starts;
    std::vector<juce::String> affectedTrackIds;
    std::optional<int64_t> earliestStart;
    for (const auto& selected : payload.selectedClips)
    {
        const auto track = audioTracks.find (selected.trackId);
        // A clip that cannot be found, or that starts before sample 0, is skipped while the others
        // still move. moveSelectedClipsByTrackStep gives up entirely when a clip is missing.
        if (track == audioTracks.end())
            continue;
        const auto* clip = findFirstClipById (*track->second, selected.clipId);
        if (clip == nullptr || clip->getSessionStartSample() < 0)
            continue;

        const auto start = clip->getSessionStartSample();
        // Source and destination track are the same, as this is a move in time only. The last
        // value is provisional and is replaced by the checked new start below.
        moves.push_back ({selected.clipId, selected.trackId, selected.trackId, start});
        starts.push_back (start);
        appendIdOnce (affectedTrackIds, selected.trackId);
        earliestStart = std::min (earliestStart.value_or (start), start);
    }

    const auto cursor = state.getCursorSample();
    auto offset = delta;
    // Fades selected alone leave cursor, range and clips in place, so the limits at sample 0 do
    // not apply to them.
    const bool onlyFadesSelected = payload.selectedClips.empty() && ! payload.fadeNudges.empty();
    if (delta < 0 && ! onlyFadesSelected)
    {
        // A move left stops where the cursor, the selection start or the earliest clip
        // would pass sample 0.
        if (cursor < 0)
            return;
        // The values are zero or negative, so the larger one is the shorter move. For a delta of
        // -5000, cursor 3000 gives -3000, a range start of 2000 then gives -2000, and an earliest
        // clip at 500 gives -500. A cursor at 0 stops the clips altogether.
        offset = std::max (delta, -cursor);
        if (const auto range = state.getSelectionRange())
        {
            if (range->start < 0)
                return;
            offset = std::max (offset, -range->start);
        }
        if (earliestStart.has_value())
            offset = std::max (offset, -*earliestStart);
    }

    // Fade nudges go on even with an offset of 0, because they use the unclamped delta.
    if (offset == 0 && payload.fadeNudges.empty())
        return;

    const auto transactionName = direction == MoveDirection::Right ? "Move Clips Right" : "Move Clips Left";
    bool transactionOpen = false;
    bool performed = false;

    // Every clip and fade edge must stay within the bounds, or nothing moves: a plain sum
    // could overflow, and a move half done is worse than none.
    for (size_t i = 0; i < moves.size(); ++i)
    {
        // These checks run before the first action, so returning from them leaves the edit
        // untouched.
        const auto newStart = samplePositions::checkedAdd (starts[i], offset);
        // The lookup cannot fail: the track id came from this map, the clip was found above, and
        // nothing has changed since.
        const auto* clip = findFirstClipById (*audioTracks.at (moves[i].sourceTrackId), moves[i].clipId);
        // The new end has to fit as well as the new start.
        if (! newStart || ! samplePositions::checkedAdd (*newStart, clip->getClipLength()))
            return;
        moves[i].newStartSample = *newStart;
    }
    for (const auto& nudge : payload.fadeNudges)
    {
        // A nudge names its clip but no track, so the audio tracks are searched. The fade-in is
        // checked at the clip's start and the fade-out at its end.
        for (const auto& [trackId, track] : audioTracks)
            if (const auto* clip = findFirstClipById (*track, nudge.clipId))
                if (! samplePositions::checkedAdd (nudge.side == 0 ? clip->getSessionStartSample()
                                                                   : clip->getSessionEndSample(),
                                                   delta))
                    return;
    }

    if (! moves.empty() && offset != 0 && ! affectedTrackIds.empty())
    {
        // Set whatever the action returns: performNamed has already begun the transaction, and the
        // fade nudge must not begin another.
        transactionOpen = true;
        performed = performNamed (transactionName, new MoveSelectedClipsAction (edit, affectedTrackIds, moves));
    }

    if (! payload.fadeNudges.empty() && ! payload.fadeTrackIds.empty())
    {
        // Fades move by the amount asked for: the clamp above guards clip starts, and a
        // nudged edge cannot pass its own clip's limits anyway.
        for (auto& nudge : payload.fadeNudges)
            nudge.delta = delta;

        // Clips and fades moved together are one undo step.
        auto& undoManager = edit.getUndoManager();
        if (! transactionOpen)
            undoManager.beginNewTransaction (transactionName);
        if (undoManager.perform (new NudgeSelectedClipFadesAction (edit, std::move (payload.fadeTrackIds),
                                                                   std::move (payload.fadeNudges))))
        {
            // With the range gone, the code below moves the cursor instead.
            state.clearSelectionRange();
            performed = true;
        }
    }

    // Cursor or range follow in two cases: nothing was selected, or clips were selected and an
    // action succeeded. After a move of fades alone they stay.
    const bool follow = offset != 0 && (! payload.anythingSelected || (! payload.selectedClips.empty() && performed));
    if (! follow)
        return;

    if (const auto range = state.getSelectionRange())
    {
        // Both ends shift by the same offset, so the length is kept: 2000 to 6000 moved by 1838
        // becomes 3838 to 7838.
        const auto start = samplePositions::checkedAdd (range->start, offset);
        const auto end = samplePositions::checkedAdd (range->end, offset);
        if (start && end && *start >= 0 && range->end >= range->start)
            selection.setSelectionRangeFromCommand (*start, *end);
    }
    else if (const auto moved = samplePositions::checkedAdd (cursor, offset); moved && *moved >= 0)
    {
        setCursor (*moved);
    }
}

//==============================================================================
void ClipEditCommands::moveSelectedClipsByTrackStep (bool down)
{
    const auto tracks = audioTracksInHierarchyOrder (edit);
    // With fewer than two audio tracks there is no neighbour to move to.
    if (tracks.size() < 2)
        return;

    auto& state = edit.getEditState();
    const auto selected = state.getSelectedClips();
    if (selected.empty())
        return;

    std::unordered_set<juce::String> seenClipIds;
    // A repeated clip id ends the command before anything changes, so each move below has an id of
    // its own.
    for (const auto& clip : selected)
        if (! seenClipIds.insert (clip.clipId).second)
            return;

    std::unordered_map<juce::String, int> indexOfTrack;
    for (size_t i = 0; i < tracks.size(); ++i)
        indexOfTrack.emplace (tracks[i]->getId(), (int) i);

    const int step = down ? 1 : -1;
    // Gives nullptr for a track that is not in the audio list and for a step past either end: with
    // three tracks, index 2 plus 1 is 3, which has no track.
    const auto neighbourOf = [&] (const juce::String& trackId) -> AudioTrack*
    {
        const auto found = indexOfTrack.find (trackId);
        if (found == indexOfTrack.end())
            return nullptr;
        const auto target = found->second + step;
        return target >= 0 && target < (int) tracks.size() ? tracks[(size_t) target] : nullptr;
    };

    // All or nothing: one clip that cannot move keeps every selected clip where it is.
    std::vector<MoveSelectedClipsAction::ClipMove> moves;
    // Holds source and destination tracks, since the move changes both.
    std::vector<juce::String> affectedTrackIds;
    std::vector<EditState::SelectedClip> movedSelection;
    for (const auto& clip : selected)
    {
        auto* destination = neighbourOf (clip.trackId);
        // The index lookup is reached only when a destination exists, which proves that the track
        // id is in the map.
        const auto* source = destination != nullptr ? tracks[(size_t) indexOfTrack.at (clip.trackId)] : nullptr;
        const auto* found = source != nullptr ? findFirstClipById (*source, clip.clipId) : nullptr;
        if (found == nullptr)
            return;

        // The clip keeps its session start; only the track changes.
        moves.push_back ({clip.clipId, clip.trackId, destination->getId(), found->getSessionStartSample()});
        appendIdOnce (affectedTrackIds, clip.trackId);
        appendIdOnce (affectedTrackIds, destination->getId());
        movedSelection.push_back ({clip.clipId, destination->getId()});
    }

    if (! performNamed (down ? "Move Clips Down" : "Move Clips Up",
                        new MoveSelectedClipsAction (edit, affectedTrackIds, moves)))
        return;

    // Selected clips are stored with their track, so without this the selection would still name
    // the tracks the clips have left.
    state.setSelectedClips (movedSelection);

    // Selected audio tracks shift with the clips; other selected tracks stay.
    auto trackSelection = selection.getSelectedTrackIds();
    // Works on a local copy. If an audio track in it has no neighbour, the whole track selection
    // stays as it was although the clips have moved. With tracks A, B and C, A and C selected and
    // the clips going down from A, C has nowhere to go, so A and C stay selected.
    for (auto& id : trackSelection)
    {
        if (indexOfTrack.count (id) == 0)
            continue;
        auto* neighbour = neighbourOf (id);
        if (neighbour == nullptr)
            return;
        id = neighbour->getId();
    }
    selection.setSelection (trackSelection);
}
