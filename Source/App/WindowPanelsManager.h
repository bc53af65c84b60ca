#pragma once

#include "Gui/Windows/DeviceConfigurationWindowPanel.h"
#include "Gui/Windows/ImportClipsWindowPanel.h"
#include "Gui/Windows/OfflineProcessorWindowPanel.h"
#include "Gui/Windows/ProjectSettingsWindowPanel.h"
#include "Gui/Windows/UserPreferencesWindowPanel.h"
#include "Platform/LocalKeyEventFilter.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <functional>
#include <memory>

class DeviceSettings;
class Edit;
class ImportClipsWindowContent;
class PluginEditorWindowsManager;
class ProjectAudioService;
class ProjectSettings;
class SelectionManager;
class UserPreferences;

// Owns at most one of each floating tool window, builds each on first use and toggles it:
// a window's key hides it while the user sees it, and otherwise shows it, or brings it to
// the front with the keys when it shows under another window. Each is then only hidden and
// shown, so that its content keeps its state; the "File manager" alone is destroyed by its
// close button (the next key builds it afresh), and hidden by its key it stops its audition.
// Every window hands the keys it does not use to the key function (the main window's key
// handling). Message thread only.

class WindowPanelsManager
{
public:
    using KeyFunction = std::function<bool (const juce::KeyPress&)>;

    ~WindowPanelsManager();

    /** The main window's content: it takes the keyboard back when a tool window closes while
        it holds it (given to each window as it is shown), and a tool window first shows
        centred on the display the main window lies on. */
    void setKeyboardReturnTarget (juce::Component* target) { keyboardReturnTarget = target; }

    void toggleImportClipsWindow (Edit& edit, juce::AudioDeviceManager* deviceManager, KeyFunction forwardKey);
    void toggleOfflineProcessorWindow (Edit& edit, ProjectAudioService& projectAudio, PluginEditorWindowsManager& pluginEditors,
                                       SelectionManager& selection, juce::AudioDeviceManager* deviceManager,
                                       KeyFunction forwardKey);
    void toggleUserPreferencesWindow (UserPreferences& preferences, KeyFunction forwardKey);
    void toggleProjectSettingsWindow (ProjectSettings& settings, KeyFunction forwardKey);
    void toggleDeviceConfigurationWindow (DeviceSettings& settings, juce::AudioDeviceManager* deviceManager,
                                          KeyFunction forwardKey);

    /** Destroys the File manager with its key filter (its close button). */
    void closeImportClipsWindow();
    /** Hide their window; it and its content stay. */
    void closeOfflineProcessorWindow();
    void closeUserPreferencesWindow();
    void closeProjectSettingsWindow();
    void closeDeviceConfigurationWindow();

    ImportClipsWindowPanel* getImportClipsWindow() const noexcept { return importClipsWindow.get(); }
    OfflineProcessorWindowPanel* getOfflineProcessorWindow() const noexcept { return offlineProcessorWindow.get(); }
    UserPreferencesWindowPanel* getUserPreferencesWindow() const noexcept { return userPreferencesWindow.get(); }
    ProjectSettingsWindowPanel* getProjectSettingsWindow() const noexcept { return projectSettingsWindow.get(); }
    DeviceConfigurationWindowPanel* getDeviceConfigurationWindow() const noexcept
    {
        return deviceConfigurationWindow.get();
    }

    /** Alt+I, Alt+O, Alt+X, M and the space bar: the File manager swallows them when its
        content does not handle them, so that they never start main-window commands. */
    static const std::array<juce::KeyPress, 5>& getReservedImportClipsKeys();

    /** The File manager's answer to an unhandled key: its content's window shortcut, else
        swallowed when reserved, else the key function's result. */
    static bool routeImportClipsKey (ImportClipsWindowContent& content, const KeyFunction& forwardKey,
                                     const juce::KeyPress& key);

    /** The File manager's answer to a raw key-down: Alt+I, Alt+O and Alt+X reach the content
        once per press (as Alt+letter) and their repeats are swallowed; other keys pass. */
    static bool routeImportClipsRawKey (ImportClipsWindowContent& content, const platform::RawKeyEvent& event);

private:
    juce::Component::SafePointer<juce::Component> keyboardReturnTarget;
    std::unique_ptr<ImportClipsWindowPanel> importClipsWindow;
    std::unique_ptr<platform::LocalKeyEventFilter> importClipsKeyFilter;
    std::unique_ptr<OfflineProcessorWindowPanel> offlineProcessorWindow;
    std::unique_ptr<UserPreferencesWindowPanel> userPreferencesWindow;
    std::unique_ptr<ProjectSettingsWindowPanel> projectSettingsWindow;
    std::unique_ptr<DeviceConfigurationWindowPanel> deviceConfigurationWindow;
};
