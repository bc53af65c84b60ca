/*
 * Runs an edit function over a set of clips and makes the result undoable by keeping whole
 * envelopes from before and after. The first perform fills both snapshot lists and sets the
 * performed flag; from then on undo writes back the first list and perform the second. Tracks are
 * notified after all the stores of a pass, never between two clips.
 */
#include "Automation/ClipGainUndoableAction.h"

#include "Automation/ClipGainActions.h"
#include "Model/AudioClip.h"
#include "Model/Edit.h"

#include <unordered_set>
#include <utility>

ClipGainUndoableAction::ClipGainUndoableAction (Edit& e, std::vector<ClipGainTarget> t, EditFunction f)
    : edit (e), targets (deduplicateTargets (std::move (t))), editFunction (std::move (f))
{
}

ClipGainUndoableAction::~ClipGainUndoableAction() = default;

//==============================================================================
bool ClipGainUndoableAction::perform()
{
    if (! editFunction || targets.empty())
        return false;

    // Redo stores the saved result instead of calling the edit function again, so a delta such as
    // +0.1 cannot be computed from a different starting curve.
    if (performed)
    {
        restoreSnapshots (edit, after);
        ClipGainActions::notifyClipsChanged (edit, targets);
        return true;
    }

    // Must come before the loop, because the edit function overwrites the envelopes that undo
    // needs.
    before = snapshotTargets (edit, targets);

    // Every target is edited, whatever the earlier ones returned.
    bool changed = false;
    // The call stands left of || on purpose: with the operands swapped, the first clip that
    // changed would short-circuit the rest.
    for (const auto& target : targets)
        changed = editFunction (edit, target) || changed;

    // The performed flag stays false here, so another perform would start afresh with new
    // snapshots.
    if (! changed)
    {
        before.clear();
        after.clear();
        return false;
    }

    after = snapshotTargets (edit, targets);
    performed = true;
    ClipGainActions::notifyClipsChanged (edit, targets);
    return true;
}

bool ClipGainUndoableAction::undo()
{
    restoreSnapshots (edit, before);
    ClipGainActions::notifyClipsChanged (edit, targets);
    return true;
}

//==============================================================================
std::vector<ClipGainTarget> ClipGainUndoableAction::deduplicateTargets (std::vector<ClipGainTarget> targets)
{
    std::vector<ClipGainTarget> kept;
    kept.reserve (targets.size());
    std::unordered_set<juce::String> seen;

    // The key is inserted only for targets with both ids set, and a failed insert marks a
    // duplicate: A, B, A keeps A, B. The target is moved only after its key has been taken.
    for (auto& target : targets)
        if (target.clipId.isNotEmpty() && target.trackId.isNotEmpty() && seen.insert (target.toKey()).second)
            kept.push_back (std::move (target));

    return kept;
}

std::vector<ClipGainUndoableAction::EnvelopeSnapshot>
ClipGainUndoableAction::snapshotTargets (Edit& edit, const std::vector<ClipGainTarget>& targets)
{
    // Targets without a clip are left out, so the list can be shorter than the targets; each
    // snapshot carries its own target and must not be matched by index.
    std::vector<EnvelopeSnapshot> snapshots;
    snapshots.reserve (targets.size());

    // Reading needs no lock: only the message thread writes envelopes.
    for (const auto& target : targets)
        if (const auto* clip = ClipGainActions::findClipByTarget (edit, target))
            snapshots.push_back ({target, clip->getClipGainEnvelope()});

    return snapshots;
}

void ClipGainUndoableAction::restoreSnapshots (Edit& edit, const std::vector<EnvelopeSnapshot>& snapshots)
{
    for (const auto& snapshot : snapshots)
        ClipGainActions::editClipUnderTrackLock (edit, snapshot.target,
                                                 [&snapshot] (AudioClip& clip)
                                                 {
                                                     clip.setClipGainEnvelope (snapshot.envelope);
                                                     return true;
                                                 });
}
