/*
 * Builds the preferences content over a UserPreferences object and a plugin catalogue, acts on it
 * as a user would, and compares the controls with the stored preferences. Rows write into the
 * preferences as they are edited, so the tests read the getters straight afterwards, and a second
 * window over the same object must show the same values. Text fields need the message queue run
 * before their change arrives, which the helpers do after each character. The colour picker and
 * the plugin picker both open in the content's modal layer, so those tests fetch the active panel
 * from there and cast it to the type they expect.
 */
#include "Audio/PluginCatalog.h"
#include "Gui/GuiTestSupport.h"
#include "Gui/Panels/PluginChain/PluginPickerModal.h"
#include "Gui/Windows/ColorPickerCallOut.h"
#include "Gui/Windows/UserPreferencesWindowContent.h"
#include "Model/UserPreferences.h"
#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

// The "User Preferences" window built over a real UserPreferences: the settings pattern
// (nothing written while building, write-through on every keystroke and choice, separators and
// stacked rows, tabs that only switch visibility) and one table per panel of what each row
// shows and writes.

namespace user_preferences_test
{
using settingstest::RowCase;

// The content is built from references to the two members above it, so they must be declared
// first: members are constructed in this order and destroyed in reverse, which lets the content go
// before what it refers to.
struct Fixture
{
    // Gives the content its size, and with it the layout that the bounds checks rely on.
    Fixture() { content.setSize (480, 520); }

    UserPreferences prefs;
    PluginCatalog catalogue { PluginFileFormat::VST3 };
    UserPreferencesWindowContent content { prefs, catalogue };
};

// The overload is picked by the getter's return type, so a table entry gives the stored value as
// text without naming its type. Floats go through settingsFloatText, which is why a fade of 12 is
// expected as "12.0", while an int stays "12".
juce::String text (int value) { return juce::String (value); }
juce::String text (float value) { return settingsFloatText (value); }
juce::String text (bool value) { return value ? "true" : "false"; }
// Turns an enum into its number, so the tables can hold it as text beside the other values. The
// expected numbers depend on the order of the enumerators: changing that order changes what the
// tables must say.
template <typename Enum>
juce::String number (Enum value)
{
    return juce::String ((int) value);
}

TEST (UserPreferencesWindow, BuildingWritesNothingAndShowsTheInterfaceTabOnly)
{
    UserPreferences prefs;
    int colourCalls = 0;
    // Attached before the content exists, so a notification sent during construction is counted
    // too.
    prefs.onChange = [&] { ++colourCalls; };
    const auto before = settingstest::snapshot (prefs.getState());
    PluginCatalog catalogue (PluginFileFormat::VST3);
    UserPreferencesWindowContent content (prefs, catalogue);
    content.setBounds (0, 0, 480, 520);
    content.setVisible (true);
    EXPECT_EQ (settingstest::snapshot (prefs.getState()), before);
    EXPECT_EQ (colourCalls, 0);

    EXPECT_EQ (content.getWindowTitle(), "User Preferences");
    EXPECT_EQ (content.getTabBar().getSelectedTabId(), 0);
    EXPECT_TRUE (content.getInterfacePanel().isVisible());
    EXPECT_FALSE (content.getTransportPanel().isVisible());
    EXPECT_FALSE (content.getEditingPanel().isVisible());
    EXPECT_FALSE (content.getMixingPanel().isVisible());

    // Layout: tab bar, line, the panels 16 px in from 45 down, the layer over everything.
    EXPECT_EQ (content.getTabBar().getBounds(), juce::Rectangle<int> (0, 0, 480, 36));
    // Both panels fill what is left of 480 x 520 after the insets: 480 - 2 * 16 = 448 wide and 520
    // - 45 = 475 high. The mixing panel is hidden at this point and is laid out all the same, so
    // showing it later needs no new layout.
    EXPECT_EQ (content.getInterfacePanel().getBounds(), juce::Rectangle<int> (16, 45, 448, 475));
    EXPECT_EQ (content.getMixingPanel().getBounds(), juce::Rectangle<int> (16, 45, 448, 475));
    EXPECT_EQ (content.getModalLayer().getBounds(), content.getLocalBounds());

    // While no panel shows in it, the layer lets every click through to the rows.
    const auto& row = content.getInterfacePanel().getColorModeRow();
    // Takes the centre of the row into the content's coordinates and looks up what lies there. The
    // expected component comes from asking the dropdown about the same point, so the test does not
    // depend on how the dropdown is built inside.
    const auto onRow = content.getLocalPoint (&row, row.getLocalBounds().getCentre());
    EXPECT_EQ (content.getComponentAt (onRow), row.getDropdown()->getComponentAt (row.getDropdown()->getLocalPoint (&content, onRow)));
    EXPECT_FALSE (content.getModalLayer().isParentOf (content.getComponentAt (onRow)));
}

TEST (UserPreferencesWindow, TabsSwitchOnlyVisibilityAndKeepWhatWasTyped)
{
    Fixture f;
    auto& tabs = f.content.getTabBar();
    // Presses in the middle of a tab through the bar's own mouse handler, so the whole path from
    // click to visible panel is covered. Tab bounds are relative to the bar, as is the event's
    // position.
    const auto clickTab = [&] (int index)
    {
        const auto centre = tabs.getTabBounds()[(size_t) index].getCentre().toFloat();
        tabs.mouseDown (guitest::mouseEvent (tabs, centre, guitest::left));
    };
    // This one pointer is used across all the tab changes. The text is still there at the end
    // because switching hides the panel and keeps its rows; rebuilding them would leave the
    // pointer dangling.
    auto* speed = settingstest::findRow (f.content.getTransportPanel().getRows(), "Fast Forward / Rewind speed");
    ASSERT_NE (speed, nullptr);

    clickTab (1);
    EXPECT_EQ (f.content.getCurrentTab(), SettingsTab::Transport);
    EXPECT_TRUE (f.content.getTransportPanel().isVisible());
    EXPECT_FALSE (f.content.getInterfacePanel().isVisible());
    // Typed while the transport panel is showing, then looked at again after a visit to the mixing
    // tab, both in the row and in the preferences.
    settingstest::enter (*speed, "250");
    clickTab (3);
    EXPECT_TRUE (f.content.getMixingPanel().isVisible());
    EXPECT_FALSE (f.content.getTransportPanel().isVisible());
    clickTab (3); // the selected tab again: nothing changes
    EXPECT_EQ (f.content.getCurrentTab(), SettingsTab::Mixing);
    clickTab (1);
    EXPECT_EQ (speed->getValue(), "250");
    EXPECT_EQ (f.prefs.getFastForwardSpeed(), 250);
}

TEST (UserPreferencesWindow, TypingWritesOnEveryAcceptedKeystroke)
{
    Fixture f;
    auto* speed = settingstest::findRow (f.content.getTransportPanel().getRows(), "Fast Forward / Rewind speed");
    ASSERT_NE (speed, nullptr);
    auto& editor = *speed->getTextEditor();
    // Selects the initial text so that the first character replaces it; otherwise "1" would be
    // added to the digits already there.
    editor.selectAll();
    std::vector<int> seen;
    // The field refuses "x", so the stored speed stays at 12 for that step and the next digit
    // gives 125, not a value parsed from "12x5".
    for (const auto* key : { "1", "2", "x", "5" })
    {
        editor.insertTextAtCaret (key);
        // The editor's change message is posted, so without this the preference would still hold
        // the value from before the keystroke.
        test::runPostedMessages();
        seen.push_back (f.prefs.getFastForwardSpeed());
    }
    EXPECT_EQ (seen, (std::vector<int> { 1, 12, 12, 125 }));
    EXPECT_EQ (editor.getText(), "125");
}

TEST (UserPreferencesWindow, RowsAreStackedAtThirtyThreePixelsWithASeparatorPerGap)
{
    Fixture f;
    // A row of 32 px and a line of 1 px make a step of 33: row 2 starts at 66 and the line below
    // it lies at 98. The last row has no line, hence one separator fewer than rows. The counts are
    // asserted before the loop because it indexes both lists.
    const auto check = [] (const SettingsRowStack& rows, size_t count)
    {
        const auto& layout = rows.getLayoutRows();
        ASSERT_EQ (layout.size(), count);
        ASSERT_EQ (rows.getSeparators().size(), count - 1);
        for (size_t k = 0; k < count; ++k)
        {
            EXPECT_EQ (layout[k]->getBounds(), juce::Rectangle<int> (0, 33 * (int) k, 448, 32)) << k;
            if (k + 1 < count)
                EXPECT_EQ (rows.getSeparators()[k]->getBounds(), juce::Rectangle<int> (0, 33 * (int) k + 32, 448, 1)) << k;
        }
    };
    check (f.content.getTransportPanel().getRows(), 6);
    // Nine layout rows: the six plain settings and the three fade shape rows, which share the
    // stack.
    check (f.content.getEditingPanel().getRows(), 9);

    auto& interface = f.content.getInterfacePanel();
    // The heading starts right below the separator at 33 and is 28 px high, so the first stem row
    // is at 61. Stem rows follow every 32 px with no line between them, which puts Music, the
    // seventh, at 61 + 6 * 32 = 253.
    EXPECT_EQ (interface.getColorModeRow().getBounds(), juce::Rectangle<int> (0, 0, 448, 32));
    EXPECT_EQ (interface.getSeparator().getBounds(), juce::Rectangle<int> (0, 32, 448, 1));
    EXPECT_EQ (interface.getStemColorsLabel().getBounds(), juce::Rectangle<int> (0, 33, 448, 28));
    EXPECT_EQ (interface.getStemRow (StemType::Music).getBounds(), juce::Rectangle<int> (0, 253, 448, 32));

    auto& mixing = f.content.getMixingPanel();
    check (mixing.getRows(), 5); // four rows and the send chain, each but the last separated
    // Here a separator also follows the fifth row, at 5 * 33 - 1 = 164, to set the send chain
    // apart from the heading below. That heading ends at 193, where the stem chains begin, and the
    // seventh of them is at 193 + 6 * 32 = 385.
    EXPECT_EQ (mixing.getSendChainSeparator().getBounds(), juce::Rectangle<int> (0, 164, 448, 1));
    EXPECT_EQ (mixing.getInsertChainLabel().getBounds(), juce::Rectangle<int> (0, 165, 448, 28));
    EXPECT_EQ (mixing.getStemChainRow (StemType::Dial).getBounds(), juce::Rectangle<int> (0, 193, 448, 32));
    EXPECT_EQ (mixing.getStemChainRow (StemType::Music).getBounds(), juce::Rectangle<int> (0, 385, 448, 32));

    // The Tab orders hold the setting rows' controls only.
    EXPECT_EQ (f.content.getTransportPanel().getRows().getFocusableControls().size(), 6u);
    // Six and not nine: the fade shape rows are part of the layout but add nothing to this list.
    EXPECT_EQ (f.content.getEditingPanel().getRows().getFocusableControls().size(), 6u);
}

TEST (UserPreferencesWindow, InterfaceAndTransportRowsShowAndWriteTheirValues)
{
    Fixture f;
    using Scrolling = UserPreferences::WindowScrollingMode;
    auto& p = f.prefs;
    EXPECT_EQ (f.content.getInterfacePanel().getColorModeRow().getValue(), "dark");
    settingstest::enter (f.content.getInterfacePanel().getColorModeRow(), "light");
    EXPECT_EQ (p.getColorMode(), UserPreferences::ColorMode::Light);

    auto& transport = f.content.getTransportPanel().getRows();
    EXPECT_EQ (settingstest::labelsOf (transport),
               (std::vector<juce::String> { "Fast Forward / Rewind speed", "Playback pre-roll", "Playback fade in",
                                            "Playback matches selection", "Cursor follows playback",
                                            "Window Scrolling During Playback" }));
    // The pre-roll digits fill from the right like those of any timecode row, so 1234 gives
    // 00:00:12:34. Dropdown rows show and take keys such as "continuous", while the stored side is
    // compared by enum number.
    settingstest::checkRows (
        transport,
        {
            { "Fast Forward / Rewind speed", "600", "250", [&] { return text (p.getFastForwardSpeed()); }, "250" },
            { "Playback pre-roll", "00:00:00:00", "1234", [&] { return p.getPlaybackPreRoll(); }, "00:00:12:34" },
            { "Playback fade in", "0.0", "12", [&] { return text (p.getPlaybackFadeIn()); }, "12.0" },
            { "Playback matches selection", "false", "true", [&] { return text (p.getPlaybackMatchesSelection()); }, "true" },
            { "Cursor follows playback", "false", "true", [&] { return text (p.getCursorFollowsPlayback()); }, "true" },
            { "Window Scrolling During Playback", "no_scrolling", "continuous",
              [&] { return number (p.getWindowScrollingMode()); }, "2" },
        });

    // A window built now shows what was written.
    PluginCatalog catalogue (PluginFileFormat::VST3);
    // The first window is still alive, so both work on the same preferences. The new one has
    // received no input, so what it shows can come from the stored values alone.
    UserPreferencesWindowContent again (p, catalogue);
    EXPECT_EQ (again.getInterfacePanel().getColorModeRow().getValue(), "light");
    std::vector<juce::String> shown;
    for (const auto& row : again.getTransportPanel().getRows().getRows())
        shown.push_back (row->getValue());
    EXPECT_EQ (shown, (std::vector<juce::String> { "250", "00:00:12:34", "12.0", "true", "true", "continuous" }));
    // Entered in the second window, which shows that it writes as well as reads, and covers the
    // scrolling mode the table above did not choose.
    settingstest::enter (*settingstest::findRow (again.getTransportPanel().getRows(), "Window Scrolling During Playback"),
                         "page");
    EXPECT_EQ (p.getWindowScrollingMode(), Scrolling::Page);
}

TEST (UserPreferencesWindow, EditingRowsShowAndWriteTheirValues)
{
    Fixture f;
    auto& p = f.prefs;
    auto& editing = f.content.getEditingPanel();
    settingstest::checkRows (
        editing.getRows(),
        {
            { "Default edit mode", "slip", "grid", [&] { return number (p.getDefaultEditMode()); }, "1" },
            { "Default edit tool", "object", "time", [&] { return number (p.getDefaultEditTool()); }, "1" },
            { "Move nudge value", "1", "12", [&] { return text (p.getMoveNudgeValueFrames()); }, "12" },
            { "Clip gain nudge", "1.0", "0.5", [&] { return text (p.getClipGainNudgeValueDb()); }, "0.5" },
            { "Grid visibility", "show", "hide", [&] { return number (p.getGridVisibility()); }, "1" },
            { "Automation follows edit", "false", "true", [&] { return text (p.getAutomationFollowsEdit()); }, "true" },
        });

    // The fade rows are not found through the list of plain settings, so they are fetched by index
    // and compared with their own table, in the order fade in, fade out, crossfade.
    const struct
    {
        const char* label;
        const char* shown;
        const char* chosen;
    } shapes[] = {
        { "Default fade in", "linear", "linear" },
        { "Default fade out", "linear", "s_curve" },
        { "Default crossfade", "equal_power", "equal_gain" },
    };
    for (size_t i = 0; i < 3; ++i)
    {
        auto& row = editing.getFadeRow (i);
        EXPECT_EQ (row.getLabel(), shapes[i].label);
        EXPECT_EQ (row.getValue(), shapes[i].shown);
        EXPECT_EQ (row.getLabelWidth(), 200);
        // Notifies synchronously, so the preference is written before the loop goes on. The first
        // row is given the value it already shows, and the check below expects the stored shape to
        // be unchanged.
        row.setValue (shapes[i].chosen, juce::sendNotificationSync);
    }
    EXPECT_EQ (p.getDefaultFadeInShape(), UserPreferences::FadeShape::Linear) << "the fade-in stays";
    EXPECT_EQ (p.getDefaultFadeOutShape(), UserPreferences::FadeShape::SCurve);
    EXPECT_EQ (p.getDefaultCrossfadeShape(), UserPreferences::CrossfadeShape::EqualGain);
    // The preferred width is 40 + 7 * 11 = 117, and the list takes exactly that. It starts at 212,
    // 12 px after the 200 px label, and its 24 px are centred in the 32 px row.
    EXPECT_EQ (editing.getFadeRow (2).getPreferredListWidth(), 40 + 7 * 11);
    EXPECT_EQ (editing.getFadeRow (2).getList().getBounds(), juce::Rectangle<int> (212, 4, 117, 24));
}

TEST (UserPreferencesWindow, MixingRowsShowAndWriteTheirValuesANegativeSendLevelIncluded)
{
    Fixture f;
    auto& p = f.prefs;
    // The send level is -10 dB: its field once showed 10.0 and the first edit stored +10 dB.
    settingstest::checkRows (
        f.content.getMixingPanel().getRows(),
        {
            { "Default send level", "-10.0", "-12.5", [&] { return text (p.getDefaultSendLevel()); }, "-12.5" },
            { "Default automation mode", "read", "touch", [&] { return number (p.getDefaultAutomationMode()); }, "2" },
            { "Coalesce trim automation", "manually", "after_every_pass",
              [&] { return number (p.getCoalesceTrimAutomation()); }, "2" },
            { "Auto match / touch glide time", "250.0", "100", [&] { return text (p.getAutoMatchGlideTime()); }, "100.0" },
        });
    auto* level = settingstest::findRow (f.content.getMixingPanel().getRows(), "Default send level");
    ASSERT_NE (level, nullptr);
    // The helper replaces the whole text, so the minus sign of "-12.5" goes with it and 6 is
    // stored as a positive level.
    settingstest::enter (*level, "6");
    EXPECT_EQ (p.getDefaultSendLevel(), 6.0f) << "a level without a sign is positive";
}

TEST (UserPreferencesWindow, StemColourFieldsStoreOnlySixHexadecimalDigits)
{
    // The two colours are listed separately because they part company on bad input: the row then
    // shows 0xffee82ee while the preference keeps its former value. "00cc6" has five digits and
    // fails, whereas "##00cc66" passes because leading # signs are dropped before the digits are
    // counted.
    const struct
    {
        const char* typed;
        juce::uint32 shown;
        juce::uint32 stored;
    } cases[] = {
        { "00CC66", 0xff00cc66, 0xff00cc66 }, { "#00cc66", 0xff00cc66, 0xff00cc66 }, { "##00cc66", 0xff00cc66, 0xff00cc66 },
        { "00cc6", 0xffee82ee, 0xffff6382 },  { "00cc6g", 0xffee82ee, 0xffff6382 },    { "#", 0xffee82ee, 0xffff6382 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // A new set of preferences for each case, so that all start from FF6382; otherwise a
        // colour accepted earlier would be the value a rejected one leaves in place.
        Fixture f;
        auto& row = f.content.getInterfacePanel().getStemRow (StemType::Effects);
        EXPECT_EQ (row.getHexField().getText(), "FF6382");
        row.getHexField().setText (c.typed, true);
        test::runPostedMessages();
        EXPECT_EQ (row.getShownColour().getARGB(), c.shown);
        EXPECT_EQ (f.prefs.getStemColor (StemType::Effects).getARGB(), c.stored);
    }
    // Writing a colour as text drops its alpha and uses capitals: 0x8000cc66 gives 00CC66. Parsing
    // goes the other way with full opacity, accepts mixed case, and returns the same 0xffee82ee
    // for seven digits as for five.
    EXPECT_EQ (StemColorRow::colorToHex (juce::Colour (0x8000cc66)), "00CC66");
    EXPECT_EQ (StemColorRow::parseHex ("##0a0B0c").getARGB(), 0xff0a0b0cu);
    EXPECT_EQ (StemColorRow::parseHex ("0a0B0c0").getARGB(), 0xffee82eeu);

    // Names in stem order.
    Fixture f;
    // Rows are fetched by stem in the order of kAllStemTypes, so this ties each stem to its name.
    std::vector<juce::String> names;
    for (const auto stem : kAllStemTypes)
        names.push_back (f.content.getInterfacePanel().getStemRow (stem).getNameLabel().getText());
    EXPECT_EQ (names, (std::vector<juce::String> { "Dial", "ADR", "Voice-over", "Foley", "Ambience", "Effects", "Music" }));
    auto& row = f.content.getInterfacePanel().getStemRow (StemType::Dial);
    EXPECT_EQ (row.getHexField().getBounds(), juce::Rectangle<int> (212, 4, 80, 24));
    // The hex field ends at 292 and the swatch follows 8 px later. Its 18 px are centred in the
    // row, (32 - 18) / 2 = 7.
    EXPECT_EQ (row.getSwatchBounds(), juce::Rectangle<int> (300, 7, 18, 18));
}

TEST (UserPreferencesWindow, TheSwatchOpensThePickerWhoseEveryPickIsShownAndStored)
{
    Fixture f;
    int colourCalls = 0;
    f.prefs.onChange = [&] { ++colourCalls; };
    auto& row = f.content.getInterfacePanel().getStemRow (StemType::Music);
    // The swatch covers x from 300 to 318, so a press at 5, 5 lands on the row but misses it, and
    // no panel may open.
    row.mouseDown (guitest::mouseEvent (row, { 5.0f, 5.0f }, guitest::left)); // beside the swatch
    EXPECT_EQ (f.content.getModalLayer().getActivePanel(), nullptr);
    row.mouseDown (guitest::mouseEvent (row, row.getSwatchBounds().getCentre().toFloat(), guitest::left));
    // The cast gives null both when no panel is open and when it is one of another type, so the
    // assertion below covers the two cases.
    auto* picker = dynamic_cast<ColorPickerCallOut*> (f.content.getModalLayer().getActivePanel());
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (colourCalls, 0) << "opening stores nothing";

    auto& ring = picker->getPicker();
    const auto centre = ring.ringCentre();
    // Two different points on the ring, 70 px below the centre and then 70 px to its left, so the
    // press and the drag pick different colours. The counter must reach exactly 2: one
    // notification for the press and one for the drag.
    ring.mouseDown (guitest::mouseEvent (ring, centre + juce::Point<float> (0.0f, 70.0f), guitest::left));
    ring.mouseDrag (guitest::mouseEvent (ring, centre + juce::Point<float> (-70.0f, 0.0f), guitest::left));
    const auto last = picker->getCurrentColour();
    EXPECT_EQ (colourCalls, 2);
    // The preference, the hex text and the swatch colour must all agree with the last pick, so a
    // row that kept the colour of the press would fail.
    EXPECT_EQ (f.prefs.getStemColor (StemType::Music), last);
    EXPECT_EQ (row.getHexField().getText(), StemColorRow::colorToHex (last));
    EXPECT_EQ (row.getShownColour(), last);

    // Escape closes the picker and does not undo: the counter stays at 2, so no earlier colour is
    // written back.
    picker->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (f.content.getModalLayer().getActivePanel(), nullptr);
    EXPECT_EQ (colourCalls, 2) << "closing stores nothing more";
}

TEST (UserPreferencesWindow, ChainRowsAddThePickedPluginAndMinusDropsTheLast)
{
    UserPreferences prefs;
    // The two entries are handed to the catalogue directly, so the result does not depend on the
    // plugins installed on the machine.
    const PluginCatalog catalogue (PluginFileFormat::VST3,
                                   { { "VST3:/a.vst3", "A", "Vendor", "/a.vst3", PluginFileFormat::VST3 },
                                     { "VST3:/b.vst3", "B", "Vendor", "/b.vst3", PluginFileFormat::VST3 } });
    UserPreferencesWindowContent content (prefs, catalogue);
    content.setSize (480, 520);
    auto& mixing = content.getMixingPanel();
    std::vector<juce::String> names;
    for (const auto stem : kAllStemTypes)
        names.push_back (mixing.getStemChainRow (stem).getNameLabel().getText());
    EXPECT_EQ (names, (std::vector<juce::String> { "Dial", "ADR", "Voice-over", "Foley", "Ambience", "Effects", "Music" }));
    EXPECT_EQ (mixing.getSendChainRow().getNameLabel().getText(), "Default send");

    auto& layer = content.getModalLayer();
    // Goes through the whole path for one row: its add button opens the picker in the layer, the
    // id is selected, and the primary action confirms it. An empty id stands for closing the
    // picker with Escape. The selection must come before the action, which takes what is selected
    // at that time. A failed ASSERT leaves this lambda and not the test.
    const auto pick = [&] (InsertChainRow& row, const juce::String& id)
    {
        row.getAddButton().onClick();
        auto* picker = dynamic_cast<PluginPickerModal*> (layer.getActivePanel());
        ASSERT_NE (picker, nullptr);
        if (id.isEmpty())
        {
            picker->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
            return;
        }
        picker->getPluginList().setSelectedKey (id, juce::sendNotificationSync);
        picker->triggerPrimaryAction();
    };

    auto& row = mixing.getStemChainRow (StemType::Foley);
    EXPECT_EQ (row.getChainLabel().getText(), "");
    row.getRemoveButton().onClick(); // an empty chain: nothing
    EXPECT_TRUE (prefs.getDefaultInsertChain (StemType::Foley).empty());
    pick (row, "VST3:/a.vst3");
    // The second pick is appended to the first, so the label lists the plugins in the order they
    // were added.
    pick (row, "VST3:/b.vst3");
    EXPECT_EQ (layer.getActivePanel(), nullptr) << "choosing closes the picker";
    EXPECT_EQ (row.getChainLabel().getText(), "A, B");
    pick (row, {}); // closed without a choice
    EXPECT_EQ (row.getChainLabel().getText(), "A, B");
    // Minus takes from the end: "A, B" becomes "A". The preferences hold plugin names and not
    // catalogue ids, which is why "A" is expected and not "VST3:/a.vst3".
    row.getRemoveButton().onClick();
    EXPECT_EQ (row.getChainLabel().getText(), "A");
    EXPECT_EQ (prefs.getDefaultInsertChain (StemType::Foley), (std::vector<juce::String> { "A" }));
    // Another stem's chain is still empty, so the picks were stored under Foley and did not spill
    // over.
    EXPECT_TRUE (prefs.getDefaultInsertChain (StemType::Dial).empty());

    // The send chain uses the same kind of row but is stored on its own, apart from the chains per
    // stem.
    pick (mixing.getSendChainRow(), "VST3:/b.vst3");
    EXPECT_EQ (prefs.getDefaultSendInsertChain(), (std::vector<juce::String> { "B" }));
    EXPECT_EQ (mixing.getSendChainRow().getChainLabel().getText(), "B");

    // Laid out from the right edge: the add button takes 424 to 448, the remove button 396 to 420
    // with a 4 px gap, and the label fills the space from 212 to 388, leaving 8 px before the
    // buttons.
    row.setSize (448, 32);
    EXPECT_EQ (row.getChainLabel().getBounds(), juce::Rectangle<int> (212, 0, 176, 32));
    EXPECT_EQ (row.getRemoveButton().getBounds(), juce::Rectangle<int> (396, 4, 24, 24));
    EXPECT_EQ (row.getAddButton().getBounds(), juce::Rectangle<int> (424, 4, 24, 24));
}
} // namespace user_preferences_test
