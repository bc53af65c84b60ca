/*
 * Runs a clip drag from press to release without touching the model. beginDrag records the
 * selected clips and the pressed point, each update derives a sample delta and a track delta from
 * the pointer, and rebuildMoves turns these into planned moves; endDrag does this once more and
 * hands over the outcome. Two kinds of track index are in use: display indices from
 * TrackLayoutMapper, and eligible indices that count just the tracks able to hold clips. Track
 * deltas are in eligible indices, so tracks that can't hold clips are stepped over.
 */
#include "Gui/Components/Track/AudioClip/Editing/ClipDragController.h"

#include "Editing/ClipSelectionManager.h"
#include "Editing/TrackLayoutMapper.h"
#include "Editing/ViewRangeMapper.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/TrackRules.h"
#include "Platform/ViewModifiers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace
{
namespace clipdrag
{
    // Below this distance from the press a release is a click and no preview shows.
    constexpr float dragThresholdPixels = 3.0f;
} // namespace clipdrag
} // namespace

//==============================================================================
ClipDragController::EligibleTrackLayout ClipDragController::EligibleTrackLayout::build (const Edit& edit)
{
    EligibleTrackLayout layout;
    const auto& all = edit.getTracks();
    layout.nearestEligibleAtOrBefore.reserve (all.size());
    int nearest = -1;
    for (size_t i = 0; i < all.size(); ++i)
    {
        const auto& track = all[i];
        if (track != nullptr)
        {
            // Recorded for tracks that can't hold clips as well, so that a pointer over one of
            // them can still be resolved to an eligible neighbour.
            layout.editIndexById[track->getId()] = (int) i;
            if (canHostAudioClips (*track))
            {
                nearest = (int) layout.tracks.size();
                layout.eligibleIndexById[track->getId()] = nearest;
                layout.tracks.push_back ({track, (int) i});
            }
        }
        // Pushed for null tracks too, which keeps this list aligned with the edit's track list.
        // With four tracks of which the second and fourth can hold clips, it becomes -1, 0, 0, 1.
        layout.nearestEligibleAtOrBefore.push_back (nearest);
    }
    return layout;
}

int ClipDragController::EligibleTrackLayout::eligibleIndexOf (const juce::String& trackId) const
{
    const auto it = eligibleIndexById.find (trackId);
    return it != eligibleIndexById.end() ? it->second : -1;
}

int ClipDragController::EligibleTrackLayout::nearestEligibleIndexOf (const juce::String& trackId) const
{
    const auto it = editIndexById.find (trackId);
    return it != editIndexById.end() ? nearestEligibleAtOrBefore[(size_t) it->second] : -1;
}

//==============================================================================
ClipDragController::ClipDragController (Edit& edit, ClipSelectionManager& selection) : edit (edit), selection (selection)
{
}

bool ClipDragController::beginDrag (const AudioClip& pressedClip, const juce::String& trackId,
                                    const juce::MouseEvent& event, juce::Component& panel)
{
    // Clearing first means that each early return below leaves the controller idle, with nothing
    // left from an earlier drag.
    resetState();

    // Each selected clip once, in selection order; a selected fade names its clip too.
    std::vector<std::pair<juce::String, juce::String>> pairs;
    // Keyed by track and clip id together, so equal clip ids on two tracks count as two clips.
    std::unordered_set<juce::String> seen;
    for (const auto& object : selection.getSelectedObjects())
        if (object.clipId.isNotEmpty() && object.trackId.isNotEmpty()
            && seen.insert (object.trackId + "::" + object.clipId).second)
            pairs.emplace_back (object.clipId, object.trackId);

    const auto& pressedId = pressedClip.getId();
    if (std::none_of (pairs.begin(), pairs.end(),
                      [&] (const auto& p) { return p.first == pressedId && p.second == trackId; }))
        return false;

    const TrackLayoutMapper mapper (edit);
    const auto eligible = EligibleTrackLayout::build (edit);
    if (eligible.size() == 0)
        return false;

    // Inverted limits let the first clip found set both. If none is found they stay inverted, but
    // the empty list then leads to resetState() below.
    minEligibleIndex = std::numeric_limits<int>::max();
    maxEligibleIndex = std::numeric_limits<int>::min();
    for (const auto& [clipId, clipTrackId] : pairs)
    {
        const auto displayIndex = mapper.getTrackIndexForId (clipTrackId);
        const auto eligibleIndex = eligible.eligibleIndexOf (clipTrackId);
        if (! displayIndex.has_value() || eligibleIndex < 0)
            continue;
        const auto audioTrack = std::dynamic_pointer_cast<AudioTrack> (mapper.getTrackAtIndex (*displayIndex));
        if (audioTrack == nullptr)
            continue;
        for (const auto& clip : audioTrack->getClips())
            if (clip != nullptr && clip->getId() == clipId)
            {
                // The positions are those at the press. Later moves are computed from them and the
                // total delta, so rounding errors don't build up over many mouse events.
                selectedClips.push_back ({clipId, clipTrackId, *displayIndex, eligibleIndex,
                                          clip->getSessionStartSample(), clip->getSessionEndSample(), clip});
                minEligibleIndex = std::min (minEligibleIndex, eligibleIndex);
                maxEligibleIndex = std::max (maxEligibleIndex, eligibleIndex);
                break;
            }
    }

    // The anchor is the pressed clip's track, not the topmost selected one: the track delta is
    // measured from where the pointer went down.
    const auto anchorIndex = eligible.eligibleIndexOf (trackId);
    const auto viewMapper = ViewRangeMapper::createChecked (edit, (float) panel.getWidth());
    if (selectedClips.empty() || anchorIndex < 0 || ! viewMapper.isValid())
    {
        resetState();
        return false;
    }

    const auto relative = event.getEventRelativeTo (&panel);
    eligibleTrackCount = eligible.size();
    anchorEligibleIndex = anchorIndex;
    pressPosition = relative.position;
    // Kept in samples rather than pixels, so it stays valid when the view scrolls or zooms during
    // the drag.
    anchorSample = viewMapper.xToSample (pressPosition.x);
    pressEvent = std::make_unique<juce::MouseEvent> (relative);
    dragging = true;
    previewActive = false;
    verticalOnly = platform::ViewModifiers::fromEvent (event).control;
    deltaSamples = 0;
    deltaTracks = 0;
    return true;
}

void ClipDragController::updateDrag (const juce::MouseEvent& event, juce::Component& panel)
{
    if (! dragging)
        return;

    const auto position = event.getEventRelativeTo (&panel).position;
    if (! previewActive)
    {
        if (position.getDistanceFrom (pressPosition) < clipdrag::dragThresholdPixels)
            return;
        // Stays set until the reset. Returning to the press point therefore ends as an unchanged
        // drag, not as a click.
        previewActive = true;
    }

    updateDeltaFromEvent (event, panel);
    rebuildMoves();
}

void ClipDragController::updateDragFromPosition (juce::Point<float> position, juce::Component& panel)
{
    // No mouse event is at hand here, so the Control state read at the last event still decides
    // whether the drag is vertical only.
    if (! previewActive)
        return;
    updateDeltaFromPosition (position, panel);
    rebuildMoves();
}

void ClipDragController::updateDeltaFromEvent (const juce::MouseEvent& event, juce::Component& panel)
{
    if (selectedClips.empty())
        return;
    // Read at every event: pressing or releasing Control mid-drag switches the mode.
    verticalOnly = platform::ViewModifiers::fromEvent (event).control;
    updateDeltaFromPosition (event.getEventRelativeTo (&panel).position, panel);
}

ClipDragController::Result ClipDragController::endDrag (const juce::MouseEvent& event, juce::Component& panel)
{
    Result result;
    if (! dragging)
        return result;

    if (! previewActive)
    {
        result.wasClick = true;
        // The press event must be moved out before resetState(), which would destroy it.
        result.pressEvent = std::move (pressEvent);
        resetState();
        return result;
    }

    // The release may lie at another position than the last drag event, so deltas and moves are
    // computed again before they are returned.
    updateDeltaFromEvent (event, panel);
    rebuildMoves();
    result.changed = deltaSamples != 0 || deltaTracks != 0;
    if (result.changed)
    {
        // Copied before the reset empties the list. With both deltas at zero the result carries no
        // moves.
        result.moves = previewMoves;
        result.deltaSamples = deltaSamples;
        result.deltaTracks = deltaTracks;
    }
    resetState();
    return result;
}

//==============================================================================
std::vector<EditState::SelectedClip> ClipDragController::getDraggedClipSelections() const
{
    std::vector<EditState::SelectedClip> pairs;
    pairs.reserve (selectedClips.size());
    for (const auto& clip : selectedClips)
        pairs.push_back ({clip.clipId, clip.trackId});
    return pairs;
}

// One limit for the whole group keeps the spacing between clips. With the earliest clip at 1000, a
// raw delta of -5000 becomes -1000. If a clip already starts below 0, the inner max makes the
// limit 0: the group can't go further left, yet isn't pushed right.
int64_t ClipDragController::clampSampleDelta (int64_t rawDelta) const
{
    if (selectedClips.empty())
        return rawDelta;
    auto earliest = selectedClips.front().sessionStart;
    for (const auto& clip : selectedClips)
        earliest = std::min (earliest, clip.sessionStart);
    return std::max (rawDelta, -std::max (earliest, (int64_t) 0));
}

int ClipDragController::clampTrackDelta (int rawDelta) const
{
    if (eligibleTrackCount <= 0 || anchorEligibleIndex < 0 || minEligibleIndex > maxEligibleIndex)
        return 0;
    // With four eligible tracks and clips on indices 1 to 2, the delta is held to -1 to 1.
    // std::clamp needs its lower bound not above the upper one; this holds because the count and
    // both indices come from the same layout at the press.
    return std::clamp (rawDelta, -minEligibleIndex, eligibleTrackCount - 1 - maxEligibleIndex);
}

void ClipDragController::resetState()
{
    selectedClips.clear();
    previewMoves.clear();
    pressEvent.reset();
    pressPosition = {};
    anchorSample = 0;
    anchorEligibleIndex = -1;
    minEligibleIndex = 0;
    maxEligibleIndex = 0;
    // A count of zero makes clampTrackDelta() return 0 while idle.
    eligibleTrackCount = 0;
    dragging = false;
    previewActive = false;
    verticalOnly = false;
    deltaSamples = 0;
    deltaTracks = 0;
}

//==============================================================================
void ClipDragController::updateDeltaFromPosition (juce::Point<float> position, juce::Component& panel)
{
    // Built anew for each position, so auto-scroll moves the clips even under a resting pointer.
    // If the view has no valid mapping, the previous deltas are kept.
    const auto viewMapper = ViewRangeMapper::createChecked (edit, (float) panel.getWidth());
    if (selectedClips.empty() || ! viewMapper.isValid())
        return;

    // With the anchor at 48000 and the pointer now over 60000, the raw delta is 12000.
    deltaSamples = verticalOnly ? 0 : clampSampleDelta (viewMapper.xToSample (position.x) - anchorSample);

    // The track count may have changed since the press (an undo); the clamp then keeps to
    // the tracks counted at the press, and rebuildMoves drops a target that is gone.
    const auto eligible = EligibleTrackLayout::build (edit);
    if (eligible.size() == 0 || anchorEligibleIndex < 0 || minEligibleIndex > maxEligibleIndex)
    {
        deltaTracks = 0;
        return;
    }
    const TrackLayoutMapper mapper (edit);
    const auto displayIndex = mapper.getClampedTrackIndexAtY ((int) std::lround (position.y));
    const auto pointed = mapper.getTrackAtIndex (displayIndex);
    // A track that can't hold clips stands for the nearest eligible one before it. Where none
    // precedes it the lookup gives -1, which is raised to 0, the first eligible track.
    const auto pointedIndex = pointed != nullptr ? std::max (eligible.nearestEligibleIndexOf (pointed->getId()), 0) : 0;
    // With the anchor at 1 and the pointer on 3 the raw delta is 2, which the clamp may reduce so
    // that the outermost clips stay on eligible tracks.
    deltaTracks = clampTrackDelta (pointedIndex - anchorEligibleIndex);
}

void ClipDragController::rebuildMoves()
{
    previewMoves.clear();
    if (! previewActive)
        return;

    const TrackLayoutMapper mapper (edit);
    const auto eligible = EligibleTrackLayout::build (edit);
    for (const auto& selected : selectedClips)
    {
        // The display index dates from the press, so the id is checked again. If the tracks have
        // shifted since, the clip gets no move instead of one from the wrong track.
        const auto source = mapper.getTrackAtIndex (selected.trackIndex);
        if (source == nullptr || source->getId() != selected.trackId)
            continue;
        const auto targetIndex = selected.eligibleIndex + deltaTracks;
        if (targetIndex < 0 || targetIndex >= eligible.size())
            continue;
        auto target = eligible.tracks[(size_t) targetIndex].track;
        // A clip that may not go to the target stays on its own track but still takes the sample
        // delta; the others in the group are unaffected.
        if (! canMoveClipToTrack (*source, *target))
            target = source;

        ClipMove move;
        move.clipId = selected.clipId;
        move.sourceTrackId = selected.trackId;
        move.targetTrackId = target->getId();
        move.sourceTrackIndex = selected.trackIndex;
        move.targetTrackIndex = mapper.getTrackIndexForId (target->getId()).value_or (-1);
        move.oldStart = selected.sessionStart;
        move.oldEnd = selected.sessionEnd;
        // Both ends shift by the same delta, so the clip keeps its length.
        move.newStart = selected.sessionStart + deltaSamples;
        move.newEnd = selected.sessionEnd + deltaSamples;
        move.clip = selected.clip;
        move.colour = target->getColour();
        previewMoves.push_back (std::move (move));
    }
}
