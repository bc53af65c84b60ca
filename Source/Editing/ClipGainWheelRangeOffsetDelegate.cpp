/*
 * Previews a clip gain offset over a time range and then either commits or discards it. A session
 * opened by begin holds the target clips, the range and a copy of each envelope; update rewrites
 * the clips from those copies, so repeated steps never add up. Both commit and cancel put the
 * copies back first, and only commit goes on to run the undoable command.
 */
#include "Editing/ClipGainWheelRangeOffsetDelegate.h"

#include "Automation/ClipGainActions.h"
#include "Automation/ClipGainPointActions.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

ClipGainWheelRangeOffsetDelegate::ClipGainWheelRangeOffsetDelegate (Edit& e) : edit (e), command (e) {}

std::vector<ClipGainTarget>
ClipGainWheelRangeOffsetDelegate::collectTargets (const WheelTimeSelectionOffsetContext& context) const
{
    std::vector<ClipGainTarget> targets;
    if (! context.start || ! context.end)
        return targets;

    const auto start = *context.start;
    const auto end = *context.end;
    const auto& map = edit.getTrackMap();
    // Keyed by target, so a track id listed twice in the context does not add its clips twice and
    // offset them twice.
    std::unordered_set<juce::String> seen;

    for (const auto& trackId : context.contentViewTrackIds)
    {
        if (trackId.isEmpty())
            continue;
        const auto found = map.find (trackId);
        if (found == map.end())
            continue;
        const auto* track = dynamic_cast<const AudioTrack*> (found->second.get());
        if (track == nullptr)
            continue;

        for (const auto& clip : track->getClips())
        {
            // Touching is not overlap: for a range of 1000 to 2000, a clip ending at 1000 or
            // starting at 2000 is left out.
            if (clip->getSessionStartSample() < end && start < clip->getSessionEndSample())
            {
                ClipGainTarget target {clip->getId(), trackId};
                if (seen.insert (target.toKey()).second)
                    targets.push_back (std::move (target));
            }
        }
    }
    return targets;
}

bool ClipGainWheelRangeOffsetDelegate::shouldHandle (const WheelTimeSelectionOffsetContext& context) const
{
    return context.hasRange() && ! context.contentViewTrackIds.empty() && ! collectTargets (context).empty();
}

bool ClipGainWheelRangeOffsetDelegate::begin (const WheelTimeSelectionOffsetContext& context)
{
    if (! context.hasRange() || context.contentViewTrackIds.empty())
        return false;

    auto targets = collectTargets (context);
    if (targets.empty())
        return false;

    std::map<juce::String, ClipGainEnvelope> baseline;
    // A target whose clip is not found gets no baseline entry, and writeFromBaseline later skips
    // it.
    for (const auto& target : targets)
        if (const auto* clip = ClipGainActions::findClipByTarget (std::as_const (edit), target))
            baseline.emplace (target.toKey(), clip->getClipGainEnvelope());

    if (baseline.empty())
        return false;

    // The session is set only after every check has passed, so a false return leaves the previous
    // state alone.
    session = ActiveSession {std::move (targets), *context.start, *context.end, 0.0f, std::move (baseline)};
    return true;
}

// Needs an open session, which each caller checks before calling.
void ClipGainWheelRangeOffsetDelegate::writeFromBaseline (std::optional<float> offset)
{
    for (const auto& target : session->targets)
    {
        const auto entry = session->baseline.find (target.toKey());
        if (entry == session->baseline.end())
            continue;

        const auto* clip = ClipGainActions::findClipByTarget (std::as_const (edit), target);
        if (clip == nullptr)
            continue;

        // The moved curve is computed off the lock; only the store holds it.
        const ClipGainEnvelope* toWrite = &entry->second;
        ClipGainEnvelope moved;
        if (offset)
        {
            moved = entry->second;
            const auto clipStart = clip->getSessionStartSample();
            const auto clipEnd = clip->getSessionEndSample();
            // The range is cut to the clip: a session of 1000 to 5000 over a clip of 3000 to 8000
            // offsets 3000 to 5000. If nothing is left, or the offset is not applied, toWrite
            // stays on the baseline, which also wipes an earlier preview.
            const auto s = std::max (session->start, clipStart);
            const auto e = std::min (session->end, clipEnd);
            if (s < e && OffsetClipGainPointsInRangeAction::applyOffsetToEnvelope (moved, s, e, *offset, clipStart,
                                                                                   clipEnd))
                toWrite = &moved;
        }

        ClipGainActions::editClipUnderTrackLock (edit, target, [toWrite] (AudioClip& lockedClip)
        {
            lockedClip.setClipGainEnvelope (*toWrite);
            return true;
        });
    }
    ClipGainActions::notifyClipsChanged (edit, session->targets);
}

void ClipGainWheelRangeOffsetDelegate::update (float offset)
{
    // A NaN or infinite offset is dropped, and the last good one stays in the session for commit.
    if (! std::isfinite (offset) || ! session)
        return;

    session->offset = offset;
    writeFromBaseline (offset);
}

void ClipGainWheelRangeOffsetDelegate::commit()
{
    if (! session)
        return;

    // The preview is taken back first so that the command starts from the original envelopes;
    // otherwise the offset would count twice.
    writeFromBaseline (std::nullopt);
    // The session is moved out and closed before the command runs, so hasActiveSession is already
    // false during it. Without any update the offset passed on is 0.
    const auto finished = std::move (*session);
    session.reset();
    command.run (finished.targets, finished.start, finished.end, finished.offset,
                 Edit::TransactionMode::NewTransaction);
}

void ClipGainWheelRangeOffsetDelegate::cancel()
{
    if (! session)
        return;

    writeFromBaseline (std::nullopt);
    session.reset();
}
