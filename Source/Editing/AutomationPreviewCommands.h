#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Edit;

// The automation preview commands of the header bar's automation panel: each calls one
// operation of the edit's automation manager and opens no undo transaction. Each object
// serves one id: getCommandInfo fills its info (other ids untouched), perform returns
// false for any other id. Message thread only.

/** "Trigger Automation AutoMatch": latch auto-match on the active preview lanes. */
class TriggerAutomationAutoMatchCommand
{
public:
    static constexpr int commandId = 0x2500;
    explicit TriggerAutomationAutoMatchCommand (Edit& e) : edit (e) {}
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);

private:
    Edit& edit;
};

/** "Automation Preview Punch": turns the cached preview values into passes. */
class AutomationPreviewPunchCommand
{
public:
    static constexpr int commandId = 0x2501;
    explicit AutomationPreviewPunchCommand (Edit& e) : edit (e) {}
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);

private:
    Edit& edit;
};

/** "Automation Preview Suspend": the preview flag off, the cached values kept. */
class AutomationPreviewSuspendCommand
{
public:
    static constexpr int commandId = 0x2503;
    explicit AutomationPreviewSuspendCommand (Edit& e) : edit (e) {}
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);

private:
    Edit& edit;
};

/** "Automation Preview Retrieve": the preview flag on again. */
class AutomationPreviewRetrieveCommand
{
public:
    static constexpr int commandId = 0x2504;
    explicit AutomationPreviewRetrieveCommand (Edit& e) : edit (e) {}
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);

private:
    Edit& edit;
};

/** "Automation Preview Disable": clears the preview lanes and state, switches preview
    off and suspend on (both without undo). */
class AutomationPreviewDisableCommand
{
public:
    static constexpr int commandId = 0x2505;
    explicit AutomationPreviewDisableCommand (Edit& e) : edit (e) {}
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);

private:
    Edit& edit;
};
