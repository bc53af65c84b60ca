#pragma once

// A real edit with a few automatable track parameters, for the undoable automation actions
// and the commands that record them.

#include "Automation/AutomationManager.h"
#include "AutomationManagerTestSupport.h"

#include "Model/Edit.h"

#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>

namespace automation_test
{
/** Track "t1" with a unit lane, a volume lane (dB) and a stepped mute lane; track "t2" with
    a unit lane. Every lane starts with its single default point. */
class EditFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        edit.registerTrackParameter ("t1", unitDefinition ("unit"));
        edit.registerTrackParameter ("t2", unitDefinition ("unit"));
        edit.registerTrackParameter ("t1", volumeDefinition());
        edit.registerTrackParameter ("t1", muteDefinition());
    }

    AutomationManager& manager() { return edit.getAutomationManager(); }
    juce::UndoManager& undoManager() { return edit.getUndoManager(); }

    Points committed (const ParameterId& id) { return manager().getCommittedPoints (id); }

    /** Replaces the lane's points without undo. */
    void setPoints (const ParameterId& id, const Points& points) { manager().restoreCommittedPoints (id, points); }

    /** Hands the action to the undo manager, as the commands do; true when recorded. */
    bool record (juce::UndoableAction* action) { return undoManager().perform (action); }

    Edit edit;
    const ParameterId unitId = ParameterId::fromTrackId ("t1", "unit");
    const ParameterId otherUnitId = ParameterId::fromTrackId ("t2", "unit");
    const ParameterId volumeId = ParameterId::fromTrackId ("t1", NativeParameterKeys::volume);
    const ParameterId muteId = ParameterId::fromTrackId ("t1", NativeParameterKeys::mute);
    /** A valid id that names no lane and no definition. */
    const ParameterId unknownId = ParameterId::fromTrackId ("t9", "unit");
};
} // namespace automation_test
