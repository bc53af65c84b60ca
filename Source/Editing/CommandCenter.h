#pragma once

#include "Editing/AutomationPreviewCommands.h"
#include "Editing/ClipEditCommands.h"
#include "Editing/ClipGainVisibilityCommands.h"
#include "Editing/ClipGainWheelRangeOffsetDelegate.h"
#include "Editing/AutomationWheelRangeOffsetDelegate.h"
#include "Editing/CursorCommands.h"
#include "Editing/DeleteAutomationPointsInSelectionCommand.h"
#include "Editing/DeleteSelectedTracksCommand.h"
#include "Editing/EditCommands.h"
#include "Editing/EditViewCommands.h"
#include "Editing/ImportClipFromDraftCommand.h"
#include "Editing/ShellCommands.h"
#include "Editing/TimeSelectionValueOffsetWheelController.h"
#include "Editing/TimelineClipboardCommands.h"
#include "Editing/TrackCommands.h"
#include "Editing/TrackSelectionCommands.h"
#include "Editing/TransportCommands.h"
#include "Editing/WaveformCommands.h"
#include "Editing/WheelCommandManager.h"
#include "Editing/WriteAutomationToSelectionCommand.h"
#include "Automation/AutomationCommands.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class CursorController;
class Edit;
class ProjectAudioService;
class SelectionManager;
class Session;
class TrackCommandManager;

/** The main window's one command target: owns the command manager, every command set and
    single command, registers the 77 commands, installs the default keys, and turns an
    invocation (key, menu item, button, wheel step) into a call on the owner of its id.

    Message thread only. Construct it after the session, the selection manager, the edit
    cursor and the track command manager; all of them must outlive it.
*/
class CommandCenter : public juce::ApplicationCommandTarget, public WheelCommandManager::Target
{
public:
    /** What the shell does for commands the editing layer cannot do itself. Every callback
        may be empty: its command then does nothing and still reports success. */
    struct ShellCallbacks
    {
        std::function<void()> toggleDebugWatch;        ///< 0x2203
        std::function<void()> logAudioGraph;           ///< 0x2220
        std::function<void()> showCreateNewTrack;      ///< 0x2600
        std::function<void()> showAddVideo;            ///< 0x2603
        std::function<void()> toggleVideoWindow;       ///< 0x2604
        std::function<void()> toggleFileManager;       ///< 0x2602
        std::function<void()> showRenameTracks;        ///< 0x2601
        std::function<void()> toggleOfflineProcessor;  ///< 0x2605
        std::function<void()> toggleUserPreferences;   ///< 0x2606
        std::function<void()> toggleProjectSettings;   ///< 0x2607
        std::function<void()> toggleDeviceConfiguration; ///< 0x2608
        std::function<void()> showProjectManager;      ///< 0x2609
        std::function<void()> showExportTemplate;      ///< 0x2401
        ImportClipFromDraftCommand::ConfirmationCallback confirmDestructiveImport; ///< 0x2700
        ImportClipFromDraftCommand::Host importHost;                               ///< 0x2700
        DeleteSelectedTracksCommand::DeleteCallback deleteTracks;                  ///< 0x2308
        DeleteSelectedTracksCommand::ClipConfirmation confirmDeleteTracksWithClips; ///< 0x2308
        DeleteSelectedTracksCommand::FolderConfirmation confirmDeleteFolders;      ///< 0x2308
    };

    CommandCenter (Edit& edit, Session& session, ProjectAudioService& projectAudio, CursorController& cursor,
                   SelectionManager& selection, TrackCommandManager& trackCommandManager, ShellCallbacks callbacks);
    ~CommandCenter() override;

    //==============================================================================
    /** Null: the command center ends the target chain. */
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    /** Every registered id, in registration order (the wheel-only 0x2800 is not one). */
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    /** Fills the info of a registered id; other ids are left untouched. */
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) override;
    /** Runs the owner of the id; false for an id nobody owns. */
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info) override;
    /** 0x2800 offers the step to the wheel offset session, else scrolls the view; true only
        when consumed (0x2100 and 0x2101 are left to the command manager). */
    bool handleWheelCommand (int commandId, float delta) override;

    //==============================================================================
    juce::ApplicationCommandManager& getCommandManager() noexcept { return commandManager; }
    /** The key mapping set the main window hands its key presses to. */
    juce::KeyPressMappingSet* getKeyMappings() const noexcept { return commandManager.getKeyMappings(); }

    /** The prompt behind "Move Selected Clips Right/Left" (passed on unchanged). */
    void setRequestMoveSelectedClipsInput (ClipEditCommands::RequestMoveInput callback);
    /** The transport went from playing to stopped: commits the gathered automation preview. */
    void playbackStopped();
    /** A key press or change of key state in the main window: commits a running wheel session. */
    void notifyWheelSessionKeyboardEvent();
    /** A mouse press in the main window: commits a running wheel session. */
    void notifyWheelSessionMouseDown();

    /** Why the last "Save Session" failed, for the shell to show; empty after a success. */
    juce::String getLastSaveDiagnostic() const;
    /** Why the last "Undo" or "Redo" was refused, for the shell to show; empty otherwise. */
    juce::String getLastUndoRefusal() const;

private:
    //==============================================================================
    // Declaration order is construction order.
    juce::ApplicationCommandManager commandManager;
    TransportCommands transportCommands;
    EditViewCommands editViewCommands;
    TimelineClipboardCommands timelineClipboardCommands;
    ClipEditCommands clipEditCommands;
    CursorCommands cursorCommands;
    AutomationCommands automationCommands;
    AutomationPreviewPunchCommand automationPreviewPunchCommand;
    WriteAutomationToSelectionCommand writeAutomationToSelectionCommand;
    AutomationPreviewSuspendCommand automationPreviewSuspendCommand;
    AutomationPreviewRetrieveCommand automationPreviewRetrieveCommand;
    AutomationPreviewDisableCommand automationPreviewDisableCommand;
    DeleteAutomationPointsInSelectionCommand deleteAutomationPointsInSelectionCommand;
    EditCommands editCommands;
    TriggerAutomationAutoMatchCommand triggerAutomationAutoMatchCommand;
    TrackSelectionCommands trackSelectionCommands;
    TrackCommands trackCommands;
    WaveformCommands waveformCommands;
    SaveSessionCommand saveSessionCommand;
    ExportTemplateCommand exportTemplateCommand;
    ShowCreateNewTrackCallOutCommand showCreateNewTrackCallOutCommand;
    ShowAddVideoCallOutCommand showAddVideoCallOutCommand;
    ToggleVideoWindowCommand toggleVideoWindowCommand;
    ShowImportClipsCallOutCommand showImportClipsCallOutCommand;
    ShowRenameTracksCallOutCommand showRenameTracksCallOutCommand;
    ShowOfflineProcessorWindowCommand showOfflineProcessorWindowCommand;
    ToggleUserPreferencesWindowCommand toggleUserPreferencesWindowCommand;
    ToggleProjectSettingsWindowCommand toggleProjectSettingsWindowCommand;
    ToggleDeviceConfigurationWindowCommand toggleDeviceConfigurationWindowCommand;
    ShowProjectManagerCommand showProjectManagerCommand;
    ImportClipFromDraftCommand importClipFromDraftCommand;
    DeleteSelectedTracksCommand deleteSelectedTracksCommand;
    ToggleClipGainCommand toggleClipGainCommand;
    ToggleAllTracksClipGainCommand toggleAllTracksClipGainCommand;
    TimeSelectionValueOffsetWheelController wheelOffsetController;
    ClipGainWheelRangeOffsetDelegate clipGainWheelDelegate;
    AutomationWheelRangeOffsetDelegate automationWheelDelegate;

    //==============================================================================
    /** The shell commands in registration order. */
    std::array<ShellCallbackCommand*, 11> shellCommandsInOrder();

    JUCE_DECLARE_NON_COPYABLE (CommandCenter)
};
