/*
 * Undoable actions that add, move, trim and delete fades and crossfades on audio tracks, built in
 * three ways. The first three hand a per-track function to TracksUndoableAction together with the
 * track ids. OneTrackSnapshotAction serves the moves and trims of a single crossfade: it records
 * the track around one change and restores that record for undo and redo.
 * AddCrossfadeFromSelectionAction keeps its own before and after snapshots for several tracks. In
 * these last two, a first successful perform makes the change, while a later one puts the recorded
 * result back instead of computing it again.
 */
#include "Editing/FadeCrossfadeActions.h"

#include "Editing/TrackActionImpact.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/TrackCrossfade.h"

#include <algorithm>
#include <memory>

ApplyFadeFromSelectionAction::ApplyFadeFromSelectionAction (Edit& e, std::vector<juce::String> ids,
                                                            std::vector<SelectionFadeRequest> requests)
    : TracksUndoableAction (
          e, std::move (ids),
          BoolEditFunction (
              [requests = std::make_shared<const std::vector<SelectionFadeRequest>> (std::move (requests))] (
                  AudioTrack& track)
              {
                  // Fades and crossfades of the track in one commit, each seeing the ones before.
                  return track.writeClips (
                      [&] (AudioTrack::ClipWriter& writer)
                      {
                          // The list can hold requests for several tracks, so each call picks out
                          // its own track's and applies them in list order. The shared pointer
                          // lets copies of the function share one list.
                          for (const auto& r : *requests)
                          {
                              if (r.trackId != track.getId())
                                  continue;
                              if (r.kind == SelectionFadeRequest::Crossfade)
                                  writer.applyCrossfadeFromSelection (r.leftClipId, r.rightClipId, r.cutSample,
                                                                      r.halfLength);
                              else if (r.kind == SelectionFadeRequest::FadeOut)
                                  writer.applyFadeOutFromSelection (r.clipId, r.selectionStart);
                              else if (r.kind == SelectionFadeRequest::FadeIn)
                                  writer.applyFadeInFromSelection (r.clipId, r.selectionEnd);
                          }
                      });
              }))
{
}

DeleteSelectedCrossfadesAction::DeleteSelectedCrossfadesAction (
    Edit& e, std::vector<juce::String> ids, std::unordered_map<juce::String, std::vector<juce::String>> byTrack)
    : TracksUndoableAction (
          e, std::move (ids),
          BoolEditFunction (
              [map = std::make_shared<const std::unordered_map<juce::String, std::vector<juce::String>>> (
                   std::move (byTrack))] (AudioTrack& track)
              {
                  // A track with no entry reports no change and is left untouched.
                  const auto entry = map->find (track.getId());
                  if (entry == map->end())
                      return false;
                  // One commit for the whole selection: one per crossfade would copy and
                  // check the track's crossfades once for each.
                  return TrackActionImpact::applyAndDetectTrackChange (
                      track, [&] { track.removeCrossfadesByIds (entry->second); });
              }))
{
}

MoveSelectedCrossfadesAction::MoveSelectedCrossfadesAction (Edit& e, std::vector<juce::String> ids,
                                                            std::vector<MoveRequest> moves)
    : TracksUndoableAction (
          e, std::move (ids),
          BoolEditFunction (
              [moves = std::make_shared<const std::vector<MoveRequest>> (std::move (moves))] (AudioTrack& track)
              {
                  // The track's moves are collected and handed over in a single call, in list
                  // order, so the track gets them as one set and not as separate moves.
                  std::vector<std::pair<juce::String, int64_t>> cuts;
                  for (const auto& move : *moves)
                      if (move.trackId == track.getId())
                          cuts.emplace_back (move.crossfadeId, move.newCutSample);
                  return track.moveCrossfadeCuts (cuts);
              }))
{
}

//==============================================================================
OneTrackSnapshotAction::OneTrackSnapshotAction (Edit& e, juce::String track, juce::String crossfade, bool inRange,
                                                Change changeToMake)
    : edit (e), trackId (std::move (track)), crossfadeId (std::move (crossfade)), valueInRange (inRange),
      change (std::move (changeToMake))
{
}

// hasAfterSnapshots separates the two uses: false means a first run, which calls change and
// records; true means a redo, which restores the record without calling change.
bool OneTrackSnapshotAction::perform()
{
    if (trackId.isEmpty() || crossfadeId.isEmpty() || ! valueInRange)
        return false;
    auto* track = findAudioTrack (edit, trackId);
    // A first run on a missing track just returns false; a redo also gives the undo manager a
    // reason, since a recorded step is being turned down.
    if (track == nullptr)
        return hasAfterSnapshots && edit.getUndoManager().refuse ("its track no longer exists");

    if (hasAfterSnapshots)
        return restore (false, "redo");

    auto [recorded, changed] = recordTrackChanges ({track}, change);
    // Nothing is kept from a change that did nothing, so hasAfterSnapshots stays false and undo
    // returns false.
    if (changed)
    {
        changes = std::move (recorded);
        hasAfterSnapshots = true;
        return true;
    }
    return false;
}

bool OneTrackSnapshotAction::undo()
{
    if (trackId.isEmpty() || ! hasAfterSnapshots)
        return false;
    if (findAudioTrack (edit, trackId) == nullptr)
        return edit.getUndoManager().refuse ("its track no longer exists");
    return restore (true, "undo");
}

bool OneTrackSnapshotAction::restore (bool toBefore, const juce::String& what)
{
    juce::String reason;
    // restoreChanges runs first and can fill reason, which refuse reads when the restore has
    // failed.
    return restoreChanges (edit, changes, toBefore, what, &reason) || edit.getUndoManager().refuse (reason);
}

// crossfade is copied into the base, not moved, because the lambda captures it too and C++ does
// not fix the order in which the arguments are evaluated. A cut at sample 0 is accepted; a
// negative one makes perform return false.
MoveCrossfadeCutAction::MoveCrossfadeCutAction (Edit& e, juce::String track, juce::String crossfade, int64_t cut)
    : OneTrackSnapshotAction (e, std::move (track), crossfade, cut >= 0,
                              [crossfade, cut] (AudioTrack& t) { return t.moveCrossfadeCut (crossfade, cut); })
{
}

// Here 0 is already out of range: the smallest half length accepted is 1.
TrimCrossfadeAction::TrimCrossfadeAction (Edit& e, juce::String track, juce::String crossfade, int64_t half)
    : OneTrackSnapshotAction (e, std::move (track), crossfade, half > 0,
                              [crossfade, half] (AudioTrack& t) { return t.trimCrossfade (crossfade, half); })
{
}

//==============================================================================
AddCrossfadeFromSelectionAction::AddCrossfadeFromSelectionAction (Edit& e,
                                                                  std::vector<SelectionCrossfadeRequest> toAdd)
    : edit (e), requests (std::move (toAdd))
{
}

// Gives each track id once, in the order of first appearance: requests for A, B, A give A, B.
std::vector<juce::String> AddCrossfadeFromSelectionAction::requestTrackIds() const
{
    std::vector<juce::String> ids;
    for (const auto& r : requests)
        if (r.trackId.isNotEmpty() && std::find (ids.begin(), ids.end(), r.trackId) == ids.end())
            ids.push_back (r.trackId);
    return ids;
}

bool AddCrossfadeFromSelectionAction::restoreTracks (const std::vector<AudioTrackContentSnapshot>& snapshots)
{
    bool restoredAny = false;
    for (const auto& snapshot : snapshots)
    {
        // A track that no longer exists is skipped, so the others can still be restored; the
        // result is false when none was found.
        auto* track = snapshot.trackId.isNotEmpty() ? findAudioTrack (edit, snapshot.trackId) : nullptr;
        if (track == nullptr)
            continue;
        if (juce::String reason; ! restoreAudioTrackContent (*track, snapshot, reason))
            return edit.getUndoManager().refuse ("track \"" + track->getName() + "\" cannot be restored (" + reason
                                                 + ")");
        restoredAny = true;
    }
    return restoredAny;
}

bool AddCrossfadeFromSelectionAction::perform()
{
    if (requests.empty())
        return false;
    const auto ids = requestTrackIds();
    if (ids.empty())
        return false;
    if (hasAfterSnapshots)
        return restoreTracks (afterSnapshots);

    // In request order, unlike the edit-ordered snapshots of the other actions.
    const auto snapshotInRequestOrder = [this, &ids]
    {
        std::vector<AudioTrackContentSnapshot> snapshots;
        for (const auto& id : ids)
            if (const auto* track = findAudioTrack (edit, id))
                snapshots.push_back (serializeAudioTrackContent (*track));
        return snapshots;
    };
    // Taken before the loop touches a track; these are what undo puts back.
    beforeSnapshots = snapshotInRequestOrder();

    // One commit per track, its requests in order.
    bool changed = false;
    for (const auto& id : ids)
    {
        auto* track = findAudioTrack (edit, id);
        if (track == nullptr)
            continue;

        std::vector<TrackCrossfade> toAdd;
        for (const auto& r : requests)
        {
            // An incomplete request is dropped by itself, and the track's other requests still go
            // in.
            if (r.trackId != id || r.leftClipId.isEmpty() || r.rightClipId.isEmpty() || r.halfLength < 1)
                continue;
            TrackCrossfade crossfade (r.leftClipId, r.rightClipId, r.cutSample, r.halfLength,
                                      FadeCurveType::ConstantPower, 2.0f);
            // Redrawing the crossfade of a pair keeps its identity, also for a pair drawn
            // twice in one request list.
            const auto earlier = std::find_if (toAdd.rbegin(), toAdd.rend(), [&r] (const TrackCrossfade& c)
                                               { return c.getLeftClipId() == r.leftClipId && c.getRightClipId() == r.rightClipId; });
            // Say the track has a crossfade X for a pair that is drawn twice. The first request
            // takes X's id from the track, and the second takes it from the first through toAdd.
            // With no existing crossfade the second takes over the id of the first.
            if (earlier != toAdd.rend())
                crossfade.setIdForRestore (earlier->getId());
            else if (const auto* existing = track->findCrossfadeForClipPair (r.leftClipId, r.rightClipId))
                crossfade.setIdForRestore (existing->getId());
            toAdd.push_back (std::move (crossfade));
        }
        // The call stands left of || changed, so a track is still updated after an earlier one has
        // changed.
        changed = (! toAdd.empty() && track->addOrUpdateCrossfades (std::move (toAdd))) || changed;
    }

    if (changed)
    {
        afterSnapshots = snapshotInRequestOrder();
        hasAfterSnapshots = true;
        return true;
    }
    // With the before list empty, undo finds nothing to restore and returns false.
    beforeSnapshots.clear();
    return false;
}

bool AddCrossfadeFromSelectionAction::undo()
{
    return restoreTracks (beforeSnapshots);
}
