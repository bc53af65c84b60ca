/*
 * Owns the application's command objects and acts as the single JUCE command target in front of
 * them. Registration asks getAllCommands for the ids and getCommandInfo for their details; an
 * invoked command then arrives in perform. Both dispatchers walk the command groups and single
 * commands until one accepts the id, so an id listed in getAllCommands needs a matching branch in
 * each of them. Mouse wheel commands come in separately through handleWheelCommand, because they
 * carry a delta. The remaining methods pass notifications and queries on to one member.
 */
#include "Editing/CommandCenter.h"

#include "Editing/ShortcutMappings.h"
#include "Model/Edit.h"
#include "Persistence/Session.h"

namespace
{
namespace commandcenter
{
// Has no handler object of its own: handleWheelCommand resolves it to either a wheel offset step
// or a view scroll.
constexpr int wheelOffsetOrScrollId = 0x2800;
// Used in three places that must agree: the id list, the info lookup and perform.
constexpr int importClipFromDraftId = 0x2700;

/** The six automation ids in registration order. */
constexpr std::array<int, 6> automationIdsInOrder {0x2501, 0x2502, 0x2503, 0x2504, 0x2505, 0x2500};
} // namespace commandcenter
} // namespace

// The callbacks arrive by value and each one is moved into the command that uses it, so the
// parameter is hollow once the members are built and must not be read in the body. Members are
// initialised in the order the class declares them, whatever the order of this list. editCommands
// receives pointers to two sibling commands, so it depends on them staying in place. The body also
// gives out `this`, to the clipboard callback and to the command manager, so the object has to
// keep its address.
CommandCenter::CommandCenter (Edit& e, Session& s, ProjectAudioService& projectAudio, CursorController& cursor,
                              SelectionManager& selection, TrackCommandManager& trackCommandManager,
                              ShellCallbacks callbacks)
    : transportCommands (e, cursor),
      editViewCommands (e, std::move (callbacks.toggleDebugWatch), std::move (callbacks.logAudioGraph)),
      timelineClipboardCommands (e, selection),
      clipEditCommands (e, selection, {}),
      cursorCommands (e, selection),
      automationCommands (e),
      automationPreviewPunchCommand (e),
      writeAutomationToSelectionCommand (e, selection),
      automationPreviewSuspendCommand (e),
      automationPreviewRetrieveCommand (e),
      automationPreviewDisableCommand (e),
      deleteAutomationPointsInSelectionCommand (e, selection),
      editCommands (e, &clipEditCommands, &deleteAutomationPointsInSelectionCommand),
      triggerAutomationAutoMatchCommand (e),
      trackSelectionCommands (e, selection),
      trackCommands (e, selection, trackCommandManager),
      waveformCommands (e),
      saveSessionCommand (s),
      exportTemplateCommand (std::move (callbacks.showExportTemplate)),
      showCreateNewTrackCallOutCommand (std::move (callbacks.showCreateNewTrack)),
      showAddVideoCallOutCommand (std::move (callbacks.showAddVideo)),
      toggleVideoWindowCommand (std::move (callbacks.toggleVideoWindow)),
      showImportClipsCallOutCommand (std::move (callbacks.toggleFileManager)),
      showRenameTracksCallOutCommand (std::move (callbacks.showRenameTracks)),
      showOfflineProcessorWindowCommand (std::move (callbacks.toggleOfflineProcessor)),
      toggleUserPreferencesWindowCommand (std::move (callbacks.toggleUserPreferences)),
      toggleProjectSettingsWindowCommand (std::move (callbacks.toggleProjectSettings)),
      toggleDeviceConfigurationWindowCommand (std::move (callbacks.toggleDeviceConfiguration)),
      showProjectManagerCommand (std::move (callbacks.showProjectManager)),
      importClipFromDraftCommand (e, projectAudio, selection, std::move (callbacks.confirmDestructiveImport),
                                  std::move (callbacks.importHost)),
      deleteSelectedTracksCommand (e, selection, std::move (callbacks.deleteTracks),
                                   std::move (callbacks.confirmDeleteTracksWithClips),
                                   std::move (callbacks.confirmDeleteFolders)),
      toggleClipGainCommand (e, selection),
      toggleAllTracksClipGainCommand (e),
      wheelOffsetController (e, selection),
      clipGainWheelDelegate (e),
      automationWheelDelegate (e)
{
    // The main component sets the real prompt afterwards.
    clipEditCommands.setRequestMoveSelectedClipsInput ({});

    // The order is the priority of the wheel offset session: clip gain before automation.
    wheelOffsetController.addDelegate (clipGainWheelDelegate);
    wheelOffsetController.addDelegate (automationWheelDelegate);

    // Cutting the time selection deletes in a transaction of its own.
    timelineClipboardCommands.setDeleteTimeSelectionContent (
        [this] { return clipEditCommands.deleteClipsInSelection (Edit::TransactionMode::NewTransaction); });

    // Default keys of the infos become mappings while registering; the table's are added after.
    commandManager.registerAllCommandsForTarget (this);
    // Makes the manager begin its search for a target at this object instead of at the component
    // that has the keyboard focus, so commands work wherever the focus is.
    commandManager.setFirstCommandTarget (this);
    // Runs after registration, when the manager already knows the commands that the mappings refer
    // to.
    ShortcutMappings::applyDefaultMappings (commandManager);
}

// The body of a destructor runs before the members are destroyed, so the manager is detached while
// the command objects it could reach still exist.
CommandCenter::~CommandCenter()
{
    // The manager must not call back into a target that is going away.
    commandManager.setFirstCommandTarget (nullptr);
}

// The one list of commands that consist of a shell callback. getAllCommands, getCommandInfo and
// perform all loop over it, so a new one is added here and in the array size, with no further
// dispatch branch. The order is also the registration order. The pointers refer to members and are
// valid as long as this object lives.
std::array<ShellCallbackCommand*, 11> CommandCenter::shellCommandsInOrder()
{
    return {&exportTemplateCommand,
            &showCreateNewTrackCallOutCommand,
            &showAddVideoCallOutCommand,
            &toggleVideoWindowCommand,
            &showImportClipsCallOutCommand,
            &showRenameTracksCallOutCommand,
            &showOfflineProcessorWindowCommand,
            &toggleUserPreferencesWindowCommand,
            &toggleProjectSettingsWindowCommand,
            &toggleDeviceConfigurationWindowCommand,
            &showProjectManagerCommand};
}

// Null ends the chain: a command that this object does not list is not passed on to another target
// from here.
juce::ApplicationCommandTarget* CommandCenter::getNextCommandTarget() { return nullptr; }

// JUCE calls this from the constructor through registerAllCommandsForTarget and then requests the
// info of each id added. The order here is the order of registration and does not influence which
// handler gets a command.
void CommandCenter::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    transportCommands.getAllCommands (commands);
    editViewCommands.getAllCommands (commands);
    timelineClipboardCommands.getAllCommands (commands);
    commands.add (EditCommands::commandId);
    clipEditCommands.getAllCommands (commands);
    cursorCommands.getAllCommands (commands);
    // These automation commands are separate objects without a common group, so their ids come
    // from the table. deleteAutomationPointsInSelectionCommand is not among them; it is reached
    // through the pointer that editCommands holds.
    for (const auto id : commandcenter::automationIdsInOrder)
        commands.add (id);
    trackSelectionCommands.getAllCommands (commands);
    trackCommands.getAllCommands (commands);
    waveformCommands.getAllCommands (commands);
    commands.add (SaveSessionCommand::commandId);
    for (auto* command : shellCommandsInOrder())
        commands.add (command->getCommandId());
    commands.add (commandcenter::importClipFromDraftId);
    commands.add (DeleteSelectedTracksCommand::commandId);
    commands.add (ToggleClipGainCommand::commandId);
    commands.add (ToggleAllTracksClipGainCommand::commandId);
}

// The first handler that accepts the id fills in the result, and returning its void call ends the
// search at once. An id that nobody accepts leaves the result as the caller passed it.
void CommandCenter::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result)
{
    if (transportCommands.handlesCommand (commandId))
        return transportCommands.getCommandInfo (commandId, result);
    if (editViewCommands.handlesCommand (commandId))
        return editViewCommands.getCommandInfo (commandId, result);
    if (timelineClipboardCommands.handlesCommand (commandId))
        return timelineClipboardCommands.getCommandInfo (commandId, result);
    if (commandId == EditCommands::commandId)
        return editCommands.getCommandInfo (commandId, result);
    if (clipEditCommands.handlesCommand (commandId))
        return clipEditCommands.getCommandInfo (commandId, result);
    if (cursorCommands.handlesCommand (commandId))
        return cursorCommands.getCommandInfo (commandId, result);

    // Single commands have ids known at compile time, so a switch can pick them, and two equal ids
    // among its cases would not compile. An id that is not here continues with the groups below.
    switch (commandId)
    {
        case AutomationPreviewPunchCommand::commandId: return automationPreviewPunchCommand.getCommandInfo (commandId, result);
        case WriteAutomationToSelectionCommand::commandId:
            return writeAutomationToSelectionCommand.getCommandInfo (commandId, result);
        case AutomationPreviewSuspendCommand::commandId:
            return automationPreviewSuspendCommand.getCommandInfo (commandId, result);
        case AutomationPreviewRetrieveCommand::commandId:
            return automationPreviewRetrieveCommand.getCommandInfo (commandId, result);
        case AutomationPreviewDisableCommand::commandId:
            return automationPreviewDisableCommand.getCommandInfo (commandId, result);
        case TriggerAutomationAutoMatchCommand::commandId:
            return triggerAutomationAutoMatchCommand.getCommandInfo (commandId, result);
        default: break;
    }

    if (trackSelectionCommands.handlesCommand (commandId))
        return trackSelectionCommands.getCommandInfo (commandId, result);
    if (trackCommands.handlesCommand (commandId))
        return trackCommands.getCommandInfo (commandId, result);
    if (waveformCommands.handlesCommand (commandId))
        return waveformCommands.getCommandInfo (commandId, result);

    switch (commandId)
    {
        case DeleteSelectedTracksCommand::commandId:
            return deleteSelectedTracksCommand.getCommandInfo (commandId, result);
        case SaveSessionCommand::commandId: return saveSessionCommand.getCommandInfo (commandId, result);
        case commandcenter::importClipFromDraftId:
            return importClipFromDraftCommand.getCommandInfo (commandId, result);
        case ToggleClipGainCommand::commandId: return toggleClipGainCommand.getCommandInfo (commandId, result);
        case ToggleAllTracksClipGainCommand::commandId:
            return toggleAllTracksClipGainCommand.getCommandInfo (commandId, result);
        default: break;
    }

    // The ids of shell commands are asked from the objects at run time and cannot be case labels,
    // hence the loop over the short list.
    for (auto* command : shellCommandsInOrder())
        if (command->getCommandId() == commandId)
            return command->getCommandInfo (commandId, result);
}

// Mirrors the search in getCommandInfo and returns what the chosen handler returns, so false can
// also mean that a handler was found but declined.
bool CommandCenter::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    const auto id = info.commandID;

    // Tested ahead of the groups, whereas getCommandInfo tests it after the clipboard group. The
    // outcome is the same as long as no group claims this id too.
    if (id == EditCommands::commandId)
        return editCommands.perform (info);

    if (transportCommands.handlesCommand (id))
        return transportCommands.perform (info);
    if (editViewCommands.handlesCommand (id))
        return editViewCommands.perform (info);
    if (timelineClipboardCommands.handlesCommand (id))
        return timelineClipboardCommands.perform (info);
    if (clipEditCommands.handlesCommand (id))
        return clipEditCommands.perform (info);
    if (cursorCommands.handlesCommand (id))
        return cursorCommands.perform (info);

    // Must cover the same ids as the first switch in getCommandInfo; one present only there would
    // be registered and shown but end in false here.
    switch (id)
    {
        case TriggerAutomationAutoMatchCommand::commandId: return triggerAutomationAutoMatchCommand.perform (info);
        case AutomationPreviewPunchCommand::commandId: return automationPreviewPunchCommand.perform (info);
        case WriteAutomationToSelectionCommand::commandId: return writeAutomationToSelectionCommand.perform (info);
        case AutomationPreviewSuspendCommand::commandId: return automationPreviewSuspendCommand.perform (info);
        case AutomationPreviewRetrieveCommand::commandId: return automationPreviewRetrieveCommand.perform (info);
        case AutomationPreviewDisableCommand::commandId: return automationPreviewDisableCommand.perform (info);
        default: break;
    }

    if (trackSelectionCommands.handlesCommand (id))
        return trackSelectionCommands.perform (info);
    if (trackCommands.handlesCommand (id))
        return trackCommands.perform (info);
    if (waveformCommands.handlesCommand (id))
        return waveformCommands.perform (info);

    switch (id)
    {
        case DeleteSelectedTracksCommand::commandId: return deleteSelectedTracksCommand.perform (info);
        case SaveSessionCommand::commandId: return saveSessionCommand.perform (info);
        case commandcenter::importClipFromDraftId: return importClipFromDraftCommand.perform (info);
        case ToggleClipGainCommand::commandId: return toggleClipGainCommand.perform (info);
        case ToggleAllTracksClipGainCommand::commandId: return toggleAllTracksClipGainCommand.perform (info);
        default: break;
    }

    for (auto* command : shellCommandsInOrder())
        if (command->getCommandId() == id)
            return command->perform (info);

    // Reached when no group, single command or shell command has the id.
    return false;
}

// Returns true when the wheel movement was used. Ids other than the combined one bypass the offset
// controller and go straight to the edit view commands.
bool CommandCenter::handleWheelCommand (int commandId, float delta)
{
    if (commandId == commandcenter::wheelOffsetOrScrollId)
    {
        // The offset controller has the first claim. With a delta of 0.5 it either takes the step
        // and the view stays put, or declines, and the same 0.5 reaches the edit view commands as
        // a scroll.
        if (wheelOffsetController.handleWheelDelta (delta))
            return true;
        // Rewrites the local copy of the id, so the shared call below handles the fallback without
        // a branch of its own.
        commandId = EditViewCommands::scrollViewId;
    }

    return editViewCommands.handleWheelCommand (commandId, delta);
}

// Replaces the empty prompt that the constructor installed; whichever callback was set last is in
// use.
void CommandCenter::setRequestMoveSelectedClipsInput (ClipEditCommands::RequestMoveInput callback)
{
    clipEditCommands.setRequestMoveSelectedClipsInput (std::move (callback));
}

void CommandCenter::playbackStopped() { automationCommands.playbackStopped(); }

// A key press ends the running wheel offset session by committing it, so the offset is settled
// before later edits. A mouse press does the same through notifyWheelSessionMouseDown.
void CommandCenter::notifyWheelSessionKeyboardEvent() { wheelOffsetController.commitActiveSession(); }

void CommandCenter::notifyWheelSessionMouseDown() { wheelOffsetController.commitActiveSession(); }

// Read from the save command itself, so no second copy here can fall out of step with it.
juce::String CommandCenter::getLastSaveDiagnostic() const { return saveSessionCommand.getLastDiagnostic(); }

juce::String CommandCenter::getLastUndoRefusal() const { return editViewCommands.getLastUndoRefusal(); }
