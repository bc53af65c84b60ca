#pragma once

#include "Automation/WriteConstantAutomationValueToRangeCommand.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Edit;
class SelectionManager;

/** "Write Automation To Selection": writes each shown lane's cached preview value over the
    time selection, on the selected automation-view tracks, as one undo step.

    Message thread only.
*/
class WriteAutomationToSelectionCommand
{
public:
    static constexpr int commandId = 0x2502;

    WriteAutomationToSelectionCommand (Edit& edit, SelectionManager& selection);

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const;
    /** True when some lane was written (the preview runtime state is then cleared); false
        without a time selection, without automation-view tracks, with the preview off or
        when nothing was written. False for any other id. */
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);

private:
    Edit& edit;
    SelectionManager& selection;
    WriteConstantAutomationValueToRangeCommand writeCommand;

    JUCE_DECLARE_NON_COPYABLE (WriteAutomationToSelectionCommand)
};
