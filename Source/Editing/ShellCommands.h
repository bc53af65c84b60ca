#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Session;

/** "Save Session": saves the session into its project folder. A failed save keeps the
    session's diagnostic, which getLastDiagnostic hands to the shell to show.

    Message thread only.
*/
class SaveSessionCommand
{
public:
    static constexpr int commandId = 0x2400;

    explicit SaveSessionCommand (Session& session);

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const;
    /** Runs Session::save and reports that it ran (true), whether the save succeeded or
        not: the outcome is getLastDiagnostic. False for any other id. */
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);
    /** Why the last save failed; empty after a successful one. */
    juce::String getLastDiagnostic() const;

private:
    Session& session;

    JUCE_DECLARE_NON_COPYABLE (SaveSessionCommand)
};

/** A command that only calls a shell callback (showing a call-out or a window). An empty
    callback does nothing; perform is true for its id in any case.

    Message thread only.
*/
class ShellCallbackCommand
{
public:
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);
    int getCommandId() const noexcept { return commandId; }

protected:
    ShellCallbackCommand (int commandId, std::function<void()> callback);

private:
    int commandId;
    std::function<void()> callback;
};

/** The named shell commands, one id each. */
template <int id>
class ShellCallbackCommandFor : public ShellCallbackCommand
{
public:
    static constexpr int commandId = id;
    explicit ShellCallbackCommandFor (std::function<void()> onInvoke) : ShellCallbackCommand (id, std::move (onInvoke)) {}
};

using ExportTemplateCommand = ShellCallbackCommandFor<0x2401>;
using ShowCreateNewTrackCallOutCommand = ShellCallbackCommandFor<0x2600>;
using ShowRenameTracksCallOutCommand = ShellCallbackCommandFor<0x2601>;
using ShowImportClipsCallOutCommand = ShellCallbackCommandFor<0x2602>;
using ShowAddVideoCallOutCommand = ShellCallbackCommandFor<0x2603>;
using ToggleVideoWindowCommand = ShellCallbackCommandFor<0x2604>;
using ShowOfflineProcessorWindowCommand = ShellCallbackCommandFor<0x2605>;
using ToggleUserPreferencesWindowCommand = ShellCallbackCommandFor<0x2606>;
using ToggleProjectSettingsWindowCommand = ShellCallbackCommandFor<0x2607>;
using ToggleDeviceConfigurationWindowCommand = ShellCallbackCommandFor<0x2608>;
using ShowProjectManagerCommand = ShellCallbackCommandFor<0x2609>;
