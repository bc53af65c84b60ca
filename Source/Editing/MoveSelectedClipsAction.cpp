/*
 * Plans the outcome of a clip move for the whole edit, then rebuilds tracks from that plan.
 * planMoves runs once, in the constructor, and turns clips and crossfades into snapshots grouped
 * by the track they end up on; the edit function handed to the base class later applies the
 * matching plan to each track it is given. A plan is full track content and not a difference, so
 * overlaps are settled only during the rebuild, on freshly restored clips. The edit must not
 * change between construction and the first perform, or the rebuild overwrites that change.
 */
#include "Editing/MoveSelectedClipsAction.h"

#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/SamplePositions.h"
#include "Model/TrackCrossfade.h"

#include <algorithm>
#include <tuple>

namespace
{
// The result points into a plan's clip vector, so it holds only until another clip is added to
// that track's plan.
ClipSnapshot* findPlannedClip (MoveSelectedClipsAction::Plans& plans, const juce::String& trackId, const juce::String& clipId)
{
    const auto plan = plans.find (trackId);
    if (plan == plans.end())
        return nullptr;
    for (auto& clip : plan->second.clips)
        if (clip.clipId == clipId)
            return &clip;
    return nullptr;
}

/** A fade that replaces a crossfade whose clips were moved apart. */
void giveReplacementFade (ClipSnapshot* clip, bool fadeIn, const TrackCrossfade& crossfade)
{
    if (clip == nullptr)
        return;
    // The fade takes the crossfade's half length but stays within the clip: a half length of 200
    // on a clip of 150 samples gives a fade of 150.
    const auto length = std::min (clip->sessionEndSample - clip->sessionStartSample, crossfade.getHalfLengthSamples());
    if (length < 1)
        return;
    // std::tie yields references, so the assignments below write into the snapshot itself and not
    // into copies.
    auto [fadeLength, curve, exponent] = fadeIn ? std::tie (clip->fadeInLength, clip->fadeInCurve, clip->fadeInExponent)
                                                 : std::tie (clip->fadeOutLength, clip->fadeOutCurve,
                                                             clip->fadeOutExponent);
    fadeLength = length;
    curve = crossfade.getCurveType();
    exponent = crossfade.getCurveExponent();
}

TrackCrossfadeSnapshot crossfadeSnapshotOf (const TrackCrossfade& c)
{
    return {c.getId(), c.getLeftClipId(), c.getRightClipId(), c.getCutSample(), c.getHalfLengthSamples(),
            c.getCurveType(), c.getCurveExponent()};
}

/** Rebuilds one listed track from its plan. */
void rebuildTrackFromPlan (AudioTrack& track, const MoveSelectedClipsAction::Plans& plans)
{
    const auto found = plans.find (track.getId());
    if (found == plans.end())
        return;
    const auto& plan = found->second;

    // Everything is built in local lists first, so the early return for a failed clip leaves the
    // track untouched.
    std::vector<std::shared_ptr<AudioClip>> clips;
    clips.reserve (plan.clips.size());
    for (const auto& snapshot : plan.clips)
    {
        auto clip = restoreClip (snapshot);
        if (clip == nullptr)
        {
            juce::Logger::writeToLog ("[MoveSelectedClipsAction] a clip could not be rebuilt; track left as it was: "
                                      + track.getId());
            return;
        }
        clips.push_back (std::move (clip));
    }

    // Each moved clip overwrites what lies in its own range, one after the other. The list is
    // replaced on each pass, so the clip is looked up afresh, and one that is no longer there is
    // skipped.
    for (const auto& movedId : plan.movedClipIds)
    {
        const auto moved = std::find_if (clips.begin(), clips.end(),
                                         [&movedId] (const auto& clip) { return clip->getId() == movedId; });
        if (moved == clips.end())
            continue;
        // Read out before the call below, because the list that the iterator points into is given
        // away there.
        const auto start = (*moved)->getSessionStartSample();
        const auto end = (*moved)->getSessionEndSample();
        clips = resolveOverlapWithClip (std::move (clips), movedId, start, end, plan.movedClipIds);
    }

    std::vector<TrackCrossfade> crossfades;
    for (const auto& c : plan.crossfades)
    {
        if (c.leftClipId.isEmpty() || c.rightClipId.isEmpty())
            continue;
        TrackCrossfade crossfade (c.leftClipId, c.rightClipId, c.cutSample, c.halfLengthSamples, c.curveType,
                                  c.curveExponent);
        // This is a new object, so it has to take over the planned id to remain the same
        // crossfade.
        crossfade.setIdForRestore (c.id);
        crossfades.push_back (std::move (crossfade));
    }

    // One locked replacement of both lists, then the listeners hear.
    track.restoreMovedContent (std::move (clips), std::move (crossfades),
                               {plan.movedClipIds.begin(), plan.movedClipIds.end()});
}
} // namespace

std::shared_ptr<MoveSelectedClipsAction::Plans> MoveSelectedClipsAction::planMoves (const Edit& edit, const std::vector<ClipMove>& moves)
{
    auto plans = std::make_shared<Plans>();

    std::unordered_map<juce::String, const ClipMove*> moveByClip;
    std::unordered_set<juce::String> sourceTrackIds;
    // Starting from 0 means that only a negative request causes a shift: starts of -300 and 500
    // give a shift of 300 and become 0 and 800, while 200 and 500 stay as they are.
    int64_t earliest = 0;
    for (const auto& move : moves)
    {
        moveByClip.emplace (move.clipId, &move); // the first move of a clip counts
        sourceTrackIds.insert (move.sourceTrackId);
        earliest = std::min (earliest, move.newStartSample);
    }
    // Tested before the negation below, which would overflow for the lowest int64_t value.
    if (! samplePositions::isWithinBounds (earliest))
        return nullptr;
    const auto shift = -earliest;
    const auto moveOf = [&moveByClip] (const juce::String& clipId) -> const ClipMove*
    {
        const auto found = moveByClip.find (clipId);
        return found != moveByClip.end() ? found->second : nullptr;
    };

    for (const auto& trackPtr : edit.getTracks())
    {
        const auto* track = dynamic_cast<const AudioTrack*> (trackPtr.get());
        if (track == nullptr)
            continue;
        const auto& trackId = track->getId();

        for (const auto& clip : track->getClips())
        {
            if (clip == nullptr)
                continue;
            auto snapshot = serializeClip (*clip, *track);
            const auto* move = moveOf (clip->getId());
            if (move == nullptr)
            {
                (*plans)[trackId].clips.push_back (std::move (snapshot));
                continue;
            }
            // The clip leaves the track it is actually on, whatever the move says: that
            // track gets a plan so that it is rebuilt without the clip.
            (void) (*plans)[trackId];
            // An overflowing sum gives no value; the 0 used in its place only keeps the next lines
            // valid until the check refuses the whole plan.
            const auto shifted = samplePositions::checkedAdd (move->newStartSample, shift);
            const auto start = std::max<int64_t> (0, shifted.value_or (0));
            const auto end = samplePositions::checkedAdd (start, clip->getClipLength());
            if (! shifted || ! end)
                return nullptr;
            snapshot.trackId = move->destinationTrackId;
            snapshot.sessionStartSample = start;
            snapshot.sessionEndSample = *end;
            auto& destination = (*plans)[move->destinationTrackId];
            destination.clips.push_back (std::move (snapshot));
            destination.movedClipIds.insert (clip->getId());
        }

        // This loop must follow the clip loop: the replacement fades look up this track's clips in
        // the plans, so the clips have to be there already.
        for (const auto& crossfade : track->getCrossfades())
        {
            const auto* left = moveOf (crossfade.getLeftClipId());
            const auto* right = moveOf (crossfade.getRightClipId());
            if (left == nullptr && right == nullptr)
            {
                (*plans)[trackId].crossfades.push_back (crossfadeSnapshotOf (crossfade));
                continue;
            }

            // A clip without a move counts as staying on this track. If the left clip stays on A
            // and the right one goes to B, the crossfade is dropped, the left clip gets a fade-out
            // and the right one a fade-in.
            const auto leftTrack = left != nullptr ? left->destinationTrackId : trackId;
            const auto rightTrack = right != nullptr ? right->destinationTrackId : trackId;
            if (leftTrack == rightTrack)
            {
                auto kept = crossfadeSnapshotOf (crossfade);
                // The right clip's start is the cut; a single moved clip is settled by the
                // track's reconciliation after the rebuild.
                if (left != nullptr && right != nullptr)
                    kept.cutSample = samplePositions::checkedAdd (right->newStartSample, shift).value_or (kept.cutSample);
                (*plans)[leftTrack].crossfades.push_back (std::move (kept));
                continue;
            }

            giveReplacementFade (findPlannedClip (*plans, leftTrack, crossfade.getLeftClipId()), false, crossfade);
            giveReplacementFade (findPlannedClip (*plans, rightTrack, crossfade.getRightClipId()), true, crossfade);
        }
    }

    // A named source track that has no plan yet gets an empty one, so that the rebuild finds an
    // entry for it.
    for (const auto& id : sourceTrackIds)
        (void) (*plans)[id];
    return plans;
}

// The shared pointer lets copies of the edit function use one plan.
MoveSelectedClipsAction::MoveSelectedClipsAction (Edit& e, std::vector<juce::String> ids,
                                                  const std::vector<ClipMove>& moves)
    : TracksUndoableAction (e, std::move (ids),
                            BoolEditFunction ([plans = std::shared_ptr<const Plans> (planMoves (e, moves))] (
                                                  AudioTrack& track)
                                              {
                                                  // A refused move reports no change for each track it
                                                  // is asked about.
                                                  if (plans == nullptr)
                                                      return false;
                                                  rebuildTrackFromPlan (track, *plans);
                                                  return true;
                                              }))
{
}
