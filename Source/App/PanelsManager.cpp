/*
 * Collects what a call-out or tool window needs from the selection, the edit and the settings,
 * then passes it to the call-out host or the tool-window manager, which do the showing. Nothing is
 * cached between calls: selected ids, track names, folder paths and the device manager are read
 * afresh each time. The edit, the settings and both managers are held by reference, so they must
 * outlive this object.
 */
#include "App/PanelsManager.h"

#include "App/ModalPanelsManager.h"
#include "App/WindowPanelsManager.h"
#include "Editing/SelectionManager.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/Track.h"
#include "Model/TrackHierarchyController.h"

PanelsManager::PanelsManager (Edit& editToUse, UserPreferences& preferencesToUse, DeviceSettings& deviceSettingsToUse,
                              SelectionManager& selectionToUse, ModalPanelsManager& modalPanelsToUse,
                              WindowPanelsManager& windowPanelsToUse, std::function<juce::AudioDeviceManager*()> getter,
                              std::function<bool (const juce::KeyPress&)> forwardKeyToUse)
    : edit (editToUse), preferences (preferencesToUse), deviceSettings (deviceSettingsToUse),
      selection (selectionToUse), modalPanels (modalPanelsToUse), windowPanels (windowPanelsToUse),
      deviceManagerGetter (std::move (getter)), forwardKey (std::move (forwardKeyToUse))
{
}

// Gives a pointer this class does not own, null when there is no getter or the getter has none to
// give. Callers here pass it straight on and do not keep it, so a device manager that goes away
// leaves no stale pointer in this object.
juce::AudioDeviceManager* PanelsManager::currentDeviceManager() const
{
    return deviceManagerGetter ? deviceManagerGetter() : nullptr;
}

// Only the first selected id counts: with A in folder F and B in folder G selected in that order,
// the result names F. A first track that is outside any folder gives hasSelection true and no
// folder.
CreateNewTrackCallOut::SelectedFolderContext PanelsManager::makeSelectedFolderContext() const
{
    CreateNewTrackCallOut::SelectedFolderContext context;
    const auto ids = selection.getSelectedTrackIds();
    if (ids.empty())
        return context;
    // Set before the lookup, so a first id that names no track still reports a selection, just
    // without a folder.
    context.hasSelection = true;

    const auto track = ids.front().isEmpty() ? nullptr : TrackLookup::findTrackById (edit, ids.front());
    if (track == nullptr)
        return context;
    if (track->getType() == TrackType::Folder || track->getType() == TrackType::GroupFolder)
    {
        context.folderTrackId = track->getId();
        context.folderName = track->getName();
        return context;
    }
    if (const auto parentId = edit.getTrackHierarchyController().getParentFolderTrackId (track->getId()))
    {
        // The parent's id is kept even when no track is found for it; only the name then stays
        // empty.
        context.folderTrackId = *parentId;
        if (const auto folder = parentId->isEmpty() ? nullptr : TrackLookup::findTrackById (edit, *parentId))
            context.folderName = folder->getName();
    }
    return context;
}

std::vector<RenameTracksCallOut::RowEntry> PanelsManager::makeRenameRows() const
{
    std::vector<RenameTracksCallOut::RowEntry> rows;
    for (const auto& id : selection.getSelectedTrackIds())
    {
        const auto track = id.isEmpty() ? nullptr : TrackLookup::findTrackById (edit, id);
        if (track == nullptr)
            continue;
        // Depth 0 and an empty path are the values that remain when the edit state has no
        // hierarchy entry for the track.
        RenameTracksCallOut::RowEntry row {track->getId(), track->getName(), track->getType(), 0, {}};
        if (const auto* info = edit.getEditState().getTrackHierarchyTrackInfo (track->getId()))
        {
            row.depth = info->depth;
            for (const auto& entry : info->folderPath)
            {
                const auto folder =
                    entry.trackId.isEmpty() ? nullptr : TrackLookup::findTrackById (edit, entry.trackId);
                if (folder == nullptr || folder->getName().isEmpty())
                    continue;
                // The separator goes in only once the path has text, so skipped folders leave no
                // stray one: "Drums", an unnamed folder and "Kit" give "Drums / Kit".
                if (row.folderPath.isNotEmpty())
                    row.folderPath << " / ";
                row.folderPath << folder->getName();
            }
        }
        rows.push_back (std::move (row));
    }
    return rows;
}

void PanelsManager::showCreateNewTrackCallOut()
{
    modalPanels.showCreateNewTrackCallOut (makeSelectedFolderContext());
}

void PanelsManager::showRenameTracksCallOut()
{
    const auto rows = makeRenameRows();
    if (! rows.empty())
        modalPanels.showRenameTracksCallOut (rows);
}

void PanelsManager::showAddVideoCallOut()
{
    modalPanels.showAddVideoCallOut (edit);
}

void PanelsManager::toggleImportClipsWindow()
{
    windowPanels.toggleImportClipsWindow (edit, currentDeviceManager(), forwardKey);
}

void PanelsManager::toggleOfflineProcessorWindow (PluginEditorWindowsManager& pluginEditors,
                                                  ProjectAudioService& projectAudio)
{
    windowPanels.toggleOfflineProcessorWindow (edit, projectAudio, pluginEditors, selection, currentDeviceManager(),
                                               forwardKey);
}

void PanelsManager::toggleUserPreferencesWindow()
{
    windowPanels.toggleUserPreferencesWindow (preferences, forwardKey);
}

void PanelsManager::toggleProjectSettingsWindow()
{
    // These settings come from the edit's state at the time of the call, unlike the preferences
    // and device settings, which were handed to the constructor.
    windowPanels.toggleProjectSettingsWindow (edit.getEditState().getProjectSettings(), forwardKey);
}

void PanelsManager::toggleDeviceConfigurationWindow()
{
    windowPanels.toggleDeviceConfigurationWindow (deviceSettings, currentDeviceManager(), forwardKey);
}

// Returns no answer: the callback travels inside the message. A call-out shown over this one
// deletes it without running callbacks, so the caller must not count on onImport being called.
void PanelsManager::requestDestructiveImportConfirmation (std::function<void()> onImport)
{
    modalPanels.showConfirmationCallOut (MessageConfigs::makeDestructiveImport (std::move (onImport)));
}

void PanelsManager::requestDeleteTracksClipConfirmation (std::function<void()> onDelete)
{
    modalPanels.showConfirmationCallOut (MessageConfigs::makeDeleteTracksClip (std::move (onDelete)));
}

// Both callbacks have the same type, so swapping them would still compile but make the keep choice
// delete the tracks. The order is keep first, delete all second, here and in the config's factory.
void PanelsManager::requestDeleteTracksFolderConfirmation (std::function<void()> onKeepTracks,
                                                           std::function<void()> onDeleteAll)
{
    modalPanels.showConfirmationCallOut (
        MessageConfigs::makeDeleteTracksFolder (std::move (onKeepTracks), std::move (onDeleteAll)));
}

bool PanelsManager::hasActiveCallOut() const
{
    return modalPanels.hasActiveCallOut();
}
