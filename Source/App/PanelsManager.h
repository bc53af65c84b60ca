#pragma once

#include "Gui/Windows/CreateNewTrackCallOut.h"
#include "Gui/Windows/RenameTracksCallOut.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <vector>

class DeviceSettings;
class Edit;
class ModalPanelsManager;
class PluginEditorWindowsManager;
class ProjectAudioService;
class SelectionManager;
class UserPreferences;
class WindowPanelsManager;

// The one object through which the main window opens call-outs, tool windows and
// confirmations: it gathers what each needs from the model (the selected tracks, the folder
// new tracks go into, the folder path of each track to rename, the settings, the audio
// device manager), so that the call-out host and the tool-window manager need not know the
// edit. Message thread only.

class PanelsManager
{
public:
    /** The getter is asked for the device manager on every toggle (it may be empty: no
        manager); every tool window hands its unhandled keys to the key function. */
    PanelsManager (Edit& edit, UserPreferences& preferences, DeviceSettings& deviceSettings,
                   SelectionManager& selection, ModalPanelsManager& modalPanels, WindowPanelsManager& windowPanels,
                   std::function<juce::AudioDeviceManager*()> deviceManagerGetter,
                   std::function<bool (const juce::KeyPress&)> forwardKey);

    void showCreateNewTrackCallOut();
    /** Nothing when no selected id names a track of the edit. */
    void showRenameTracksCallOut();
    void showAddVideoCallOut();

    void toggleImportClipsWindow();
    /** The rendered files are registered with the project's audio identities. */
    void toggleOfflineProcessorWindow (PluginEditorWindowsManager& pluginEditors, ProjectAudioService& projectAudio);
    void toggleUserPreferencesWindow();
    void toggleProjectSettingsWindow();
    void toggleDeviceConfigurationWindow();

    void requestDestructiveImportConfirmation (std::function<void()> onImport);
    void requestDeleteTracksClipConfirmation (std::function<void()> onDelete);
    void requestDeleteTracksFolderConfirmation (std::function<void()> onKeepTracks, std::function<void()> onDeleteAll);

    bool hasActiveCallOut() const;

    /** The folder new tracks go into: the first selected track when it is a folder or group
        folder, else its parent folder; empty without one. */
    CreateNewTrackCallOut::SelectedFolderContext makeSelectedFolderContext() const;

    /** A row per selected track of the edit, in display order. */
    std::vector<RenameTracksCallOut::RowEntry> makeRenameRows() const;

private:
    juce::AudioDeviceManager* currentDeviceManager() const;

    Edit& edit;
    UserPreferences& preferences;
    DeviceSettings& deviceSettings;
    SelectionManager& selection;
    ModalPanelsManager& modalPanels;
    WindowPanelsManager& windowPanels;
    std::function<juce::AudioDeviceManager*()> deviceManagerGetter;
    std::function<bool (const juce::KeyPress&)> forwardKey;

    JUCE_DECLARE_NON_COPYABLE (PanelsManager)
};
