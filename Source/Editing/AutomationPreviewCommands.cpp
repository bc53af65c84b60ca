/*
 * Maps five command ids to operations of the edit's automation manager. The objects hold nothing
 * but a reference to the edit, which must outlive them, and fetch the manager anew on each call. A
 * true from perform means that the id was served, not that anything changed, since no result of
 * the manager is looked at.
 */
#include "Editing/AutomationPreviewCommands.h"

#include "Automation/AutomationManager.h"
#include "Model/Edit.h"

namespace
{
namespace previewcommands
{
// The five commands share one category, so JUCE's command lists group them together. Flags of 0
// mean neither disabled nor ticked: the commands are offered whatever the preview state is.
void setInfo (juce::ApplicationCommandInfo& result, const char* name, const char* description)
{
    result.setInfo (name, description, "Automation", 0);
}
} // namespace previewcommands
} // namespace

void TriggerAutomationAutoMatchCommand::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const
{
    if (id == commandId)
        previewcommands::setInfo (result, "Trigger Automation AutoMatch", "Run latch auto-match on active preview lanes");
}

bool TriggerAutomationAutoMatchCommand::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    // Only the id is read from the invocation, so a key press and a menu choice act alike.
    if (info.commandID != commandId)
        return false;
    edit.getAutomationManager().triggerLatchAutoMatchForActivePreviewLanes();
    return true;
}

void AutomationPreviewPunchCommand::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const
{
    if (id == commandId)
        previewcommands::setInfo (result, "Automation Preview Punch", "Run automation preview punch");
}

bool AutomationPreviewPunchCommand::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    if (info.commandID != commandId)
        return false;
    edit.getAutomationManager().previewPunch();
    return true;
}

void AutomationPreviewSuspendCommand::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const
{
    if (id == commandId)
        previewcommands::setInfo (result, "Automation Preview Suspend", "Run automation preview suspend");
}

bool AutomationPreviewSuspendCommand::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    if (info.commandID != commandId)
        return false;
    edit.getAutomationManager().previewSuspend();
    return true;
}

void AutomationPreviewRetrieveCommand::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const
{
    if (id == commandId)
        previewcommands::setInfo (result, "Automation Preview Retrieve", "Run automation preview retrieve");
}

bool AutomationPreviewRetrieveCommand::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    if (info.commandID != commandId)
        return false;
    edit.getAutomationManager().previewRetrieve();
    return true;
}

void AutomationPreviewDisableCommand::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const
{
    if (id == commandId)
        previewcommands::setInfo (result, "Automation Preview Disable", "Disable automation preview and clear preview cache");
}

bool AutomationPreviewDisableCommand::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    if (info.commandID != commandId)
        return false;
    // Unlike the other four, this command also writes the edit state itself. The preview data goes
    // first, so that whatever reacts to the flags below no longer finds it.
    edit.getAutomationManager().clearAutomationLaneAndStatePreview();
    auto& state = edit.getEditState();
    // Both flags are set outright, not toggled, so a second run leaves them the same.
    state.setIsAutomationPreviewEnabled (false);
    state.setIsAutomationSuspendEnabled (true);
    return true;
}
