#pragma once

#include "Automation/Automation.h"
#include "Automation/ParameterId.h"

#include <juce_core/juce_core.h>

#include <vector>

class Edit;

/** Commits what automation passes wrote, undoably.

    Message thread only.
*/
class AutomationCommands
{
public:
    explicit AutomationCommands (Edit& edit);

    /** Commits one pass to the lane as an undoable action inside the transaction that is
        open (none is opened here). Returns whether a step was recorded; false for an
        invalid id or no points. */
    bool addAutomationSegment (const ParameterId& id, const std::vector<Automation::Point>& points);

    /** Called once when the transport went from playing to stopped: commits every pass of
        the automation manager's stop payload in one transaction "Commit Automation
        Preview", one action per pass, so that a single undo takes the whole pass back.
        Returns whether any pass was recorded; opens nothing when there is nothing to
        commit. */
    bool playbackStopped();

private:
    Edit& edit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationCommands)
};
