/*
 * Each test opens one panel by invoking a command id, waits for the expected type to appear,
 * drives it with keys and pointer, then checks the track map, the preferences or the stored
 * settings. Input travels through the X server and arrives some time after xdotool sends it, so
 * steps are separated by pumping the message loop until a visible result holds. Keyboard focus is
 * the usual gate: text goes to whatever has focus, so a field is confirmed focused before the test
 * types into it. The fixture supplies the shared helpers for waiting, clicking, typing, selecting
 * tracks and taking screenshots, and the tests rely on them in that order.
 */
#include "OnScreenMainComponent.h"

#include "Gui/Components/Track/TrackHeader/TrackHeader.h"
#include "Gui/Components/Track/TrackHeader/TrackHeaderPanel.h"
#include "Gui/GuiTestSupport.h"
#include "Gui/Windows/ColorPickerCallOut.h"
#include "Gui/Windows/CreateNewTrackCallOut.h"
#include "Gui/Windows/DeviceConfigurationWindowContent.h"
#include "Gui/Windows/ExportTemplateCallOut.h"
#include "Gui/Windows/ProjectSettingsWindowContent.h"
#include "Gui/Windows/RenameTracksCallOut.h"
#include "Gui/Windows/UserPreferencesWindowContent.h"
#include "Model/Edit.h"
#include "Model/EditTestSupport.h"
#include "Model/FolderTrack.h"
#include "Model/Track.h"
#include "Model/TrackGroupFolder.h"
#include "Persistence/TemplateLoader.h"
#include "TestSupport.h"
#include "Video/Views/VideoView.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

// The call-outs and settings windows in the main window's content on a real project, on
// screen under the test display: each opened through its command, driven with real keys and
// the real pointer (xdotool), then the model read back. Each writes its screenshot (1x and
// 2x) to build/test/screenshots.

namespace
{
using namespace std::chrono_literals;

using apptest::waitForToolWindow;
using guitest::firstChildOfType;

struct CallOutsAndSettingsWindow : apptest::OnScreenMainComponentTest
{
    // Returns null when the time runs out or when the active call-out is of another type, so
    // callers assert on the result before using it. The pointer is only borrowed: tests stop using
    // it once they have seen the call-out close.
    template <typename Panel>
    Panel* waitForCallOut()
    {
        Panel* panel = nullptr;
        // The cast is repeated on every poll and its result kept, so the value returned is the one
        // that ended the wait.
        test::pumpMessagesUntil ([&] { return (panel = dynamic_cast<Panel*> (host().getActiveCallOut())) != nullptr; }, 20s);
        return panel;
    }

    // The false makes the command run before this returns, but its panel may still show up later,
    // which is why a wait follows each call.
    void invoke (int commandId) { main->getCommandManager().invokeDirectly (commandId, false); }

    // The offset is in the component's own coordinates. A zero offset means the centre, so the
    // exact top-left corner cannot be asked for: (0, 0) clicks the middle, while (10, 4) clicks 10
    // right of and 4 below the corner.
    static void click (juce::Component& component, juce::Point<int> offset = {})
    {
        clickWithPointer (offset.isOrigin() ? component.getScreenBounds().getCentre() : component.getScreenPosition() + offset);
    }

    // Takes xdotool key names, with "+" joining a chord, as in "ctrl+equal". The key goes to the
    // window that has the focus, not to a component chosen here.
    static void keys (const juce::String& names) { test::runXdotool ({"key", "--clearmodifiers", names}); }
    // The "--" ends xdotool's options, so text with a leading minus, such as "-12.5", is typed and
    // not read as an option.
    static void type (const juce::String& text) { test::runXdotool ({"type", "--delay", "30", "--", text}); }

    /** Waits until the component holds the keyboard focus of a focused window. */
    static bool focused (juce::Component& component)
    {
        // Both halves matter: JUCE may name a focused component while the window itself lacks the
        // system focus, and real keys would then go elsewhere. The false leaves out focused
        // children, so the component must hold the focus itself.
        return test::pumpMessagesUntil (
            [&]
            {
                auto* peer = component.getPeer();
                return peer != nullptr && peer->isFocused() && component.hasKeyboardFocus (false);
            },
            20s);
    }

    /** Clicks the name on the track's header, which leaves its clicks to the header: a plain
        click selects the track, a Shift-click extends the selection to it. */
    void selectTrack (const std::shared_ptr<Track>& track, bool extend = false)
    {
        auto* headers = firstChildOfType<TrackHeaderPanel> (*main);
        // The header may be built after the track was added, so its entry is awaited before at()
        // looks it up.
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return headers->getHeaders().count (track->getId()) == 1; }, 20s));
        auto& header = *headers->getHeaders().at (track->getId());
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return header.getNameLabel().isShowing(); }, 20s));
        // Shift is held by its own xdotool call so that it is down during the real click. It has
        // to be released before the next assertion, since a failure there returns early and would
        // leave the key held in the X server for later input.
        if (extend)
            test::runXdotool ({"keydown", "shift"});
        click (header.getNameLabel());
        if (extend)
            test::runXdotool ({"keyup", "shift"});
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return header.isTrackSelected(); }, 20s));
    }

    // A track without a header counts as not selected, so this can be polled for tracks whose
    // headers are still to be made.
    bool isSelected (const juce::String& id) const
    {
        auto* headers = firstChildOfType<TrackHeaderPanel> (*main);
        const auto found = headers->getHeaders().find (id);
        return found != headers->getHeaders().end() && found->second->isTrackSelected();
    }

    /** The component's picture at 1x and 2x, named after the call-out or window. */
    static void screenshot (juce::Component& component, const juce::String& name)
    {
        test::runPostedMessages(); // the layout the last step queued
        // The whole top-level component is drawn, so the picture shows a call-out within its
        // window. For the name "rename-tracks" the files are rename-tracks.png and
        // rename-tracks-2x.png.
        auto* top = component.getTopLevelComponent();
        for (const auto scale : {1.0f, 2.0f})
        {
            const auto image = top->createComponentSnapshot (top->getLocalBounds(), true, scale);
            const auto file = name + (scale > 1.0f ? "-2x.png" : ".png");
            EXPECT_TRUE (guitest::writePng (image, guitest::screenshotFolder().getChildFile (file))) << file;
        }
    }

};

// Row 0 keeps the selected folder as its target, while rows 1 and 2 are switched to the group
// folder. With counts of 1, 1 and 2 this makes four tracks: one in Scenes and three in Dir.
TEST_F (CallOutsAndSettingsWindow, ThreeCreateRowsOneInsideTheSelectedFolderMakeSelectedTracks)
{
    auto& edit = main->getEdit();
    const auto dir = edittest::groupFolder (edit);
    // Scenes lies inside the group folder, which gives the rows two possible parents to tell
    // apart.
    const auto scenes = edittest::addTrack (edit, TrackType::Folder, "Scenes", dir);
    selectTrack (scenes);

    invoke (0x2600);
    auto* callOut = waitForCallOut<CreateNewTrackCallOut>();
    ASSERT_NE (callOut, nullptr);
    ASSERT_TRUE (focused (callOut->getRow (0)->getCountField()));

    // Command with "=" and with the keypad plus add a row after the focused one and focus it.
    keys ("ctrl+equal");
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return callOut->getNumRows() == 2; }));
    ASSERT_TRUE (focused (callOut->getRow (1)->getCountField()));
    keys ("ctrl+KP_Add");
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return callOut->getNumRows() == 3; }));
    ASSERT_TRUE (focused (callOut->getRow (2)->getCountField()));
    // This lands in row 2's count field, confirmed as focused just above. The other rows keep
    // their default, which makes one track each.
    type ("2");

    // Rows 1 and 2 go to their categories; row 1 gets a name of its own.
    click (callOut->getRow (2)->getCheckbox());
    // Unticking the box changes the row's parent, and an untouched name field follows it: row 2
    // later reads "Dir" where row 0 still reads "Scenes".
    click (callOut->getRow (1)->getCheckbox());
    click (callOut->getRow (1)->getNameField());
    ASSERT_TRUE (focused (callOut->getRow (1)->getNameField()));
    type ("Room tone");

    // Row 0 is never removed, whichever minus asks.
    click (callOut->getRow (0)->getCountField());
    // The focus must be in row 0, because the minus keys act on the focused row.
    ASSERT_TRUE (focused (callOut->getRow (0)->getCountField()));
    keys ("ctrl+minus");
    keys ("ctrl+KP_Subtract");
    // Shows that nothing happens: the keys come from the X server, so this gives them a time
    // to remove a row, and none may.
    test::pumpMessagesFor (100ms);
    ASSERT_EQ (callOut->getNumRows(), 3);
    EXPECT_EQ (callOut->getRow (0)->getNameField().getText(), "Scenes");
    EXPECT_EQ (callOut->getRow (1)->getNameField().getText(), "Room tone");
    EXPECT_EQ (callOut->getRow (2)->getNameField().getText(), "Dir");
    EXPECT_EQ (callOut->getRow (2)->getCountField().getText(), "2");
    screenshot (*callOut, "create-tracks");

    // The map also holds the folders, so the size is taken just before Return and compared as a
    // difference.
    const auto before = edit.getTrackMap().size();
    // Return is pressed in row 1, yet the tracks of all three rows are expected: it confirms the
    // panel, not the row.
    click (callOut->getRow (1)->getNameField());
    keys ("Return");
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! host().hasActiveCallOut(); }, 20s));
    ASSERT_EQ (edit.getTrackMap().size(), before + 4);

    std::vector<std::shared_ptr<Track>> made;
    // Only folders were added by this test, so filtering on audio tracks finds exactly the new
    // ones.
    for (const auto& [id, track] : edit.getTrackMap())
        if (track != nullptr && track->getType() == TrackType::Audio)
            made.push_back (track);
    ASSERT_EQ (made.size(), 4u);
    int inScenes = 0, roomTone = 0, inDir = 0;
    for (const auto& track : made)
    {
        inScenes += track->getParent() == scenes.get() ? 1 : 0;
        inDir += track->getParent() == dir.get() ? 1 : 0;
        roomTone += track->getName().startsWith ("Room tone") ? 1 : 0;
        // Selection shows on the headers, which can lag behind the model, so it is polled while
        // the parents above are read at once.
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return isSelected (track->getId()); }, 20s)) << track->getName();
    }
    EXPECT_EQ (inScenes, 1);
    EXPECT_EQ (inDir, 3);
    EXPECT_EQ (roomTone, 1);
    EXPECT_FALSE (isSelected (scenes->getId())) << "the new tracks replace the selection";
}

TEST_F (CallOutsAndSettingsWindow, CreateRowsGrowThePanelToHalfTheWindowThenScrollToTheFocusedRow)
{
    invoke (0x2600);
    auto* callOut = waitForCallOut<CreateNewTrackCallOut>();
    ASSERT_NE (callOut, nullptr);
    ASSERT_TRUE (focused (callOut->getRow (0)->getCountField()));
    // Begins with the one row the panel opens with, so eleven key presses give twelve rows.
    // Waiting after each press keeps the count in step with the keys.
    for (int rows = 2; rows <= 12; ++rows)
    {
        keys ("ctrl+equal");
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return callOut->getNumRows() == rows; }));
    }
    // The expected 450 follows from a main window 900 high, and must change along with that size.
    EXPECT_EQ (callOut->getHeight(), 450) << "half the window";
    auto& viewport = callOut->getViewport();
    // Scrolling is minimal: just enough to show the row's field.
    const auto shows = [&] (int row)
    {
        auto& field = callOut->getRow (row)->getCountField();
        // The field's bounds are moved into the scrolled content's coordinates, the same space as
        // the view position. A field whose top is at 19 is shown with the view at 19 but not with
        // it at 20, as its first pixel row would be cut off.
        const auto bounds = viewport.getViewedComponent()->getLocalArea (&field, field.getLocalBounds());
        return bounds.getY() >= viewport.getViewPositionY()
               && bounds.getBottom() <= viewport.getViewPositionY() + viewport.getViewHeight();
    };
    // Scrolling follows the focus, so the view is checked only once the last row's field has it.
    ASSERT_TRUE (focused (callOut->getRow (11)->getCountField()));
    EXPECT_TRUE (shows (11)) << "the new last row was scrolled into view";
    EXPECT_FALSE (shows (0));

    // Tab runs through the last row and wraps to the first, which scrolls back into view.
    for (int i = 0; i < 4; ++i)
        keys ("Tab"); // kind, category, name; the box is disabled without a folder
    // Three presses visit the row's other controls and the fourth wraps round. A control added to
    // the row, or a selected folder that enables the box, would change the number of presses
    // needed.
    ASSERT_TRUE (focused (callOut->getRow (0)->getCountField()));
    EXPECT_TRUE (shows (0));
    // Minimal scrolling upwards stops as soon as the field's top meets the view's top, so the
    // position ends at 19 and not at 0.
    EXPECT_EQ (viewport.getViewPositionY(), 6 + 13) << "the field's top at the view's top";
    keys ("Escape");
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! host().hasActiveCallOut(); }));
}

// Covers one row for each selected track, the Tab order in both directions, and the new names
// reaching both the model and the headers.
TEST_F (CallOutsAndSettingsWindow, TwoSelectedTracksAreRenamedWithTabGoingRoundTheRows)
{
    auto& edit = main->getEdit();
    const auto dir = edittest::groupFolder (edit);
    const auto first = edittest::addTrack (edit, TrackType::Audio, "Take 1", dir);
    const auto second = edittest::addTrack (edit, TrackType::Audio, "Take 2", dir);
    selectTrack (first);
    // Extends the selection; a plain click would replace it and leave only one row to rename.
    selectTrack (second, true);

    invoke (0x2601);
    auto* callOut = waitForCallOut<RenameTracksCallOut>();
    ASSERT_NE (callOut, nullptr);
    ASSERT_EQ (callOut->getNumRows(), 2);
    auto& top = callOut->getRow (0)->getNewNameField();
    auto& bottom = callOut->getRow (1)->getNewNameField();
    // Nothing was clicked, so this also checks that the first row's field takes the focus on
    // opening. Each later focus check keeps the next word from landing in the field just left.
    ASSERT_TRUE (focused (top));
    type ("Boom");
    keys ("Tab");
    ASSERT_TRUE (focused (bottom));
    type ("Lav");
    keys ("Tab");
    ASSERT_TRUE (focused (top)) << "Tab wraps to the first row";
    keys ("shift+Tab");
    ASSERT_TRUE (focused (bottom)) << "Shift-Tab wraps to the last row";
    screenshot (*callOut, "rename-tracks");
    keys ("Return");

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! host().hasActiveCallOut(); }, 20s));
    EXPECT_EQ (first->getName(), "Boom");
    EXPECT_EQ (second->getName(), "Lav");
    auto* headers = firstChildOfType<TrackHeaderPanel> (*main);
    // The model is read directly above, but the label is polled because it may be refreshed after
    // the call-out closes. The header's entry is known to exist, since selectTrack waited for it.
    EXPECT_TRUE (test::pumpMessagesUntil (
        [&] { return headers->getHeaders().at (first->getId())->getNameLabel().getText() == "Boom"; }, 20s))
        << "the headers show the new names";
}

TEST_F (CallOutsAndSettingsWindow, ATemplateIsExportedIntoTheChosenFolderAndReadsBack)
{
    edittest::addTrack (main->getEdit(), TrackType::Audio, "Dialogue", edittest::groupFolder (main->getEdit()));
    invoke (0x2401);
    auto* callOut = waitForCallOut<ExportTemplateCallOut>();
    ASSERT_NE (callOut, nullptr);
    const auto target = folder.getChildFile ("Templates");
    // Stands in for the folder dialog and answers at once with the target. The lambda holds its
    // own copy of the path, so it does not depend on this function's local.
    callOut->setDirectoryChooser ([target] (const juce::File&, std::function<void (const juce::File&)> done)
                                  { done (target); });
    click (callOut->getChooseButton());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return callOut->getTargetFolder() == target; }));

    click (callOut->getNameEditor());
    ASSERT_TRUE (focused (callOut->getNameEditor()));
    // Selects the proposed name so that the typed one replaces it instead of being added to it.
    keys ("ctrl+a");
    type ("Spotting");
    click (callOut->getIncludePluginsCheckbox());
    ASSERT_TRUE (callOut->getIncludePluginsCheckbox().getToggleState());
    // Ticking the box took the pointer away from the name, so the editor is clicked again and
    // Return is pressed from there.
    click (callOut->getNameEditor());
    screenshot (*callOut, "export-template");
    keys ("Return");

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! host().hasActiveCallOut(); }, 20s));
    const auto file = target.getChildFile ("Spotting.bmtemplate");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (TemplateLoader::readTemplateName (file), "Spotting");
}

// Checks that edits are stored as they are made: the colour after a drag on the ring, then two
// numbers typed without confirming them with Return.
TEST_F (CallOutsAndSettingsWindow, PreferencesAreTypedAndADragOnTheHueRingStoresTheStemColour)
{
    invoke (0x2606);
    auto* content = waitForToolWindow<UserPreferencesWindowContent> ("User Preferences");
    ASSERT_NE (content, nullptr);
    screenshot (*content, "user-preferences");

    // The swatch opens the picker in the window; a drag on the ring stores every colour.
    auto& row = content->getInterfacePanel().getStemRow (StemType::Music);
    // The swatch is an area inside the row and not a component of its own, so the click is aimed
    // by an offset within the row.
    click (row, row.getSwatchBounds().getCentre());
    ColorPickerCallOut* picker = nullptr;
    // This picker lives in the preferences window's own modal layer, not in the main window's
    // host, so waitForCallOut would not find it.
    ASSERT_TRUE (test::pumpMessagesUntil (
        [&] { return (picker = dynamic_cast<ColorPickerCallOut*> (content->getModalLayer().getActivePanel())) != nullptr; }));
    auto& ring = picker->getPicker();
    // The ring's centre is a fractional position inside the component. It is rounded and added to
    // the screen position because xdotool works in whole screen pixels.
    const auto centre = ring.getScreenPosition() + ring.ringCentre().roundToInt();
    const int radius = juce::roundToInt (OklchHuePicker::ringMidRadius());
    // The drag runs from the right of the ring through the bottom to the left, along the middle of
    // its band. With a centre of (500, 400) and a radius of 80 the points are (580, 400), (500,
    // 480) and (420, 400). The --sync option makes xdotool wait until the pointer has moved.
    test::runXdotool ({"mousemove", "--sync", juce::String (centre.x + radius), juce::String (centre.y)});
    test::runXdotool ({"mousedown", "1"});
    test::runXdotool ({"mousemove", "--sync", juce::String (centre.x), juce::String (centre.y + radius)});
    test::runXdotool ({"mousemove", "--sync", juce::String (centre.x - radius), juce::String (centre.y)});
    screenshot (*picker, "color-picker");
    test::runXdotool ({"mouseup", "1"});
    const auto picked = picker->getCurrentColour();
    // Proves that the drag changed something; if the default were still in place, the comparisons
    // below could pass without any drag.
    EXPECT_NE (picked, defaultStemColor (StemType::Music));
    EXPECT_EQ (preferences.getStemColor (StemType::Music), picked);
    EXPECT_EQ (row.getHexField().getText(), StemColorRow::colorToHex (picked));
    keys ("Escape");
    // The modal layer has to be empty before the window's tabs are clicked.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return content->getModalLayer().getActivePanel() == nullptr; }));

    // Typed fields write on every keystroke, a negative send level included.
    auto& tabs = content->getTabBar();
    // Tabs are areas of one bar, so they too are clicked by offset. Index 1 brings up the
    // transport panel here, and index 3 the mixing panel further down.
    click (tabs, tabs.getTabBounds()[1].getCentre());
    auto* speed = content->getTransportPanel().getRows().getRows().front()->getTextEditor();
    click (*speed);
    ASSERT_TRUE (focused (*speed));
    keys ("ctrl+a");
    type ("250");
    // Typing passes through 2 and 25 on the way, so the wait is for the final value and not for
    // the first change.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return preferences.getFastForwardSpeed() == 250; })) << speed->getText();

    click (tabs, tabs.getTabBounds()[3].getCentre());
    auto* level = content->getMixingPanel().getRows().getRows().front()->getTextEditor();
    click (*level);
    ASSERT_TRUE (focused (*level));
    keys ("ctrl+a");
    type ("-12.5");
    // The value -12.5 has an exact float representation, so comparing with == is sound here.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return preferences.getDefaultSendLevel() == -12.5f; }))
        << level->getText();
    EXPECT_EQ (level->getText(), "-12.5");
}

TEST_F (CallOutsAndSettingsWindow, CtrlNineInTheDialColourFieldShowsTheVideoWindowAndTypesNothing)
{
    // The video window is recognised by the type of its content, not by its title. No such window
    // and a hidden one both count as not showing.
    const auto videoWindowShowing = []
    {
        for (auto* window : guitest::desktopComponents())
            if (auto* document = dynamic_cast<juce::DocumentWindow*> (window);
                document != nullptr && dynamic_cast<VideoView*> (document->getContentComponent()) != nullptr)
                return document->isVisible();
        return false;
    };
    // The command is a toggle, so a window that was already open would be hidden by the key and
    // the test would mean the opposite.
    ASSERT_FALSE (videoWindowShowing()) << "a new project opens without it";

    invoke (0x2606);
    auto* content = waitForToolWindow<UserPreferencesWindowContent> ("User Preferences");
    ASSERT_NE (content, nullptr);
    auto& field = content->getInterfacePanel().getStemRow (StemType::Dial).getHexField();
    const auto colour = field.getText();
    ASSERT_EQ (colour.length(), 6);
    click (field);
    ASSERT_TRUE (focused (field));

    // The key goes to its command, "Toggle Video Window", through the tool window.
    keys ("ctrl+9");
    // Waiting for the window first gives the checks below their meaning: by then the key has been
    // handled, so an unchanged field shows that it was not typed as well.
    EXPECT_TRUE (test::pumpMessagesUntil (videoWindowShowing, 20s)) << "Ctrl+9 never reached its command";
    EXPECT_EQ (field.getText(), colour) << "the field typed the key";
    EXPECT_EQ (preferences.getStemColor (StemType::Dial), StemColorRow::parseHex (colour));

    // The field's own Ctrl keys still edit it: select all, copy, type over, paste back.
    ASSERT_TRUE (focused (field));
    keys ("ctrl+a");
    // The copy needs the full selection in place first. The range is half-open, so 0 to 6 covers
    // all six characters checked earlier.
    ASSERT_TRUE (
        test::pumpMessagesUntil ([&] { return field.getHighlightedRegion() == juce::Range<int> (0, 6); }, 20s));
    keys ("ctrl+c");
    type ("00");
    // Two characters can't be mistaken for the six-character colour, so the text coming back later
    // must be the paste.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return field.getText() == "00"; }, 20s)) << field.getText();
    keys ("ctrl+a");
    keys ("ctrl+v");
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return field.getText() == colour; }, 20s)) << field.getText();
}

TEST_F (CallOutsAndSettingsWindow, ProjectSettingsStore44Point1KilohertzChosenFromTheList)
{
    // Kept for the last check: the choice changes the stored setting while the running edit's rate
    // is expected to stay as it was.
    const auto projectRate = main->getEdit().getEditState().getProjectSampleRate();
    invoke (0x2607);
    auto* content = waitForToolWindow<ProjectSettingsWindowContent> ("Project Settings");
    ASSERT_NE (content, nullptr);
    screenshot (*content, "project-settings");

    auto* rate = content->getTabRows (0).getRows()[1]->getDropdown();
    ASSERT_EQ (rate->comboBox.getText(), "48 kHz");
    // The menu opens in desktop components of its own, so the ones present before the click are
    // recorded to tell the menu apart from them.
    const auto before = guitest::desktopComponents();
    click (*rate);
    std::vector<juce::Point<int>> items;
    // Requiring both items avoids aiming at a list that is still opening. The first is the 44.1
    // kHz entry, as the stored value below confirms.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return (items = guitest::openedMenuItemCentres (before)).size() == 2; }, 20s))
        << "the list never opened";
    guitest::chooseMenuItemWithPointer (items[0]);

    auto& settings = main->getEdit().getEditState().getProjectSettings();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return settings.getSampleRate() == ProjectSettings::SampleRate::Rate44100; }));
    // Reads the property tree directly, besides the typed getter. A missing child or property
    // would convert to 0.0 in JUCE and fail the comparison without crashing.
    EXPECT_EQ ((double) settings.getRoot().getChildWithName ("SESSION_CONFIG").getProperty ("sampleRate"), 44100.0);
    EXPECT_EQ (main->getEdit().getEditState().getProjectSampleRate(), projectRate) << "the engine's rate stays";
}

TEST_F (CallOutsAndSettingsWindow, DeviceConfigurationListsTheJackServersOutputs)
{
    // Skipping leaves the test at once, so nothing below runs without a server.
    if (juce::SystemStats::getEnvironmentVariable ("BRINDLEMOOR_TEST_JACK_SERVER", {}).isEmpty())
        GTEST_SKIP() << "needs the test run's JACK server (scripts/test starts it)";
    ASSERT_EQ (test::useJackServer(), "");
    invoke (0x2608);
    auto* content = waitForToolWindow<DeviceConfigurationWindowContent> ("Device Configuration");
    ASSERT_NE (content, nullptr);
    screenshot (*content, "device-configuration");

    juce::StringArray jackOutputs;
    {
        // A separate device manager gives an independent list to compare with the window's. The
        // block ends its life before the menu is used.
        juce::AudioDeviceManager manager;
        // Asking for the types also makes JUCE scan them, which has to happen before their device
        // names are read. The false asks for outputs rather than inputs.
        for (auto* type : manager.getAvailableDeviceTypes())
            if (type->getTypeName() == "JACK")
                jackOutputs = type->getDeviceNames (false);
    }
    ASSERT_FALSE (jackOutputs.isEmpty()) << "the JACK type lists the server's clients";
    auto* interface = content->getTabRows (0).getRows().front()->getDropdown();
    juce::StringArray offered;
    for (int i = 0; i < interface->comboBox.getNumItems(); ++i)
        offered.add (interface->comboBox.getItemText (i));
    // Only containment is required, so the drop-down may offer further entries beside JACK's.
    for (const auto& name : jackOutputs)
        EXPECT_TRUE (offered.contains (name)) << name << " in " << offered.joinIntoString (", ");

    // Choosing one with the pointer stores it, and nothing else changes.
    const auto before = guitest::desktopComponents();
    click (*interface);
    std::vector<juce::Point<int>> items;
    // The menu must show as many items as the combo box holds, because the next step uses one
    // index for both lists. If the box offers A, B, C and JACK's first output is B, index 1 picks
    // the second menu position.
    ASSERT_TRUE (test::pumpMessagesUntil (
        [&] { return (items = guitest::openedMenuItemCentres (before)).size() == (size_t) offered.size(); }, 20s));
    const int index = offered.indexOf (jackOutputs[0]);
    guitest::chooseMenuItemWithPointer (items[(size_t) index]);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return deviceSettings.getHardwareAudioInterface() == jackOutputs[0]; }));
    EXPECT_EQ (deviceSettings.getAudioOutput(), "");
}
} // namespace
