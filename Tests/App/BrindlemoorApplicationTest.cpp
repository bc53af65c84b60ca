#include "App/BrindlemoorApplication.h"
#include "App/MainComponent.h"
#include "App/ModalPanelsManager.h"
#include "App/UnsavedChangesQuestion.h"
#include "AppTestProjects.h"
#include "Gui/GuiTestSupport.h"
#include "Gui/Windows/ProjectManagerWindow.h"
#include "Model/Track.h"
#include "Persistence/Session.h"
#include "Platform/DurableFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// The application object in the test process: the start-up decision, the window states it
// moves between, the menu, the unsaved-changes question, the question about a project that
// another copy holds open, and shutdown. Quitting is recorded instead of ending the test's
// message loop.

namespace
{
class RecordingApplication final : public BrindlemoorApplication
{
public:
    int quits = 0;

protected:
    void quitProcess() override { ++quits; }
};

/** Every item of a menu as "<command id in hex> <text> [<first key>]", "-" for a separator;
    "disabled" is added to an item that cannot be chosen. */
juce::StringArray describe (const juce::PopupMenu& menu)
{
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
        {
            items.add ("-");
            continue;
        }
        auto text = juce::String::toHexString (item.itemID) + " " + item.text;
        if (item.commandManager != nullptr)
            if (const auto keys = item.commandManager->getKeyMappings()->getKeyPressesAssignedToCommand (item.itemID);
                ! keys.isEmpty())
                text << " [" << keys.getReference (0).getTextDescription() << "]";
        if (! item.isEnabled)
            text << " disabled";
        items.add (text);
    }
    return items;
}

juce::TextButton* findButton (juce::Component& root, const juce::String& text)
{
    for (auto* child : root.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* found = findButton (*child, text))
            return found;
    }
    return nullptr;
}

/** The question about a project another copy of the program holds open, as the user sees
    it: the alert window of that title showing on the desktop; null without one. */
juce::AlertWindow* openElsewhereQuestion()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i));
            alert != nullptr && alert->isShowing() && alert->getName() == "Project already open")
            return alert;
    return nullptr;
}

/** The message call-out open in the main window's content, or null. */
MessageCallOut* findCallOut (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* host = dynamic_cast<ModalPanelsManager*> (child))
            return dynamic_cast<MessageCallOut*> (host->getActiveCallOut());
        if (auto* found = findCallOut (*child))
            return found;
    }
    return nullptr;
}

class BrindlemoorApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display (scripts/test starts Xvfb)";
        // No device: these tests play nothing and must not depend on the machine's.
        for (const auto* name : {"BRINDLEMOOR_AUDIO_DEVICE_TYPE", "PROJECT_PATH"})
            if (const auto* value = std::getenv (name))
                savedEnvironment.emplace_back (name, value);
        setenv ("BRINDLEMOOR_AUDIO_DEVICE_TYPE", "none", 1);
        unsetenv ("PROJECT_PATH");
        manifestA = apptest::saveProjectWithTrack (folder.getChildFile ("Project A"), "Alpha");
        manifestB = apptest::saveProjectWithTrack (folder.getChildFile ("Project B"), "Bravo");
        ASSERT_TRUE (manifestA.existsAsFile() && manifestB.existsAsFile());
        bmkA = apptest::bmkCopyOf (manifestA, "Project A");
        bmkB = apptest::bmkCopyOf (manifestB, "Project B");
    }

    void TearDown() override
    {
        app.shutdown();
        test::runPostedMessages();
        unsetenv ("BRINDLEMOOR_AUDIO_DEVICE_TYPE");
        for (const auto& [name, value] : savedEnvironment)
            setenv (name.c_str(), value.c_str(), 1);
    }

    /** Starts on the file and waits for its main window. */
    void startOn (const juce::File& file)
    {
        app.initialise (file.getFullPathName().quoted());
        ASSERT_TRUE (
            test::pumpMessagesUntil ([this] { return app.getMainWindow() != nullptr; }, std::chrono::seconds (30)));
    }

    MainComponent& project() { return app.getMainWindow()->getMainComponent(); }

    /** Whether the open project holds a track of that name (each test project has its own). */
    bool holdsTrack (const juce::String& name)
    {
        for (auto& track : project().getEdit().getTracks())
            if (track->getName() == name)
                return true;
        return false;
    }

    /** A change a save would keep: a project setting written. */
    void changeProject()
    {
        project().getEdit().getEditState().getProjectSettings().setFrameRate (ProjectSettings::FrameRate::Fps25);
        ASSERT_TRUE (project().hasUnsavedChanges());
    }

    /** Clicks the button of the open question (or alert) and lets the answer take effect. */
    void answer (const juce::String& buttonText) { answer (app.getUnsavedChangesQuestion(), buttonText); }

    void answer (juce::AlertWindow* question, const juce::String& buttonText)
    {
        ASSERT_NE (question, nullptr);
        juce::Component::SafePointer<juce::AlertWindow> shown (question);
        auto* button = findButton (*question, buttonText);
        ASSERT_NE (button, nullptr) << buttonText;
        button->triggerClick();
        test::pumpMessagesUntil ([&shown] { return shown == nullptr; });
        test::runPostedMessages();
    }

    /** Another copy of the program holding project A open: another holder of its lock. */
    void holdAInAnotherCopy()
    {
        ASSERT_EQ (otherCopy.tryAcquire (manifestA.getSiblingFile (".bm/open.lock")),
                   platform::ExclusiveFileLock::Attempt::acquired);
    }

    std::vector<std::pair<std::string, std::string>> savedEnvironment;
    test::TemporaryFolder folder;
    juce::File manifestA, manifestB, bmkA, bmkB;
    platform::ExclusiveFileLock otherCopy;
    RecordingApplication app;
};

TEST_F (BrindlemoorApplicationTest, ACommandLineNamesAProjectOnlyAsOneExistingBmkFile)
{
    const auto spaced = folder.getChildFile ("with space.bmk");
    ASSERT_TRUE (spaced.replaceWithText ("{}"));
    const struct
    {
        juce::String commandLine;
        std::optional<juce::File> expected;
    } cases[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {bmkA.getFullPathName(), bmkA},
        {"  " + bmkA.getFullPathName().quoted() + " ", bmkA},
        {spaced.getFullPathName().quoted(), spaced},
        {"'" + spaced.getFullPathName() + "'", spaced},
        {bmkA.getFullPathName() + " " + bmkB.getFullPathName(), std::nullopt},
        {bmkA.getFullPathName().quoted() + " " + bmkB.getFullPathName().quoted(), std::nullopt},
        {manifestA.getFullPathName(), std::nullopt},
        {folder.getFolder().getFullPathName(), std::nullopt},
        {folder.getChildFile ("missing.bmk").getFullPathName(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ (BrindlemoorApplication::projectFileFromCommandLine (c.commandLine), c.expected) << c.commandLine;
}

TEST_F (BrindlemoorApplicationTest, AnotherInstanceReplacesTheProjectWithAQuotedPathAndIgnoresTwoPaths)
{
    app.initialise ({});
    ASSERT_NE (app.getProjectManagerWindow(), nullptr);

    app.anotherInstanceStarted (bmkA.getFullPathName().quoted());
    EXPECT_EQ (app.getProjectManagerWindow(), nullptr) << "the project manager goes at once";
    EXPECT_EQ (app.getMainWindow(), nullptr) << "the main window is built from the message queue";
    ASSERT_TRUE (
        test::pumpMessagesUntil ([this] { return app.getMainWindow() != nullptr; }, std::chrono::seconds (30)));
    EXPECT_TRUE (holdsTrack ("Alpha"));

    auto* first = app.getMainWindow();
    app.anotherInstanceStarted (bmkA.getFullPathName().quoted() + " " + bmkB.getFullPathName().quoted());
    test::runPostedMessages(); // a replacement is built from the message queue
    EXPECT_EQ (app.getMainWindow(), first);
    EXPECT_TRUE (holdsTrack ("Alpha"));

    app.anotherInstanceStarted (bmkB.getFullPathName());
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return holdsTrack ("Bravo"); }, std::chrono::seconds (30)));
    EXPECT_EQ (app.quits, 0);
}

TEST_F (BrindlemoorApplicationTest, WindowStatesFromChoosingToRunningWithTheProjectManagerAndBack)
{
    // choosing: closing the project manager quits.
    app.initialise ({});
    ASSERT_NE (app.getProjectManagerWindow(), nullptr);
    app.getProjectManagerWindow()->closeButtonPressed();
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return app.quits == 1; }));
    EXPECT_EQ (app.getProjectManagerWindow(), nullptr);
    app.shutdown();

    // running: "Project Manager" opens it beside the project; closing it keeps the project.
    app.quits = 0;
    startOn (bmkA);
    auto& commands = project().getCommandManager();
    ASSERT_TRUE (commands.invokeDirectly (0x2609, false));
    ASSERT_NE (app.getProjectManagerWindow(), nullptr);
    auto* chooser = app.getProjectManagerWindow();
    ASSERT_TRUE (commands.invokeDirectly (0x2609, false));
    EXPECT_EQ (app.getProjectManagerWindow(), chooser) << "the open one comes to the front";
    chooser->closeButtonPressed();
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return app.getProjectManagerWindow() == nullptr; }));
    EXPECT_NE (app.getMainWindow(), nullptr);
    EXPECT_EQ (app.quits, 0);

    // running with the chooser, main window closed: the project manager stays alone; closing
    // it then quits.
    ASSERT_TRUE (project().getCommandManager().invokeDirectly (0x2609, false));
    app.getMainWindow()->closeButtonPressed();
    EXPECT_NE (app.getMainWindow(), nullptr) << "the close sequence is posted";
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return app.getMainWindow() == nullptr; }));
    EXPECT_EQ (app.getMenuBarModel(), nullptr);
    ASSERT_NE (app.getProjectManagerWindow(), nullptr);
    EXPECT_EQ (app.quits, 0);
    app.getProjectManagerWindow()->closeButtonPressed();
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return app.quits == 1; }));
}

TEST_F (BrindlemoorApplicationTest, OpeningFromTheProjectManagerReplacesTheRunningProject)
{
    startOn (bmkA);
    ASSERT_TRUE (project().getCommandManager().invokeDirectly (0x2609, false));
    juce::Component::SafePointer<juce::Component> old (app.getMainWindow());

    app.getProjectManagerWindow()->getProjectManagerComponent().onOpen (manifestB);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return old == nullptr && app.getMainWindow() != nullptr; },
                                          std::chrono::seconds (30)));
    EXPECT_TRUE (holdsTrack ("Bravo"));
    EXPECT_EQ (app.getProjectManagerWindow(), nullptr);
    EXPECT_NE (app.getMenuBarModel(), nullptr);
    EXPECT_EQ (app.quits, 0);
}

TEST_F (BrindlemoorApplicationTest, TheMenuBarShowsProjectAndSettingsAsCommandsEndingWithQuit)
{
    startOn (bmkA);
    auto* model = app.getMenuBarModel();
    ASSERT_NE (model, nullptr);
    auto* bar = app.getMainWindow()->getMenuBarComponent();
    ASSERT_NE (bar, nullptr) << "the bar sits in the window";
    EXPECT_EQ (app.getMainWindow()->getContentComponent()->getY(), bar->getBottom()) << "the content starts below it";

    EXPECT_EQ (model->getMenuBarNames(), juce::StringArray ({"Project", "Settings"}));
    const auto quitKey = juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0).getTextDescription();
    const auto quitItem =
        juce::String::toHexString (juce::StandardApplicationCommandIDs::quit) + " Quit [" + quitKey + "]";
    EXPECT_EQ (describe (model->getMenuForIndex (0, "Project")).joinIntoString ("\n"),
               "2609 Project Manager\n-\n2400 Save Session [ctrl + S]\n2401 Export Template...\n-\n" + quitItem);
    EXPECT_EQ (describe (model->getMenuForIndex (1, "Settings")).joinIntoString ("\n"),
               "2606 User Preferences [ctrl + ,]\n2607 Project Settings\n2608 Device Configuration");
    EXPECT_TRUE (describe (model->getMenuForIndex (2, {})).isEmpty());

    // Ctrl+Q in the main window takes the quit path.
    auto& commands = project().getCommandManager();
    EXPECT_TRUE (commands.getKeyMappings()->keyPressed (juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0),
                                                        &project()));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return app.quits == 1; }));
}

TEST_F (BrindlemoorApplicationTest, UnsavedChangesAskBeforeQuittingAndEachAnswerDoesItsPart)
{
    startOn (bmkA);
    EXPECT_FALSE (project().hasUnsavedChanges());

    // Nothing changed: quitting asks nothing.
    app.systemRequestedQuit();
    EXPECT_EQ (app.quits, 1);
    EXPECT_EQ (app.getUnsavedChangesQuestion(), nullptr);

    changeProject();
    app.systemRequestedQuit();
    auto* question = app.getUnsavedChangesQuestion();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getDescription(), "Unsaved changes. Save changes to Project A before closing?");
    for (const auto& text : UnsavedChangesQuestion::getButtonTexts())
        EXPECT_NE (findButton (*question, text), nullptr) << text;
    app.systemRequestedQuit();
    EXPECT_EQ (app.getUnsavedChangesQuestion(), question) << "one question at a time";

    answer ("Cancel");
    EXPECT_EQ (app.quits, 1);
    EXPECT_TRUE (project().hasUnsavedChanges());

    app.systemRequestedQuit();
    answer ("Don't Save");
    EXPECT_EQ (app.quits, 2);
    EXPECT_TRUE (project().hasUnsavedChanges()) << "nothing was saved";

    const auto before = manifestA.loadFileAsString();
    app.systemRequestedQuit();
    answer ("Save");
    EXPECT_EQ (app.quits, 3);
    EXPECT_FALSE (project().hasUnsavedChanges());
    EXPECT_NE (manifestA.loadFileAsString(), before) << "the project was saved";
}

TEST_F (BrindlemoorApplicationTest, ClosingOrReplacingAChangedProjectAsksAndAFailedSaveKeepsTheWindow)
{
    startOn (bmkA);
    changeProject();

    // Closing the main window: Cancel keeps it.
    app.getMainWindow()->closeButtonPressed();
    answer ("Cancel");
    EXPECT_NE (app.getMainWindow(), nullptr);

    // Replacing it from the project manager: Cancel keeps both windows.
    ASSERT_TRUE (project().getCommandManager().invokeDirectly (0x2609, false));
    auto* mainWindow = app.getMainWindow();
    app.openMainWindowFromFile (manifestB);
    answer ("Cancel");
    EXPECT_EQ (app.getMainWindow(), mainWindow);
    EXPECT_NE (app.getProjectManagerWindow(), nullptr);

    // Another program saves the project meanwhile: "Save" asks whether to replace that save,
    // in the project's window, and closes nothing until the project is saved.
    const auto otherProgramSaves = [this]
    {
        Session other;
        ASSERT_TRUE (other.initFromFile (manifestA));
        ASSERT_TRUE (other.save()) << other.getLastSaveDiagnostic();
    };
    const auto saveAsked = [this]
    {
        app.getMainWindow()->closeButtonPressed();
        answer ("Save");
        auto* shown = findCallOut (project());
        // Without a device the window told of that first: the save's call-out comes next.
        while (shown != nullptr && shown->getTitle() == "No audio device")
        {
            shown->triggerPrimaryAction();
            test::runPostedMessages();
            shown = findCallOut (project());
        }
        return shown;
    };
    const auto message = "Another copy of Brindlemoor, or another program, saved this project after this window "
                         "opened it or last saved it:\n"
                         + manifestA.getParentDirectory().getParentDirectory().getFullPathName()
                         + "\n\n\"Replace\" saves the work of this window over that save, which is then lost. "
                           "\"Cancel\" saves nothing: the work stays here, unsaved.";
    otherProgramSaves();
    for (const auto* how : {"Cancel", "Replace after another save"})
    {
        SCOPED_TRACE (how);
        auto* asked = saveAsked();
        ASSERT_NE (asked, nullptr) << "the refused save is shown";
        EXPECT_EQ (asked->getTitle(), "Project saved elsewhere");
        EXPECT_EQ (asked->getMessage(), message);
        EXPECT_EQ (project().getLastSaveDiagnostic(), "The project was changed by another program since it was opened");
        if (juce::String (how) == "Cancel")
            asked->triggerSecondaryAction();
        else
        {
            // A save the question did not tell of is not replaced: it asks again.
            otherProgramSaves();
            asked->triggerPrimaryAction();
        }
        test::runPostedMessages();
        EXPECT_EQ (app.getMainWindow(), mainWindow);
        EXPECT_TRUE (project().hasUnsavedChanges());
        EXPECT_EQ (app.quits, 0);
    }
    auto* askedAgain = findCallOut (project());
    ASSERT_NE (askedAgain, nullptr) << "asked again";
    EXPECT_EQ (askedAgain->getTitle(), "Project saved elsewhere");
    askedAgain->triggerSecondaryAction();
    test::runPostedMessages();

    // "Replace" saves this window's work, then the window closes.
    auto* replace = saveAsked();
    ASSERT_NE (replace, nullptr);
    replace->triggerPrimaryAction();
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return app.getMainWindow() == nullptr; }));
    EXPECT_EQ (app.quits, 0) << "the project manager is still open";
    Session reopened;
    ASSERT_TRUE (reopened.initFromFile (manifestA)) << reopened.getLastLoadDiagnostic();
    EXPECT_EQ (reopened.getEdit().getEditState().getProjectSettings().getFrameRate(), ProjectSettings::FrameRate::Fps25);
}

// A project another copy of the program holds open is asked about before any window of it
// shows, wherever the open comes from; "Don't Open" leaves the user where they were.
TEST_F (BrindlemoorApplicationTest, OpeningAProjectAnotherCopyHoldsAsksAndDontOpenLeavesEverythingAsItWas)
{
    holdAInAnotherCopy();
    const auto message = [] (const juce::File& file)
    {
        return "Project already open. This project is open in another copy of Brindlemoor:\n" + file.getFullPathName()
               + "\n\nOnly one copy at a time can save it. \"Open Anyway\" opens it here too: saving it here is refused "
                 "while the other copy has it open, and once that copy has closed it, a save here asks before it "
                 "replaces what that copy saved meanwhile. \"Don't Open\" leaves everything as it is.";
    };

    struct Case
    {
        const char* what;
        std::function<void()> before;         // leaves the application where the user is
        std::function<void()> open;           // the open that asks
        juce::File named;                     // the file the question names
        bool projectManagerAfter;             // Don't Open leaves it, or shows it at start-up
    };
    const Case cases[] = {
        {"at start-up, from the command line", [] {}, [this] { app.initialise (bmkA.getFullPathName().quoted()); },
         bmkA, true},
        {"at start-up, from PROJECT_PATH", [] {},
         [this]
         {
             setenv ("PROJECT_PATH", manifestA.getFullPathName().toRawUTF8(), 1);
             app.initialise ({});
             unsetenv ("PROJECT_PATH");
         },
         manifestA, true},
        {"from the project manager", [this] { app.initialise ({}); },
         [this] { app.getProjectManagerWindow()->getProjectManagerComponent().onOpen (manifestA); }, manifestA, true},
        {"over a running project, from the project manager",
         [this]
         {
             startOn (bmkB);
             ASSERT_TRUE (project().getCommandManager().invokeDirectly (0x2609, false));
         },
         [this] { app.getProjectManagerWindow()->getProjectManagerComponent().onOpen (manifestA); }, manifestA, true},
        {"over a running project, from another start", [this] { startOn (bmkB); },
         [this] { app.anotherInstanceStarted (bmkA.getFullPathName()); }, bmkA, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.before();
        auto* mainWindow = app.getMainWindow();
        auto* projectManager = app.getProjectManagerWindow();

        c.open();
        test::runPostedMessages();
        auto* question = openElsewhereQuestion();
        ASSERT_NE (question, nullptr) << "opened without a word";
        EXPECT_EQ (question->getDescription(), message (c.named));
        EXPECT_EQ (question->getNumButtons(), 2);
        EXPECT_NE (findButton (*question, "Open Anyway"), nullptr);
        EXPECT_NE (findButton (*question, "Don't Open"), nullptr);
        EXPECT_EQ (app.getMainWindow(), mainWindow) << "nothing opened before the answer";
        EXPECT_EQ (app.getProjectManagerWindow(), projectManager);

        answer (question, "Don't Open");
        EXPECT_EQ (app.getMainWindow(), mainWindow);
        if (mainWindow != nullptr)
            EXPECT_TRUE (holdsTrack ("Bravo")) << "the running project stays";
        EXPECT_EQ (app.getProjectManagerWindow() != nullptr, c.projectManagerAfter);
        if (projectManager != nullptr)
            EXPECT_EQ (app.getProjectManagerWindow(), projectManager) << "the same project manager";
        EXPECT_EQ (app.quits, 0);
        EXPECT_TRUE (otherCopy.isHeld());

        app.shutdown();
        test::runPostedMessages();
    }
}

// "Open Anyway" opens the project, which cannot be saved over the other copy's work while that
// copy holds it; once that copy has let go, the project opens again without a word.
TEST_F (BrindlemoorApplicationTest, OpenAnywayOpensAProjectThatSavesOnlyOnceTheOtherCopyLetsGo)
{
    holdAInAnotherCopy();
    app.initialise ({});
    app.getProjectManagerWindow()->getProjectManagerComponent().onOpen (bmkA);
    test::runPostedMessages();
    answer (openElsewhereQuestion(), "Open Anyway");
    ASSERT_TRUE (
        test::pumpMessagesUntil ([this] { return app.getMainWindow() != nullptr; }, std::chrono::seconds (30)));
    EXPECT_TRUE (holdsTrack ("Alpha"));
    EXPECT_EQ (app.getProjectManagerWindow(), nullptr);

    changeProject();
    const auto before = manifestA.loadFileAsString();
    EXPECT_FALSE (project().saveProject());
    EXPECT_EQ (project().getLastSaveDiagnostic(),
               juce::String ("The project is open in another copy of Brindlemoor. While it is open there, only that copy "
                             "can save it. Nothing was saved here: close the project in the other copy, then save "
                             "again."));
    EXPECT_EQ (manifestA.loadFileAsString(), before);

    // The other copy quits: this one saves, and holds the project from now on.
    otherCopy.release();
    EXPECT_TRUE (project().saveProject()) << project().getLastSaveDiagnostic();
    EXPECT_NE (manifestA.loadFileAsString(), before);

    // Opened again by this copy, or afresh once nobody holds it, the project asks nothing.
    for (const bool afresh : {false, true})
    {
        SCOPED_TRACE (afresh ? "afresh" : "again in this copy");
        if (afresh)
            app.shutdown();
        juce::Component::SafePointer<juce::Component> old (app.getMainWindow());
        if (afresh)
            app.initialise (bmkA.getFullPathName().quoted());
        else
            app.openMainWindowFromFile (manifestA);
        EXPECT_EQ (openElsewhereQuestion(), nullptr);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return old == nullptr && app.getMainWindow() != nullptr; },
                                              std::chrono::seconds (30)));
        EXPECT_EQ (openElsewhereQuestion(), nullptr);
        EXPECT_TRUE (holdsTrack ("Alpha"));
    }
}

TEST_F (BrindlemoorApplicationTest, ShutdownTakesTheBarTheWindowsAndTheModelAwayOnceOnly)
{
    startOn (bmkA);
    ASSERT_TRUE (project().getCommandManager().invokeDirectly (0x2609, false));
    juce::Component::SafePointer<juce::Component> bar (app.getMainWindow()->getMenuBarComponent());
    ASSERT_NE (bar, nullptr);

    app.shutdown();
    EXPECT_EQ (bar, nullptr);
    EXPECT_EQ (app.getMenuBarModel(), nullptr);
    EXPECT_EQ (app.getMainWindow(), nullptr);
    EXPECT_EQ (app.getProjectManagerWindow(), nullptr);
    app.shutdown();
    test::runPostedMessages();
    EXPECT_EQ (app.quits, 0);
}

// The quit question's "Save" that fails says so on screen, also after a message that another
// call-out covered: that one comes back first, and the failed save follows it.
TEST_F (BrindlemoorApplicationTest, TheQuitQuestionsFailedSaveIsSaidAfterACoveredMessage)
{
    startOn (bmkA);
    changeProject();
    test::runPostedMessages();
    for (int i = 0; i < 4 && findCallOut (project()) != nullptr; ++i)
    {
        findCallOut (project())->triggerPrimaryAction(); // the device's messages
        test::runPostedMessages();
    }

    // The project's folder cannot be written: every save from here on fails.
    const test::ScopedReadOnlyFolder readOnly (manifestA.getParentDirectory());
    if (! readOnly.isReadOnly())
        GTEST_SKIP() << "no way to make a folder read-only here";
    ASSERT_TRUE (project().getCommandManager().invokeDirectly (0x2400, false));
    test::runPostedMessages();
    ASSERT_NE (findCallOut (project()), nullptr);

    // The create-tracks call-out covers the message, then closes.
    ASSERT_TRUE (project().getCommandManager().invokeDirectly (0x2600, false));
    test::runPostedMessages();
    auto* host = guitest::firstChildOfType<ModalPanelsManager> (project());
    ASSERT_NE (host->getActiveCallOut(), nullptr);
    ASSERT_EQ (findCallOut (project()), nullptr);
    host->getActiveCallOut()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    test::runPostedMessages();

    app.systemRequestedQuit();
    answer ("Save");
    EXPECT_EQ (app.quits, 0) << "the project stays open";
    const auto diagnostic = project().getLastSaveDiagnostic();
    EXPECT_EQ (diagnostic, "The folder " + manifestA.getParentDirectory().getFullPathName()
                               + " cannot be written, so the project was not saved. Nothing of the project was "
                                 "changed. Make the folder writable, then save again.");

    for (const auto* which : {"the covered message", "the quit question's failed save"})
    {
        SCOPED_TRACE (which);
        test::runPostedMessages();
        auto* shown = findCallOut (project());
        ASSERT_NE (shown, nullptr);
        EXPECT_EQ (shown->getTitle(), "Could not save project");
        EXPECT_EQ (shown->getMessage(), diagnostic);
        shown->triggerPrimaryAction();
    }
}
} // namespace
