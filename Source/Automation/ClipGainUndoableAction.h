#pragma once

#include "Model/ClipGainEnvelope.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

class Edit;

/** Applies one clip-gain edit to several clips at once and takes it back.

    The first perform snapshots the envelopes of the targets, runs the edit function on
    every target and, when anything changed, snapshots them again; undo and redo then
    restore those snapshots without running the edit function again. A first perform that
    changes nothing returns false, so the undo manager drops the action and no undo step
    is left.

    Every envelope store (by the edit functions, undo and redo) holds the owning audio
    track's clip lock; the tracks are told afterwards, once each, with the lock released.

    Message thread only.
*/
class ClipGainUndoableAction : public juce::UndoableAction
{
public:
    /** The change of one clip; true when it changed that clip. */
    using EditFunction = std::function<bool (Edit&, const ClipGainTarget&)>;

    /** One clip's envelope as it was at a moment. */
    struct EnvelopeSnapshot
    {
        ClipGainTarget target;     ///< the clip
        ClipGainEnvelope envelope; ///< a copy of its envelope
    };

    /** Keeps the targets deduplicated (deduplicateTargets). */
    ClipGainUndoableAction (Edit& edit, std::vector<ClipGainTarget> targets, EditFunction editFunction);
    ~ClipGainUndoableAction() override;

    /** First call: runs the edit on every target; false when nothing changed. Later calls
        (redo): restores the envelopes as the first call left them. Notifies the targets'
        tracks whenever it returns true. */
    bool perform() override;

    /** Restores the envelopes as they were before the first perform (clips that are gone
        are skipped) and notifies the targets' tracks. */
    bool undo() override;

    //==============================================================================
    /** The targets whose clip and track ids are both set, each clip once (by
        ClipGainTarget::toKey), in order of first appearance. */
    static std::vector<ClipGainTarget> deduplicateTargets (std::vector<ClipGainTarget> targets);

    /** A copy of the envelope of every target that names a clip, in target order. */
    static std::vector<EnvelopeSnapshot> snapshotTargets (Edit& edit, const std::vector<ClipGainTarget>& targets);

    /** Gives every snapshot's clip, when it still exists, the snapshot's envelope, each
        under its track's clip lock. Does not notify. */
    static void restoreSnapshots (Edit& edit, const std::vector<EnvelopeSnapshot>& snapshots);

private:
    //==============================================================================
    Edit& edit;
    std::vector<ClipGainTarget> targets;
    EditFunction editFunction;
    std::vector<EnvelopeSnapshot> before;
    std::vector<EnvelopeSnapshot> after;
    bool performed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipGainUndoableAction)
};
