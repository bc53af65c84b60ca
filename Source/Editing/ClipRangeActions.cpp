/*
 * Splits, heals, deletes, trims and nudges clips across a list of tracks. Each constructor packs
 * its arguments into a function that edits one track and returns a bool, and hands it to the base
 * class. Track calls that need it are wrapped in change detection to obtain that bool; handle
 * trims and nudges instead batch their work through a ClipWriter. Those two also check sample
 * bounds before they write, and the nudge does so over all its tracks when the action is built.
 */
#include "Editing/ClipRangeActions.h"

#include "Editing/TrackActionImpact.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/SamplePositions.h"

#include <algorithm>

#include <memory>

// Scans in clip order, so the earliest clip wins if an id occurs twice, and null entries are
// passed over. The track keeps ownership of the returned clip.
AudioClip* findFirstClipById (const AudioTrack& track, const juce::String& clipId)
{
    for (const auto& clip : track.getClips())
        if (clip != nullptr && clip->getId() == clipId)
            return clip.get();
    return nullptr;
}

SplitClipsAction::SplitClipsAction (Edit& e, std::vector<juce::String> ids, std::vector<int64_t> samples)
    : TracksUndoableAction (e, std::move (ids),
                            BoolEditFunction ([samples = std::move (samples)] (AudioTrack& track)
                                              {
                                                  return TrackActionImpact::applyAndDetectTrackChange (
                                                      track,
                                                      [&]
                                                      {
                                                          // Samples are applied in list order, each to the
                                                          // clips the earlier splits left behind. Change
                                                          // detection wraps the whole loop, so the result
                                                          // covers all splits together rather than the last
                                                          // one.
                                                          for (const auto sample : samples)
                                                              track.splitClipsAtSample (sample);
                                                      });
                                              }))
{
}

// The track call returns its own result here, so no change detection is wrapped around it.
HealClipsAction::HealClipsAction (Edit& e, std::vector<juce::String> ids, int64_t start, int64_t end)
    : TracksUndoableAction (e, std::move (ids),
                            BoolEditFunction ([start, end] (AudioTrack& track)
                                              { return track.healClipsInRange (start, end); }))
{
}

DeleteClipsAction::DeleteClipsAction (Edit& e, std::vector<juce::String> ids, int64_t start, int64_t end)
    : TracksUndoableAction (e, std::move (ids),
                            BoolEditFunction ([start, end] (AudioTrack& track)
                                              {
                                                  return TrackActionImpact::applyAndDetectTrackChange (
                                                      track, [&] { track.deleteClipsInRange (start, end); });
                                              }))
{
}

// Takes explicit clip ids per track instead of a time range. The map sits behind a shared pointer
// to const, so copies of the function share one read-only map rather than duplicating it.
DeleteClipsAction::DeleteClipsAction (Edit& e, std::vector<juce::String> ids,
                                      std::unordered_map<juce::String, std::vector<juce::String>> clipIdsByTrack)
    : TracksUndoableAction (
          e, std::move (ids),
          BoolEditFunction (
              [map = std::make_shared<const std::unordered_map<juce::String, std::vector<juce::String>>> (
                   std::move (clipIdsByTrack))] (AudioTrack& track)
              {
                  // A track may be listed without having an entry in the map; it is then left
                  // untouched and reported as unchanged.
                  const auto entry = map->find (track.getId());
                  if (entry == map->end())
                      return false;
                  return TrackActionImpact::applyAndDetectTrackChange (
                      track, [&] { track.deleteClipsByIds (entry->second); });
              }))
{
}

TrimToSelectionAction::TrimToSelectionAction (Edit& e, std::vector<juce::String> ids, int64_t start, int64_t end)
    : TracksUndoableAction (e, std::move (ids),
                            BoolEditFunction ([start, end] (AudioTrack& track)
                                              {
                                                  return TrackActionImpact::applyAndDetectTrackChange (
                                                      track, [&] { track.trimIntersectingClipsToRange (start, end); });
                                              }))
{
}

namespace
{
// One target out of bounds fails the whole list. An empty list passes, and the write that follows
// then has nothing to do.
bool areTrimTargetsWithinBounds (const std::vector<TrimClipByHandleAction::ClipTrim>& trims)
{
    return std::all_of (trims.begin(), trims.end(),
                        [] (const auto& trim) { return samplePositions::isWithinBounds (trim.targetSample); });
}

/** True when every nudged edge stays within the bounds; checked over all tracks before any
    changes, so that a refused nudge changes nothing anywhere. */
bool areNudgedEdgesWithinBounds (const Edit& edit, const std::vector<juce::String>& trackIds,
                                 const std::vector<NudgeSelectedClipFadesAction::FadeNudge>& nudges)
{
    const auto tracks = findAudioTracks (edit, makeTrackIdSet (trackIds));
    for (const auto& nudge : nudges)
    {
        // Skips the same entries as the edit itself, so a nudge that would do nothing cannot cause
        // a refusal.
        if (nudge.clipId.isEmpty() || nudge.delta == 0)
            continue;
        // Nudges carry no track id, so each clip id is looked up on every listed track and tracks
        // without it add nothing. Side 0 tests the clip start and any other value the end: a start
        // at 500 with a delta of 200 tests 700.
        for (const auto* track : tracks)
            if (const auto* clip = findFirstClipById (*track, nudge.clipId))
                if (! samplePositions::checkedAdd (nudge.side == 0 ? clip->getSessionStartSample()
                                                                   : clip->getSessionEndSample(),
                                                   nudge.delta))
                    return false;
    }
    return true;
}
} // namespace

TrimClipByHandleAction::TrimClipByHandleAction (Edit& e, std::vector<juce::String> ids, std::vector<ClipTrim> trims)
    : TracksUndoableAction (
          e, std::move (ids),
          BoolEditFunction (
              [trims = std::make_shared<const std::vector<ClipTrim>> (std::move (trims))] (AudioTrack& track)
              {
                  // Checked before the writer is opened, so a refused list leaves no trim half
                  // applied on the track.
                  if (! areTrimTargetsWithinBounds (*trims))
                      return false;
                  // Every trim of the track in one commit, each seeing the ones before.
                  return track.writeClips (
                      [&] (AudioTrack::ClipWriter& writer)
                      {
                          for (const auto& trim : *trims)
                          {
                              // Unlike a target out of bounds, an empty id or a negative target
                              // drops only its own trim, and the rest of the list still runs.
                              if (trim.clipId.isEmpty() || trim.targetSample < 0)
                                  continue;
                              // Edge 1 means the head; every other value is taken as the tail.
                              if (trim.edge == 1)
                                  writer.trimClipHead (trim.clipId, trim.targetSample, trim.keepFades);
                              else
                                  writer.trimClipTail (trim.clipId, trim.targetSample, trim.keepFades);
                          }
                      });
              }))
{
}

// The bounds test runs once, while the action is being built, and its result is stored in the
// function, so every track gets the same answer. The ids are passed to the base class without a
// move because the bounds test in the capture list reads them too.
NudgeSelectedClipFadesAction::NudgeSelectedClipFadesAction (Edit& e, std::vector<juce::String> ids,
                                                            std::vector<FadeNudge> nudges)
    : TracksUndoableAction (
          e, ids,
          BoolEditFunction (
              [inBounds = areNudgedEdgesWithinBounds (e, ids, nudges),
               nudges = std::make_shared<const std::vector<FadeNudge>> (std::move (nudges))] (AudioTrack& track)
              {
                  if (! inBounds)
                      return false;
                  // Every nudge of the track in one commit, each seeing the ones before.
                  return track.writeClips (
                      [&] (AudioTrack::ClipWriter& writer)
                      {
                          for (const auto& nudge : *nudges)
                          {
                              if (nudge.clipId.isEmpty() || nudge.delta == 0)
                                  continue;
                              // Looked up anew for each nudge, because the target is the clip's
                              // current edge plus the delta. Two nudges of 100 on a start at 1000
                              // therefore aim at 1100 and then 1200. An id that is not on this
                              // track gives null and is skipped.
                              const auto* clip = writer.findForWrite (nudge.clipId);
                              if (clip == nullptr)
                                  continue;
                              // With the fade lengths kept, the fade moves with its edge.
                              if (nudge.side == 0)
                                  writer.trimClipHead (nudge.clipId, clip->getSessionStartSample() + nudge.delta,
                                                       false);
                              else
                                  writer.trimClipTail (nudge.clipId, clip->getSessionEndSample() + nudge.delta, false);
                          }
                      });
              }))
{
}
