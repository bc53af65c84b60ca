#pragma once

#include "Automation/Automation.h"
#include "Automation/ParameterId.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

class Edit;

/** The committed points of one lane at one moment, as the automation manager returned
    them (empty when the lane did not exist). */
struct AutomationLaneSnapshot
{
    ParameterId id;
    std::vector<Automation::Point> points;
};

/** The base of every undoable edit of committed automation points. It owns the undo
    mechanics: the first perform snapshots the committed points of every lane it touches,
    runs the per-lane edit and snapshots them again; undo and redo restore those snapshots
    through the automation manager. The edit runs only once, so a redo reproduces exactly
    the points of the first perform. A first perform that changes no lane returns false, so
    the undo manager discards the action and no undo step is left behind.

    Derived actions supply only their constructor and per-lane edit.

    Message thread only: every writer of committed points runs there, which is what makes
    an edit's read-modify-write of a lane (two separate manager calls) safe.
*/
class AutomationUndoableAction : public juce::UndoableAction
{
public:
    /** The change to one lane; returns true when it changed that lane. */
    using EditFunction = std::function<bool (const ParameterId&)>;

    /** Keeps the deduplicated ids and the edit; no snapshot is taken yet. */
    AutomationUndoableAction (Edit& edit, const std::vector<ParameterId>& ids, EditFunction editFunction);
    ~AutomationUndoableAction() override;

    /** First call: runs the edit on every lane and returns whether any lane changed.
        Later calls (redo): restore the points the first call left and return true.
        False without an edit or without a valid lane id. */
    bool perform() override;

    /** Restores the points every lane had before the first perform. A lane that no longer
        exists is left alone. */
    bool undo() override;

    //==============================================================================
    /** The valid ids in first-occurrence order, an id dropped when an earlier one has the
        same text form. */
    static std::vector<ParameterId> deduplicateParameterIds (const std::vector<ParameterId>& ids);

    /** One snapshot of the committed points per id, in order. */
    static std::vector<AutomationLaneSnapshot> snapshotLanes (const Edit& edit, const std::vector<ParameterId>& ids);

protected:
    /** Both ids are valid and name the same lane: how a single-lane action recognises the
        lane it was made for. */
    static bool isSameLane (const ParameterId& actionId, const ParameterId& laneId);

private:
    //==============================================================================
    void restore (const std::vector<AutomationLaneSnapshot>& snapshots);

    Edit& edit;
    std::vector<ParameterId> ids;
    EditFunction editFunction;
    std::vector<AutomationLaneSnapshot> before;
    std::vector<AutomationLaneSnapshot> after;
    bool performed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationUndoableAction)
};
