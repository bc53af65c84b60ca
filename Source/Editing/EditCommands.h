#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ClipEditCommands;
class DeleteAutomationPointsInSelectionCommand;
class Edit;

/** "Delete Selection": deletes the automation points and the clips inside the time
    selection as one undo step.

    Message thread only.
*/
class EditCommands
{
public:
    static constexpr int commandId = 0x2206;

    /** Both pointers are the command center's members and outlive this object. */
    EditCommands (Edit& edit, ClipEditCommands* clipEdit, DeleteAutomationPointsInSelectionCommand* deleteAutomation);

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const;
    /** Opens "Delete Selection", deletes points then clips inside it; true when either
        changed something. False for any other id. */
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);

private:
    Edit& edit;
    ClipEditCommands* clipEdit;
    DeleteAutomationPointsInSelectionCommand* deleteAutomation;

    JUCE_DECLARE_NON_COPYABLE (EditCommands)
};
