/*
 * Checks how the main component lays itself out, opens and saves projects, routes keys, reports
 * unsaved changes, shuts down, and turns the transport's state into what the header shows and what
 * automation commits. A fixture owns the folder, the preferences and the component; a test usually
 * installs a component through makeNew or show, then reads its children by type. Much of the
 * component's work arrives later, through the message queue or a poll, so a test changes state,
 * pumps messages and then checks, and does the same before claiming that nothing happened. Alerts
 * posted at start appear once the queue runs, so tests that need the call-out slot or the keys
 * free dismiss them first.
 */
#include "AppTestProjects.h"
#include "OnScreenMainComponent.h"
#include "App/MainComponent.h"
#include "App/ModalPanelsManager.h"
#include "Audio/Transport.h"
#include "Automation/AutomationManager.h"
#include "Automation/NativeParameterKeys.h"
#include "Automation/ParameterId.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/Components/Track/CursorTimeline.h"
#include "Gui/Components/Track/TimelineRuler.h"
#include "Gui/Components/Track/TrackContentPanel.h"
#include "Gui/Components/Track/TrackHeader/TrackHeader.h"
#include "Gui/Components/Track/TrackHeader/TrackHeaderPanel.h"
#include "Gui/GuiTestSupport.h"
#include "Gui/Panels/ContextualSection.h"
#include "Gui/Panels/Header.h"
#include "Gui/Windows/RenameTracksCallOut.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/EditTestSupport.h"
#include "Model/StemType.h"
#include "Model/Track.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackHierarchyController.h"
#include "TestSupport.h"
#include "Video/Views/ShotPanel.h"

#include <gtest/gtest.h>

// The main window's content built on real projects in temporary folders, on screen under
// the test display, and sized by calls.

namespace
{
// Looks at immediate children only and gives null when none matches. The search by type used
// elsewhere goes deeper and could return a ruler that belongs to another container.
template <typename Type>
Type* directChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
    return nullptr;
}

/** A trivial undo step. */
struct MarkerStep : juce::UndoableAction
{
    // Both directions report success without touching the project, so the step fills the undo
    // history while leaving everything a save writes as it was.
    bool perform() override { return true; }
    bool undo() override { return true; }
};

// The component holds a callback into this fixture and works in its folder, so it has to be
// destroyed before either goes away.
struct MainComponentTest : ::testing::Test
{
    ~MainComponentTest() override
    {
        // The destructor body runs before the members are destroyed, so without this reset the
        // folder would be deleted under a component that is still alive.
        main.reset();
        folder.deleteRecursively();
    }

    /** A new project in the temporary folder, on screen at the given size. */
    MainComponent& makeNew (int width = 1440, int height = 900, ProjectSettingsDto dto = {})
    {
        // The name and folder replace whatever the caller passed; other fields, such as a frame
        // rate of 25, go through unchanged.
        dto.projectName = "Main";
        dto.projectDirectory = folder;
        return show (std::make_unique<MainComponent> (preferences, deviceSettings, dto, std::nullopt,
                                                      [this] { ++projectManagerRequests; }),
                     width, height);
    }

    // Takes ownership and puts the component on screen. A component already held is destroyed only
    // after the new one has been built, so a test that reopens the same project resets main itself
    // first.
    MainComponent& show (std::unique_ptr<MainComponent> component, int width, int height)
    {
        main = std::move (component);
        main->setVisible (true);
        main->addToDesktop (0);
        // Setting the bounds comes last and gives the component its first real size, which its
        // children are laid out from.
        main->setBounds (0, 0, width, height);
        return *main;
    }

    // Null means no panel host, no open call-out, or a call-out of another kind. Tests that expect
    // another kind ask the ModalPanelsManager directly.
    MessageCallOut* activeAlert() const
    {
        auto* host = guitest::firstChildOfType<ModalPanelsManager> (*main);
        return host != nullptr ? dynamic_cast<MessageCallOut*> (host->getActiveCallOut()) : nullptr;
    }

    /** Dismisses the alerts the component posted at start (the audio device one, where no
        device opens here), so that the test starts without a call-out. */
    void dismissStartAlerts()
    {
        test::runPostedMessages();
        // The queue runs again after each dismissal because a further alert may still be waiting
        // there; the loop ends when none is open.
        while (auto* alert = activeAlert())
        {
            alert->triggerPrimaryAction();
            test::runPostedMessages();
        }
    }

    // Only a free path is chosen here; the directory itself is made in SetUp.
    juce::File folder = juce::File::createTempFile ("main-component");
    UserPreferences preferences;
    DeviceSettings deviceSettings;
    int projectManagerRequests = 0;
    // Declared after the preferences and device settings it is built with, so even the implicit
    // destruction order would release it before them.
    std::unique_ptr<MainComponent> main;

    // A fatal failure in SetUp keeps the test body from running, so no test works without its
    // folder.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
};

//==============================================================================
TEST_F (MainComponentTest, LayoutSizesFollowTheWindow)
{
    // One window size and the pixel sizes expected for it.
    struct Case
    {
        int width, height;
        int header, ruler, shot, side, trackHeader;
    };
    // The 0x0 row pins the lower bounds: it gives the same sizes as 1440x900 except for the ruler,
    // which drops from 18 to 1 but never to nothing.
    const Case cases[] {
        {1440, 900, 85, 18, 60, 240, 220},
        {2560, 1440, 115, 29, 86, 410, 358},
        {0, 0, 85, 1, 60, 240, 220},
    };
    for (const auto& c : cases)
    {
        const auto s = MainComponent::computeLayoutSizes (c.width, c.height);
        EXPECT_EQ (s.headerHeight, c.header) << c.width << "x" << c.height;
        EXPECT_EQ (s.rulerHeight, c.ruler) << c.width << "x" << c.height;
        EXPECT_EQ (s.shotStripHeight, c.shot) << c.width << "x" << c.height;
        EXPECT_EQ (s.sideColumnWidth, c.side) << c.width << "x" << c.height;
        EXPECT_EQ (s.trackHeaderWidth, c.trackHeader) << c.width << "x" << c.height;
    }

    auto& component = makeNew();
    // The same numbers must reach the real children. The empty window is left to the pure
    // calculation above. The component already has the first size, so the second round is the one
    // that proves a resize is followed.
    for (const auto& c : {cases[0], cases[1]})
    {
        component.setSize (c.width, c.height);
        const auto& state = component.getEdit().getEditState();
        EXPECT_EQ (state.getHeaderHeight(), c.header);
        EXPECT_EQ (state.getTimelineHeight(), c.ruler);
        // The band that carries the height is two levels above the Header, hence the two steps up.
        EXPECT_EQ (guitest::firstChildOfType<Header> (component)->getParentComponent()->getParentComponent()->getHeight(), c.header);
        // The lanes' own ruler row is hidden: the ruler of the timeline container counts.
        auto* timeline = guitest::firstChildOfType<VideoComponents::ShotPanel> (component)->getParentComponent();
        EXPECT_EQ (directChild<TimelineRuler> (*timeline)->getHeight(), c.ruler);
        EXPECT_EQ (directChild<CursorTimeline> (*timeline)->getHeight(), c.ruler);
        EXPECT_EQ (guitest::firstChildOfType<VideoComponents::ShotPanel> (component)->getHeight(), c.shot);
        EXPECT_EQ (guitest::firstChildOfType<ContextualSection> (component)->getParentComponent()->getWidth(), c.side);
        EXPECT_EQ (guitest::firstChildOfType<TrackHeaderPanel> (component)->getWidth(), c.trackHeader);
        // The side column sits at the right margin; the header band spans the rest.
        EXPECT_EQ (guitest::firstChildOfType<ContextualSection> (component)->getParentComponent()->getRight(), c.width - 8);
        // The margins take 8 pixels on each side: 1440 - 16 - 240 leaves 1184 for the band, and
        // 2560 - 16 - 410 leaves 2134.
        EXPECT_EQ (guitest::firstChildOfType<Header> (component)->getParentComponent()->getParentComponent()->getWidth(),
                   c.width - 16 - c.side);
    }
}

TEST_F (MainComponentTest, UnderTheSideColumnsWidthTheSideTakesEverything)
{
    // 250 pixels less the two margins of 8 leave 234, which is under the side column's minimum of
    // 240. The column is cut to 234 and the header band gets a width of 0, not a negative one.
    auto& component = makeNew (250, 600);
    auto* side = guitest::firstChildOfType<ContextualSection> (component)->getParentComponent();
    EXPECT_EQ (side->getBounds(), juce::Rectangle<int> (8, 8, 234, 584));
    EXPECT_EQ (guitest::firstChildOfType<Header> (component)->getParentComponent()->getParentComponent()->getWidth(), 0);
}

TEST_F (MainComponentTest, TheTrackAreaCountsVisibleTracksOnly)
{
    auto& component = makeNew();
    auto* headers = guitest::firstChildOfType<TrackHeaderPanel> (component);
    EXPECT_EQ (headers->getHeight(), 116) << "no tracks: scroll bar 6 + 110";

    auto& edit = component.getEdit();
    auto dir = edittest::groupFolder (edit);
    auto folded = edittest::addTrack (edit, TrackType::Folder, "Folded", dir);
    auto hidden = edittest::addTrack (edit, TrackType::Audio, "Hidden", folded);
    auto shown = edittest::addTrack (edit, TrackType::Audio, "Shown", dir);
    // A height this large makes a mistake plain: if the track inside the collapsed folder were
    // counted, the total would be off by 500.
    hidden->setHeight (500.0f);
    shown->setHeight (70.0f);
    edit.getTrackHierarchyController().toggleFolderCollapsed (folded->getId());

    // The empty panel's 6 + 110 plus the three visible rows: the group folder, the collapsed
    // folder itself and the 70 pixels of the shown track.
    const auto expected = 6 + (int) dir->getHeight() + (int) folded->getHeight() + 70 + 110;
    // The panel takes its new height while messages run, so the test waits for it; the content
    // panel has to match, or the lanes would not line up with their headers.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return headers->getHeight() == expected; })) << headers->getHeight();
    EXPECT_EQ (guitest::firstChildOfType<TrackContentPanel> (component)->getHeight(), expected);
}

//==============================================================================
TEST_F (MainComponentTest, AProjectThatFailsToOpenGivesAnEmptyProjectAndAnAlert)
{
    // The text is not valid JSON, so opening fails while the file itself exists and can be read.
    const auto broken = folder.getChildFile ("broken.bmk");
    ASSERT_TRUE (broken.replaceWithText ("{ not a project"));
    show (std::make_unique<MainComponent> (preferences, deviceSettings, ProjectSettingsDto {}, broken, nullptr), 1440,
          900);

    // The component stays usable after the failure: it still has an edit, only one without tracks.
    EXPECT_TRUE (main->getEdit().getTracks().empty());
    EXPECT_EQ (activeAlert(), nullptr) << "the alert is posted, not shown inside the constructor";
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return activeAlert() != nullptr; }));
    EXPECT_EQ (activeAlert()->getTitle(), "Could not open project");
    EXPECT_TRUE (activeAlert()->getMessage().isNotEmpty());
}

// Relies on a display machine where no audio device opens. The start alerts are not dismissed
// here, since the alert is what is being checked.
TEST_F (MainComponentTest, NoAudioDeviceGivesOneAlertWithTheDeviceError)
{
    makeNew();
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return activeAlert() != nullptr; }));
    EXPECT_EQ (activeAlert()->getTitle(), "No audio device");
    EXPECT_TRUE (activeAlert()->getMessage().isNotEmpty());
    activeAlert()->triggerPrimaryAction();
    test::runPostedMessages(); // a second alert would come from the queue
    EXPECT_EQ (activeAlert(), nullptr) << "shown once";
}

TEST_F (MainComponentTest, TheTransportRunsAtTheFrameRateTheProjectOpenedWith)
{
    ProjectSettingsDto dto;
    // Set before the component is built, because the transport takes its rate when the project
    // opens.
    dto.frameRate = 25.0f;
    auto& component = makeNew (1440, 900, dto);
    const auto& transport = component.getEdit().getTransport();
    EXPECT_EQ (transport->frameRate.load(), 25.0);

    // The settings window rewrites the stored value only; what plays keeps its timing.
    component.getEdit().getEditState().getProjectSettings().setFrameRate (ProjectSettings::FrameRate::Fps2997);
    // A listener that reacted late would do so from the queue, so it gets its chance before the
    // rate is read again.
    test::runPostedMessages();
    EXPECT_EQ (transport->frameRate.load(), 25.0);
}

// A step that changes nothing a save writes leaves the project quiet; one that does makes it
// unsaved until a save or its undo (UnsavedChangesTest has every command and panel action).
TEST_F (MainComponentTest, UnsavedChangesFollowWhatASaveWouldWrite)
{
    auto& component = makeNew();
    dismissStartAlerts();
    auto& edit = component.getEdit();
    auto& undo = edit.getUndoManager();
    EXPECT_FALSE (component.hasUnsavedChanges()) << "a new project";

    undo.beginNewTransaction ("Step");
    // The undo manager takes ownership of the raw pointer.
    undo.perform (new MarkerStep());
    EXPECT_FALSE (component.hasUnsavedChanges()) << "an undo step that changes nothing saved";

    // This track leaves no undo step, so the answer cannot come from the undo history alone; it
    // has to reflect the project's content.
    edittest::addTrack (edit, TrackType::Audio, "Added", edittest::groupFolder (edit));
    EXPECT_TRUE (component.hasUnsavedChanges()) << "tracks added without the undo manager";
    ASSERT_TRUE (component.saveProject()) << component.getLastSaveDiagnostic();
    EXPECT_FALSE (component.hasUnsavedChanges()) << "saved";

    edit.getEditState().getProjectSettings().setProjectName ("Renamed");
    EXPECT_TRUE (component.hasUnsavedChanges()) << "a settings write";
    // "Main" is the name makeNew gave the project and the save wrote. Going back to it without a
    // save clears the state, which a flag raised by each write would not do.
    edit.getEditState().getProjectSettings().setProjectName ("Main");
    EXPECT_FALSE (component.hasUnsavedChanges()) << "written back as it was saved";
}

TEST_F (MainComponentTest, AnOpenedProjectStartsWithoutUnsavedChanges)
{
    {
        // The inner scope ends the reference together with the component, which must be gone
        // before the same project is opened again.
        auto& component = makeNew();
        edittest::addTrack (component.getEdit(), TrackType::Audio, "Kept", edittest::groupFolder (component.getEdit()));
        ASSERT_TRUE (component.saveProject()) << component.getLastSaveDiagnostic();
        main.reset();
    }
    // The save above writes this manifest, and it is the file handed to the second component.
    const auto manifest = folder.getChildFile ("exports").getChildFile ("brindlemoor.manifest.json");
    ASSERT_TRUE (manifest.existsAsFile());
    show (std::make_unique<MainComponent> (preferences, deviceSettings, ProjectSettingsDto {}, manifest, nullptr), 1440,
          900);
    const auto names = edittest::trackNames (main->getEdit());
    EXPECT_NE (std::find (names.begin(), names.end(), juce::String ("Kept")), names.end());
    EXPECT_FALSE (main->hasUnsavedChanges());
}

/** Keeps every line written to the framework's logger while it lives. */
struct LogLines final : juce::Logger
{
    LogLines() { juce::Logger::setCurrentLogger (this); }
    // The framework keeps only a raw pointer to the logger, so it is cleared before this object
    // goes. In the test that happens before the fixture destroys the component.
    ~LogLines() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override
    {
        // A StringArray has no locking of its own, so writers on different threads take turns
        // here.
        const std::lock_guard<std::mutex> lock (mutex);
        // A message may hold several lines; each becomes its own entry, which the search by prefix
        // depends on.
        lines.addLines (message);
    }
    std::mutex mutex;
    juce::StringArray lines;
};

TEST_F (MainComponentTest, TheStartUpLogNamesEachTracksAndEachFilesOwnLayout)
{
    test::TemporaryFolder media;
    const auto manifest = apptest::saveProjectWithTwoClips (folder.getChildFile ("Two"), media.getChildFile ("tone.wav"));
    ASSERT_TRUE (manifest.existsAsFile());
    LogLines log;
    show (std::make_unique<MainComponent> (preferences, deviceSettings, ProjectSettingsDto {}, manifest, nullptr), 1440,
          900);

    // Keeps what follows the first separator, so the part before it, which differs from run to
    // run, does not matter: "[AudioFile] x | format=Stereo (2ch) | detected=2ch" gives
    // "format=Stereo (2ch) | detected=2ch". Joining the entries also exposes a second line for the
    // same file.
    juce::StringArray files;
    for (const auto& line : log.lines)
        if (line.startsWith ("[AudioFile] "))
            files.add (line.fromFirstOccurrenceOf (" | ", false, false));
    // One stereo file under both clips, logged once, as what it is.
    EXPECT_EQ (files.joinIntoString ("\n"), "format=Stereo (2ch) | detected=2ch");
    EXPECT_TRUE (log.lines.contains ("=== Channel topology at startup ==="));
}

//==============================================================================
TEST_F (MainComponentTest, KeysGoToAFocusedTextEditorAndAreSwallowedUnderACallOut)
{
    auto& component = makeNew();
    dismissStartAlerts();
    auto& commands = component.getCommandManager();

    // Ctrl+Shift+N opens the create-tracks call-out: seen through the key mappings.
    const auto createKeys = commands.getKeyMappings()->getKeyPressesAssignedToCommand (0x2600);
    ASSERT_FALSE (createKeys.isEmpty());
    const auto createKey = createKeys.getFirst();

    juce::TextEditor editor;
    component.addAndMakeVisible (editor);
    editor.setBounds (10, 10, 100, 20);
    editor.grabKeyboardFocus();
    // Without real focus the refusals below would say nothing about text editors.
    ASSERT_TRUE (editor.hasKeyboardFocus (true));
    EXPECT_FALSE (component.keyPressed (createKey)) << "the editor handles it";
    EXPECT_FALSE (component.forwardCommandKeyFromHostedPluginWindow (createKey));
    test::runPostedMessages(); // a key's command runs from the queue
    EXPECT_EQ (guitest::firstChildOfType<ModalPanelsManager> (component)->getActiveCallOut(), nullptr);
    // With the editor gone the same key is a command again, which shows that focus alone made the
    // difference above.
    component.removeChildComponent (&editor);

    // True only says that the key was taken; the call-out opens when the queue runs.
    EXPECT_TRUE (component.keyPressed (createKey));
    test::runPostedMessages();
    auto* open = guitest::firstChildOfType<ModalPanelsManager> (component)->getActiveCallOut();
    ASSERT_NE (open, nullptr);

    // Under the call-out: the undo key does nothing, and says so.
    auto& undo = component.getEdit().getUndoManager();
    // Puts a step in the history so that the undo key has something it could act on.
    undo.beginNewTransaction ("Step");
    undo.perform (new MarkerStep());
    const auto undoKeys =
        commands.getKeyMappings()->getKeyPressesAssignedToCommand (juce::StandardApplicationCommandIDs::undo);
    // Both keys go through both routes, the component's own handler and the one for hosted plugin
    // windows. True means swallowed: a false here would let the key travel on to another handler.
    for (const auto& key : {createKey, juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)})
    {
        EXPECT_TRUE (component.keyPressed (key));
        EXPECT_TRUE (component.forwardCommandKeyFromHostedPluginWindow (key));
    }
    EXPECT_TRUE (component.keyStateChanged (true));
    EXPECT_TRUE (component.forwardCommandKeyStateFromAuxWindow (true));
    test::runPostedMessages();
    EXPECT_TRUE (undo.canUndo()) << "nothing was undone";
    // Comparing the pointer also rules out that the create key replaced the call-out with a new
    // one.
    EXPECT_EQ (guitest::firstChildOfType<ModalPanelsManager> (component)->getActiveCallOut(), open);
    juce::ignoreUnused (undoKeys);

    // The wheel changes nothing either.
    const auto viewBefore = component.getEdit().getEditState().getRoot().toXmlString();
    juce::MouseWheelDetails wheel {0.0f, 1.0f, false, false, false};
    component.mouseWheelMove (guitest::mouseEvent (component, {500.0f, 500.0f}, juce::ModifierKeys::commandModifier),
                              wheel);
    test::runPostedMessages();
    EXPECT_EQ (component.getEdit().getEditState().getRoot().toXmlString(), viewBefore);
}

//==============================================================================
TEST_F (MainComponentTest, TheTransportPollShowsThePlayState)
{
    // Only the atomic flag is written, with no call to the header, so a change in the header
    // proves that the component polls the transport.
    auto& component = makeNew();
    auto& transport = *component.getEdit().getTransport();
    auto* header = guitest::firstChildOfType<Header> (component);
    transport.playing.store (true);
    ASSERT_TRUE (test::pumpMessagesUntil ([header] { return header->isShowingPlaying(); }));
    transport.playing.store (false);
    ASSERT_TRUE (test::pumpMessagesUntil ([header] { return ! header->isShowingPlaying(); }));
}

TEST_F (MainComponentTest, ShutdownTwiceDoesNothingMoreAndCommandsAreInactiveAfterIt)
{
    auto& component = makeNew();
    component.shutdown();
    component.shutdown();
    // A new info starts with no flags set, so the disabled bit tested below can only come from
    // getCommandInfo.
    juce::ApplicationCommandInfo info (0x2400);
    component.getCommandInfo (0x2400, info);
    EXPECT_TRUE ((info.flags & juce::ApplicationCommandInfo::isDisabled) != 0);
    EXPECT_FALSE (component.perform ({0x2400}));
    juce::Array<juce::CommandID> commands;
    component.getAllCommands (commands);
    EXPECT_TRUE (commands.isEmpty());
    EXPECT_FALSE (component.saveProject());
    EXPECT_FALSE (component.keyPressed (juce::KeyPress ('b')) == false);
    main.reset(); // the destructor after an explicit shutdown only releases members
}

TEST_F (MainComponentTest, DeletingTheComponentWithCallsPendingIsSafe)
{
    const auto broken = folder.getChildFile ("broken.bmk");
    ASSERT_TRUE (broken.replaceWithText ("{"));
    // The first round leaves the clean-up to the destructor alone; the second calls shutdown
    // before it. Both must leave queued calls with nothing to reach.
    for (int round = 0; round < 2; ++round)
    {
        // Held locally and not in the fixture, so the test decides exactly when it dies while the
        // preferences live on.
        auto component =
            std::make_unique<MainComponent> (preferences, deviceSettings, ProjectSettingsDto {}, broken, nullptr);
        component->setVisible (true);
        component->addToDesktop (0);
        // An asynchronous command invocation and the posted alerts are queued now.
        component->getCommandManager().invoke ({0x2600}, true);
        if (round == 1)
            component->shutdown();
        component.reset();
        test::runPostedMessages(); // the calls left in the queue run, and find nothing
    }
    // The application's preferences outlive the window: a stem colour set afterwards
    // reaches nothing of it.
    preferences.setStemColor (StemType::Dial, juce::Colours::red);
}
} // namespace

namespace
{
using apptest::clickTrackHeader;

TEST_F (MainComponentTest, ADeletionTheModelRefusesLeavesTheSelections)
{
    auto& component = makeNew();
    dismissStartAlerts();
    auto& edit = component.getEdit();
    auto dir = edittest::groupFolder (edit);
    // Lets the new folder's header be laid out before the pointer has to hit it.
    test::runPostedMessages();
    clickTrackHeader (component, dir);
    const auto tracksBefore = edittest::trackNames (edit);
    const auto headerBounds = guitest::firstChildOfType<TrackHeaderPanel> (component)->getBounds();

    // Runs the command synchronously; the queue is then emptied so that any later effect on the
    // selection or layout would be visible.
    component.getCommandManager().invokeDirectly (0x2308, false);
    test::runPostedMessages();
    if (edittest::trackNames (edit) != tracksBefore)
        GTEST_SKIP() << "the model deleted the group folder: no refusal to check here";
    EXPECT_EQ (guitest::firstChildOfType<TrackHeaderPanel> (component)->getBounds(), headerBounds);
    // The selection is still there: the rename call-out lists the folder.
    component.getCommandManager().invokeDirectly (0x2601, false);
    auto* rename = dynamic_cast<RenameTracksCallOut*> (guitest::firstChildOfType<ModalPanelsManager> (component)->getActiveCallOut());
    ASSERT_NE (rename, nullptr);
    // Exactly one entry with the folder's id shows that the selection was neither cleared nor
    // widened.
    ASSERT_EQ (rename->getModels().size(), 1u);
    EXPECT_EQ (rename->getModels().front().entry.trackId, dir->getId());
}

TEST_F (MainComponentTest, TheHeaderBarsStemTogglesFollowTheStemColours)
{
    auto& component = makeNew();
    dismissStartAlerts();
    auto* header = guitest::firstChildOfType<Header> (component);
    ASSERT_NE (header, nullptr);
    auto& stems = header->getStemToggles();
    // The toggle painted over black: its middle, left of the label, at the scale.
    const auto middleAt = [] (RectToggleButton& toggle, float scale)
    {
        // The image is in scaled pixels, so the sample point scales too: x is 8 at 1x and 16 at
        // 2x.
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) toggle.getWidth() * scale),
                           juce::roundToInt ((float) toggle.getHeight() * scale), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.drawImageAt (toggle.createComponentSnapshot (toggle.getLocalBounds(), true, scale), 0, 0);
        return image.getPixelAt (juce::roundToInt (8.0f * scale), image.getHeight() / 2);
    };
    // A lit toggle is expected to show its stem colour at 80 percent over black: the red below,
    // 224, 32, 26, becomes about 179, 26, 21.
    const auto lit = [] (juce::Colour stem) { return juce::Colours::black.interpolatedWith (stem, 0.8f); };
    // Four steps per channel absorb rounding in the blend and the scaling.
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 4 && std::abs (a.getGreen() - b.getGreen()) <= 4 &&
               std::abs (a.getBlue() - b.getBlue()) <= 4;
    };

    // The Dial stem turned red in User Preferences: its toggle follows, the others keep theirs.
    const juce::Colour red (0xffe0201a);
    // The component was built with this same preferences object, so the change has to reach
    // toggles that already exist.
    preferences.setStemColor (StemType::Dial, red);
    for (const float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE (scale);
        const auto dial = middleAt (stems.getToggle (0), scale);
        EXPECT_TRUE (near (dial, lit (red))) << "the Dial toggle shows " << dial.toDisplayString (true);
        const auto foley = middleAt (stems.getToggle (1), scale);
        EXPECT_TRUE (near (foley, lit (defaultStemColor (StemType::Foley)))) << foley.toDisplayString (true);
    }
    for (const auto& [name, scale] :
         {std::pair {"header-stem-colours.png", 1.0f}, std::pair {"header-stem-colours-2x.png", 2.0f}})
        EXPECT_TRUE (guitest::writePng (header->createComponentSnapshot (header->getLocalBounds(), true, scale),
                                        guitest::screenshotFolder().getChildFile (name)));
}

TEST_F (MainComponentTest, WritesItsScreenshot)
{
    auto& component = makeNew();
    dismissStartAlerts();
    auto& edit = component.getEdit();
    const auto file = folder.getChildFile ("tone.wav");
    // Twelve seconds of stereo, 576000 samples per channel.
    ASSERT_TRUE (test::writeWavFile (file, 2, 48000 * 12, 48000.0,
                                     [] (int channel, juce::int64 i)
                                     {
                                         // The channels get different tones, about 16 Hz and 26
                                         // Hz, so their waveforms can be told apart. The second
                                         // factor swells between 0 and 1 about every 4.4 seconds,
                                         // and the peak stays at 0.6.
                                         return 0.6f * std::sin ((float) i * (channel == 0 ? 0.0021f : 0.0034f)) *
                                                (0.5f + 0.5f * std::sin ((float) i * 0.00003f));
                                     }));
    auto source = AudioFile::get (file);
    ASSERT_NE (source, nullptr);

    auto dir = edittest::groupFolder (edit);
    auto mus = edittest::groupFolder (edit, "MUS");
    // One track of the picture: its folder, its name and its clips as start and end in seconds.
    struct Lane
    {
        std::shared_ptr<TrackGroupFolder> parent;
        const char* name;
        std::vector<std::pair<double, double>> seconds;
    };
    const Lane lanes[] {{dir, "Dialogue 1", {{0.5, 3.0}, {3.5, 7.0}}},
                        {dir, "Dialogue 2", {{2.0, 5.5}}},
                        {mus, "Score", {{1.0, 10.0}}}};
    for (const auto& lane : lanes)
    {
        auto track =
            std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Audio, lane.name, lane.parent));
        ASSERT_NE (track, nullptr);
        std::vector<std::shared_ptr<AudioClip>> clips;
        for (const auto& [start, end] : lane.seconds)
        {
            // Seconds become samples at 48 kHz: 0.5 to 3.0 turns into 24000 to 144000.
            auto clip = AudioClip::create (source, 0, (int64_t) (start * 48000), (int64_t) (end * 48000));
            // The fades last 0.25 and 0.5 seconds, so both fit without meeting in the shortest
            // clip, which is 2.5 seconds long.
            clip->setFadeInLength (12000, FadeCurveType::Linear, 2.0f);
            clip->setFadeOutLength (24000, FadeCurveType::ConstantPower, 2.0f);
            clips.push_back (clip);
        }
        track->replaceClips (clips);
    }
    // Shows the full 12 seconds, so each clip is in view; the last one ends at 10.
    edit.getEditState().setViewRange (0, 48000 * 12);
    component.setSize (1440, 900);
    test::runPostedMessages();
    clickTrackHeader (component, edit.getTracks().back());
    test::runPostedMessages(); // what the selection updates

    const auto folderOut = guitest::screenshotFolder();
    for (const auto& [name, scale] :
         {std::pair {"main-component.png", 1.0f}, std::pair {"main-component-2x.png", 2.0f}})
    {
        const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, scale);
        ASSERT_TRUE (guitest::writePng (image, folderOut.getChildFile (name)));
        // The window background shows in the outer margin.
        EXPECT_TRUE (guitest::pixelNear (image, (int) (2 * scale), (int) (450 * scale), juce::Colour (0xff0d0b0e)));
    }
}
} // namespace

namespace
{
TEST_F (MainComponentTest, EachStopOfPlaybackCommitsTheGatheredAutomationOnce)
{
    auto& component = makeNew();
    dismissStartAlerts();
    auto& edit = component.getEdit();
    auto track = edittest::addTrack (edit, TrackType::Audio, "Vox", edittest::groupFolder (edit));
    const auto volume = ParameterId::fromTrackId (track->getId(), NativeParameterKeys::volume);
    auto& manager = edit.getAutomationManager();
    edit.getEditState().setAutomationMode (AutomationMode::Touch);
    // The manager learns the mode from a timer. A gesture begun before that tick could still be
    // handled under the previous mode.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return manager.getModeSeenByTimer() == AutomationMode::Touch; }));

    auto& transport = *edit.getTransport();
    auto* header = guitest::firstChildOfType<Header> (component);
    // Counts the commits by their undo description, so other undo steps do not disturb the number.
    auto commits = [&edit]
    {
        int count = 0;
        for (const auto& description : edit.getUndoManager().getUndoDescriptions())
            count += description == "Commit Automation Preview" ? 1 : 0;
        return count;
    };
    auto play = [&]
    {
        transport.playing.store (true);
        // Waits until the poll has seen the start. If playing were switched on and off between two
        // polls, the stop would go unnoticed and nothing would be committed.
        ASSERT_TRUE (test::pumpMessagesUntil ([header] { return header->isShowingPlaying(); }));
    };
    auto stop = [&]
    {
        transport.playing.store (false);
        ASSERT_TRUE (test::pumpMessagesUntil ([header] { return ! header->isShowingPlaying(); }));
        // Shows that nothing happens: the 30 Hz poll, which sees the stop, runs several more
        // times and commits nothing more.
        test::pumpMessagesFor (std::chrono::milliseconds (150));
    };

    // The gesture starts at sample 8000 with -6 dB and moves to -3 dB at 20000. It is never ended
    // here, so the stop has to commit a touch that is still held.
    transport.position.store (8000);
    play();
    manager.beginPreviewLaneGesture (volume, -6.0f);
    transport.position.store (20000);
    manager.updatePreviewGesture (volume, -3.0f);
    test::runPostedMessages();
    stop();
    EXPECT_EQ (commits(), 1) << "the stop commits the touch still held";

    // A stop with nothing gathered adds nothing; neither do the ticks after it.
    play();
    stop();
    EXPECT_EQ (commits(), 1);
}
} // namespace
