#include "App/BrindlemoorApplication.h"

#include "App/MainComponent.h"
#include "App/ProjectOpenElsewhereQuestion.h"
#include "App/UnsavedChangesQuestion.h"
#include "Debug/DiagnosticLog.h"
#include "Gui/Components/Common/ui/ApplicationLookAndFeel.h"
#include "Gui/Windows/ProjectManagerWindow.h"
#include "Model/DeviceSettings.h"
#include "Model/Edit.h"
#include "Model/UserPreferences.h"
#include "Persistence/OpenProjectLock.h"
#include "Persistence/PersistenceService.h"
#include "Platform/ProcessMemory.h"
#include "Platform/Windows/RepeatedWindowBounds.h"
#include "Platform/Windows/WindowEventQueueDrain.h"
#include "Platform/Windows/WindowMenuBar.h"
#include "Platform/Windows/WindowShowing.h"
#include "Platform/Windows/WindowStacking.h"

BrindlemoorApplication::BrindlemoorApplication() : lifetime (std::make_shared<BrindlemoorApplication*> (this)) {}

BrindlemoorApplication::~BrindlemoorApplication()
{
    lifetime.reset();
    shutdown();
}

const juce::String BrindlemoorApplication::getApplicationName()
{
    return "Brindlemoor";
}
const juce::String BrindlemoorApplication::getApplicationVersion()
{
    return "1.0";
}
bool BrindlemoorApplication::moreThanOneInstanceAllowed()
{
    return true;
}

//==============================================================================
void BrindlemoorApplication::initialise (const juce::String& commandLine)
{
    platform::keepFreedMemoryForReuse();
    // Diagnostics stay off standard error unless DEBUG_LOG asks; a logger installed before
    // (a host that listens) keeps every line.
    if (log == nullptr && juce::Logger::getCurrentLogger() == nullptr)
        log = std::make_unique<ApplicationLog>();
    // Every window the framework draws (choosers and alerts included) in the program's look.
    if (lookAndFeel == nullptr)
    {
        lookAndFeel = std::make_unique<ApplicationLookAndFeel>();
        juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    }
    if (windowEvents == nullptr)
        windowEvents = std::make_unique<platform::WindowEventQueueDrain>();
    // Before any window shows: a menu opened by the first click in windows left unpainted for
    // a while stays open.
    platform::keepRepeatedBoundsFromTheWindowManager();

    userPreferences = std::make_unique<UserPreferences>();
    deviceSettings = std::make_unique<DeviceSettings>();

    if (auto file = projectFileFromCommandLine (commandLine))
    {
        openMainWindowFromFile (*file);
        return;
    }

    // Any existing file: what the session can load is its own decision.
    const auto projectPath = juce::SystemStats::getEnvironmentVariable ("PROJECT_PATH", {});
    if (projectPath.isNotEmpty())
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (projectPath);
        if (file.existsAsFile())
        {
            openMainWindowFromFile (file);
            return;
        }
    }

    openProjectManager();
}

void BrindlemoorApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    if (auto file = projectFileFromCommandLine (commandLine))
        openMainWindowFromFile (*file);
}

void BrindlemoorApplication::systemRequestedQuit()
{
    afterUnsavedChangesSettled ([this] { quitProcess(); });
}

void BrindlemoorApplication::quitProcess()
{
    quit();
}

void BrindlemoorApplication::shutdown()
{
    for (auto* shown : {question.getComponent(), openElsewhereQuestion.getComponent()})
        if (shown != nullptr)
            shown->exitModalState (0);

    if (mainWindow != nullptr)
        platform::removeMenuBar (*mainWindow);
    menuBarModel.reset();
    mainWindow.reset();
    projectManagerWindow.reset();
    windowEvents.reset();
    if (lookAndFeel != nullptr)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        lookAndFeel.reset();
    }
    log.reset();
}

//==============================================================================
std::optional<juce::File> BrindlemoorApplication::projectFileFromCommandLine (const juce::String& commandLine)
{
    const auto path = commandLine.trim().unquoted();
    if (path.isEmpty())
        return std::nullopt;

    // A relative path names a file in the folder the process started in.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    if (! file.existsAsFile() || ! file.hasFileExtension ("bmk"))
        return std::nullopt;
    return file;
}

void BrindlemoorApplication::openMainWindowFromFile (const juce::File& file)
{
    afterAskingAboutAnotherCopy (
        file,
        [this, file] (std::shared_ptr<OpenProjectLock> lock)
        {
            afterUnsavedChangesSettled (
                [this, file, lock]
                {
                    deleteProjectManager();
                    // An opened project brings its own settings: the record keeps its defaults.
                    // The lock lives until the window's session has taken its share of it, so
                    // that no other copy takes the project in between.
                    post (
                        [file, lock] (BrindlemoorApplication& app)
                        {
                            app.buildMainWindow ({}, file);
                            juce::ignoreUnused (lock);
                        });
                });
        });
}

void BrindlemoorApplication::openMainWindowNew (ProjectSettingsDto settings)
{
    afterUnsavedChangesSettled (
        [this, settings]
        {
            deleteProjectManager();
            post ([settings] (BrindlemoorApplication& app) { app.buildMainWindow (settings, std::nullopt); });
        });
}

void BrindlemoorApplication::openProjectManager()
{
    projectManagerWindow.reset();
    // The window delivers each callback from the message queue, after the click or chooser
    // that caused it has returned, so these may delete it.
    projectManagerWindow = std::make_unique<ProjectManagerWindow> (
        [this] (ProjectSettingsDto settings) { openMainWindowNew (std::move (settings)); },
        [this] (juce::File file) { openMainWindowFromFile (file); }, [this] { projectManagerClosed(); });
    // Ctrl+Q quits from here as from the main window (asking first about an open project's
    // unsaved changes).
    projectManagerWindow->setOnQuitRequested ([this] { systemRequestedQuit(); });
}

void BrindlemoorApplication::setupMenuBar()
{
    if (mainWindow == nullptr)
        return;

    auto& commandManager = getMainComponent()->getCommandManager();
    // Quit is the application's own command: with it registered, the main window's keys
    // (Ctrl+Q) and the menu reach systemRequestedQuit through the end of the target chain.
    commandManager.registerAllCommandsForTarget (this);

    platform::removeMenuBar (*mainWindow);
    menuBarModel = std::make_unique<AppMenuBarModel> (commandManager);
    platform::installMenuBar (*mainWindow, *menuBarModel);
}

void BrindlemoorApplication::handleMainWindowCloseRequested()
{
    afterUnsavedChangesSettled ([this] { post ([] (BrindlemoorApplication& app) { app.closeMainWindow(); }); });
}

//==============================================================================
void BrindlemoorApplication::buildMainWindow (ProjectSettingsDto settings, std::optional<juce::File> file)
{
    // The project manager accepted the folder; making it here means a new project exists on
    // disk from the moment its window shows, not only after the first save.
    if (! file.has_value() && settings.projectDirectory != juce::File())
        settings.projectDirectory.createDirectory();

    auto window = std::make_unique<MainWindow> (
        "Brindlemoor", *userPreferences, *deviceSettings, std::move (settings), std::move (file),
        [this] { showProjectManagerFromRunningProject(); }, [this] { handleMainWindowCloseRequested(); });

    // The window being replaced goes only now that the new one is complete; its menu bar
    // goes before the model it shows.
    if (mainWindow != nullptr)
        platform::removeMenuBar (*mainWindow);
    menuBarModel.reset();
    mainWindow = std::move (window);
    setupMenuBar();

    // The video window, made by the main component, takes the display too: the main window
    // comes to the front and keeps the keyboard focus.
    platform::bringToFront (*mainWindow, true);
    mainWindow->getContentComponent()->grabKeyboardFocus();
}

void BrindlemoorApplication::showProjectManagerFromRunningProject()
{
    // Over the project's windows kept on top (the Offline Processor) too, for as long as the
    // user is in it.
    if (projectManagerWindow == nullptr)
        openProjectManager();
    platform::bringUpForTheUser (*projectManagerWindow);
}

void BrindlemoorApplication::projectManagerClosed()
{
    deleteProjectManager();
    if (mainWindow == nullptr)
        quitProcess();
}

void BrindlemoorApplication::closeMainWindow()
{
    if (mainWindow != nullptr)
        platform::removeMenuBar (*mainWindow);
    menuBarModel.reset();
    mainWindow.reset();

    if (projectManagerWindow == nullptr)
        quitProcess();
}

void BrindlemoorApplication::deleteProjectManager()
{
    projectManagerWindow.reset();
}

void BrindlemoorApplication::afterUnsavedChangesSettled (std::function<void()> proceed)
{
    auto* content = getMainComponent();
    if (content == nullptr || ! content->hasUnsavedChanges())
    {
        proceed();
        return;
    }

    if (question != nullptr)
    {
        question->toFront (true);
        return;
    }

    std::weak_ptr<BrindlemoorApplication*> alive = lifetime;
    question = UnsavedChangesQuestion::ask (
        projectNameOf (*content), mainWindow.get(),
        [alive, proceed = std::move (proceed)] (UnsavedChangesQuestion::Answer answer)
        {
            auto owner = alive.lock();
            if (owner == nullptr || answer == UnsavedChangesQuestion::Answer::cancel)
                return;

            auto& app = **owner;
            if (answer == UnsavedChangesQuestion::Answer::save)
                if (auto* project = app.getMainComponent())
                {
                    // A save that fails says why in the project's window, as Save Session does,
                    // and the project stays open; one that asks first (to replace another
                    // program's save) goes on once the user has agreed and it has saved.
                    project->saveProjectThen (
                        [alive, proceed]
                        {
                            if (alive.lock() != nullptr)
                                proceed();
                        });
                    return;
                }
            proceed();
        });
}

void BrindlemoorApplication::afterAskingAboutAnotherCopy (
    const juce::File& file, std::function<void (std::shared_ptr<OpenProjectLock>)> open)
{
    for (auto* shown : {question.getComponent(), openElsewhereQuestion.getComponent()})
        if (shown != nullptr)
        {
            shown->toFront (true);
            return;
        }

    // A file that names no project opens to its failure, and nothing is locked for it.
    juce::File manifest;
    if (! PersistenceService::findManifestFile (file, manifest) || ! manifest.existsAsFile())
    {
        open (nullptr);
        return;
    }
    auto attempt = OpenProjectLock::take (manifest.getParentDirectory());
    if (attempt.outcome != OpenProjectLock::Outcome::heldByAnotherCopy)
    {
        open (std::move (attempt.lock));
        return;
    }

    std::weak_ptr<BrindlemoorApplication*> alive = lifetime;
    auto* over = mainWindow != nullptr ? static_cast<juce::Component*> (mainWindow.get()) : projectManagerWindow.get();
    openElsewhereQuestion = ProjectOpenElsewhereQuestion::ask (
        file, over,
        [alive, open = std::move (open)] (ProjectOpenElsewhereQuestion::Answer answer)
        {
            auto owner = alive.lock();
            if (owner == nullptr)
                return;
            if (answer == ProjectOpenElsewhereQuestion::Answer::openAnyway)
            {
                open (nullptr);
                return;
            }
            // Back to where the user was; a start-up on that project had nothing yet.
            auto& app = **owner;
            if (app.mainWindow == nullptr && app.projectManagerWindow == nullptr)
                app.openProjectManager();
        });
}

void BrindlemoorApplication::post (std::function<void (BrindlemoorApplication&)> call)
{
    std::weak_ptr<BrindlemoorApplication*> alive = lifetime;
    juce::MessageManager::callAsync (
        [alive, call = std::move (call)]
        {
            if (auto owner = alive.lock())
                call (**owner);
        });
}

juce::String BrindlemoorApplication::projectNameOf (const MainComponent& content)
{
    return content.getEdit().getEditState().getProjectSettings().getProjectName();
}

MainComponent* BrindlemoorApplication::getMainComponent() const
{
    return mainWindow != nullptr ? &mainWindow->getMainComponent() : nullptr;
}

//==============================================================================
BrindlemoorApplication::MainWindow::MainWindow (const juce::String& title, UserPreferences& preferences,
                                                DeviceSettings& deviceSettings, ProjectSettingsDto settings,
                                                std::optional<juce::File> projectFile,
                                                std::function<void()> openProjectManager,
                                                std::function<void()> onCloseRequested)
    : juce::DocumentWindow (
          title, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
          juce::DocumentWindow::allButtons, false),
      closeRequested (std::move (onCloseRequested))
{
    // Off the desktop until its size and place are set (see ProjectManagerWindow): the title
    // bar and the resizer would each re-create the native window and show it, at 128 x 128
    // at the top left for as long as the project takes to build.
    setUsingNativeTitleBar (true);
    // Keys belong to the content: a window that wanted the focus itself would take it from
    // the content when the window system first focuses it.
    setWantsKeyboardFocus (false);
    setContentOwned (new MainComponent (preferences, deviceSettings, std::move (settings), std::move (projectFile),
                                        std::move (openProjectManager)),
                     true);
    setResizable (true, true);
    centreWithSize (getWidth(), getHeight());
    // The content took the size of the main display's user area: the window, its frame
    // included, fills that area, so that nothing of it lies off the screen.
    platform::WindowPlacement placement;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        placement.fill = display->userArea;
    platform::showWindowAtItsBounds (
        *this, [this] { setVisible (true); }, placement);
}

BrindlemoorApplication::MainWindow::~MainWindow()
{
    closeRequested = nullptr;
    clearContentComponent();
}

void BrindlemoorApplication::MainWindow::closeButtonPressed()
{
    if (closeRequested)
        closeRequested();
}

MainComponent& BrindlemoorApplication::MainWindow::getMainComponent() const
{
    return *static_cast<MainComponent*> (getContentComponent());
}
