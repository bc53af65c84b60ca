#pragma once

#include "App/AppMenuBarModel.h"
#include "Model/ProjectSettingsDto.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

class ApplicationLog;
class ApplicationLookAndFeel;
class DeviceSettings;
class MainComponent;
class OpenProjectLock;
class ProjectManagerWindow;
class UserPreferences;

namespace platform
{
class WindowEventQueueDrain;
}

// The process's application object and the owner of every top-level window: it decides at
// start-up whether a project opens at once (command line, PROJECT_PATH) or the project
// manager shows, turns the project manager's create and open requests into a main window,
// installs that window's menu bar, asks before unsaved changes are lost, and quits when the
// last of its windows closes. Several instances may run at once, each with its own windows;
// before one opens a project that another holds open, it asks (only one of them can save it).
//
// Window building and the main window's close sequence are posted to the message queue,
// never run inside the callback that asked for them; a posted call finds nothing to do once
// the application is gone. Message thread only.

class BrindlemoorApplication : public juce::JUCEApplication
{
public:
    class MainWindow;

    BrindlemoorApplication();
    ~BrindlemoorApplication() override;

    //==============================================================================
    /** "Brindlemoor". */
    const juce::String getApplicationName() override;
    /** "1.0". */
    const juce::String getApplicationVersion() override;
    /** True: several processes may run at once. */
    bool moreThanOneInstanceAllowed() override;

    /** Installs the application's logger (unless another one listens already) and makes its
        look the framework's default, makes the settings, then opens the project the command
        line or PROJECT_PATH names, or else shows the project manager. */
    void initialise (const juce::String& commandLine) override;
    /** A project file named as at start-up replaces the open project (asking first when it has
        unsaved changes); anything else is ignored. Linux delivers nothing here by itself. */
    void anotherInstanceStarted (const juce::String& commandLine) override;
    /** Quits, asking first when the open project has unsaved changes. */
    void systemRequestedQuit() override;
    /** Removes the menu bar, then deletes its model, the main window and the project
        manager, in this order, and last the application's look and logger. A second call does
        nothing. */
    void shutdown() override;

    //==============================================================================
    /** The project file a command line names: the text trimmed and unquoted must be an
        existing file (not a folder) with the extension "bmk". */
    static std::optional<juce::File> projectFileFromCommandLine (const juce::String& commandLine);

    /** Deletes the project manager and posts the building of a main window on the file. When
        another copy of the program holds that project open, asks first ("Project already
        open"): "Don't Open" leaves every window as it was (at start-up, with no window yet,
        the project manager shows); "Open Anyway" goes on. */
    void openMainWindowFromFile (const juce::File& file);
    /** Deletes the project manager and posts the building of a main window for a new project. */
    void openMainWindowNew (ProjectSettingsDto settings);
    /** Shows a new project manager window, deleting one that exists. */
    void openProjectManager();
    /** Gives the menu bar of the main window's commands to the main window. */
    void setupMenuBar();
    /** Posts the main window's close sequence, after asking about unsaved changes. */
    void handleMainWindowCloseRequested();

    //==============================================================================
    ProjectManagerWindow* getProjectManagerWindow() const noexcept { return projectManagerWindow.get(); }
    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }
    AppMenuBarModel* getMenuBarModel() const noexcept { return menuBarModel.get(); }
    /** The name the unsaved-changes question gives the project: its settings' name. */
    static juce::String projectNameOf (const MainComponent& content);
    /** The unsaved-changes question while it is shown, else null. */
    juce::AlertWindow* getUnsavedChangesQuestion() const noexcept { return question.getComponent(); }

protected:
    /** Ends the process's message loop (juce::JUCEApplicationBase::quit). */
    virtual void quitProcess();

private:
    //==============================================================================
    void buildMainWindow (ProjectSettingsDto settings, std::optional<juce::File> file);
    void showProjectManagerFromRunningProject();
    void projectManagerClosed();
    void closeMainWindow();
    void deleteProjectManager();
    /** Runs proceed now when nothing is unsaved; otherwise asks, and runs it after "Don't
        Save" or a successful "Save" (when that save asks to replace another program's save,
        after "Replace" has saved). While the question is open, further requests only bring
        it to the front. */
    void afterUnsavedChangesSettled (std::function<void()> proceed);
    /** Runs open now, with the project's lock held for the window about to be built, unless
        another copy of the program holds the project open; then asks, and runs it (with no
        lock) after "Open Anyway". While a question is open, further requests only bring it
        to the front. */
    void afterAskingAboutAnotherCopy (const juce::File& file,
                                      std::function<void (std::shared_ptr<OpenProjectLock>)> open);
    /** Runs call from the message queue unless this application is gone by then. */
    void post (std::function<void (BrindlemoorApplication&)> call);
    MainComponent* getMainComponent() const;

    std::unique_ptr<UserPreferences> userPreferences;
    std::unique_ptr<DeviceSettings> deviceSettings;
    std::unique_ptr<ProjectManagerWindow> projectManagerWindow;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<AppMenuBarModel> menuBarModel;

    std::unique_ptr<platform::WindowEventQueueDrain> windowEvents;
    std::unique_ptr<ApplicationLog> log;
    std::unique_ptr<ApplicationLookAndFeel> lookAndFeel;
    juce::Component::SafePointer<juce::AlertWindow> question;
    juce::Component::SafePointer<juce::AlertWindow> openElsewhereQuestion;
    std::shared_ptr<BrindlemoorApplication*> lifetime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrindlemoorApplication)
};

//==============================================================================
/** The window of an open project: its content is the project's MainComponent, which it owns.
    It never deletes or hides itself: its close button reports to the owner. */
class BrindlemoorApplication::MainWindow : public juce::DocumentWindow
{
public:
    MainWindow (const juce::String& title, UserPreferences& preferences, DeviceSettings& deviceSettings,
                ProjectSettingsDto settings, std::optional<juce::File> projectFile,
                std::function<void()> openProjectManager, std::function<void()> onCloseRequested);
    ~MainWindow() override;

    /** Calls the close-requested callback when it is set. */
    void closeButtonPressed() override;

    MainComponent& getMainComponent() const;

private:
    std::function<void()> closeRequested;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
