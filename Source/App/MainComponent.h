#pragma once

#include "Model/DeviceSettings.h"
#include "Model/ProjectSettingsDto.h"
#include "Model/UserPreferences.h"
#include "Persistence/Session.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

class ClipSelectionManager;
class CommandCenter;
class CursorController;
class Edit;
class SelectionManager;
class TrackCommandManager;

/** The content of the main window and the owner of everything an open project needs: it
    loads the session, builds the services and views in a fixed order, wires them together
    through callbacks, routes keys, the wheel and command invocations, and tears it all down
    in the reverse order.

    It also tracks whether the project has changes that a save would keep: an undo step
    performed, undone or redone, or a project settings write since the project was opened,
    created or last saved.

    Message thread only.
*/
class MainComponent : public juce::Component, public juce::ApplicationCommandTarget, private juce::Timer
{
public:
    /** Opens the file when given (an empty project, and an alert, when it cannot be loaded);
        otherwise starts from the DTO's template or empty and applies the DTO's folder and
        settings. The callback opens the project manager. */
    MainComponent (UserPreferences& preferences, DeviceSettings& deviceSettings, ProjectSettingsDto dto,
                   std::optional<juce::File> projectFile, std::function<void()> openProjectManager);
    /** Runs shutdown first. */
    ~MainComponent() override;

    //==============================================================================
    /** The command manager the menu bar watches; valid until shutdown. */
    juce::ApplicationCommandManager& getCommandManager();
    Edit& getEdit() const;

    /** True after an undo step was performed, undone or redone, or a project setting was
        written, since the project was opened, created or last saved successfully. */
    bool hasUnsavedChanges() const;
    /** Runs "Save Session"; false on failure, with the reason in getLastSaveDiagnostic. */
    bool saveProject();
    /** Why the last save failed; empty after a successful one. */
    juce::String getLastSaveDiagnostic() const;

    /** Stops timers, closes the windows, deletes the command center, the views and the
        engine, then lets posted calls run for 50 ms. Runs once; later calls do nothing. */
    void shutdown();

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) override;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info) override;

private:
    void timerCallback() override;

    UserPreferences& preferences;
    DeviceSettings& deviceSettings;
    ProjectSettingsDto dto;
    Session session;
    bool isShutDown = false;
    std::unique_ptr<CommandCenter> commandCenter;
    std::unique_ptr<TrackCommandManager> trackCommandManager;
    std::unique_ptr<CursorController> cursorController;
    std::unique_ptr<SelectionManager> selectionManager;
    std::unique_ptr<ClipSelectionManager> clipSelectionManager;
    std::function<void()> openProjectManager;
    bool unsavedChanges = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
