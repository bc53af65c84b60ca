/*
 * Exercises the plug-in picker as a user would: it selects keys in the two dropdowns, sends key
 * presses to the panel, and reads back the labels, the selected entry and the state of OK.
 * Selecting a group refills the plug-in list, and the plug-in selected there is looked up in the
 * catalogue, which decides whether OK is enabled and what the callback receives. Some tests build
 * the panel directly, others open it through a capturing host so that closing can be observed. The
 * window test at the end uses a real desktop window, because moving the focus requires one.
 */
#include "PluginChainTestSupport.h"

#include "Audio/PluginCatalog.h"
#include "Gui/Components/Common/ui/LocalModalLayer.h"
#include "Gui/Panels/PluginChain/PluginPickerModal.h"

#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

// "Select plugin" over injected catalogues: the vendor groups and their order, the plug-ins
// of a group, what OK, Return, Escape and Tab do, and its layout.

namespace pluginpickermodaltest
{
using namespace chaintest;

std::vector<std::string> keysOf (const std::vector<SelectableList::Item>& items)
{
    std::vector<std::string> keys;
    for (const auto& item : items)
        keys.push_back (item.key.toStdString());
    return keys;
}

// Reads the labels from the combo box rather than the items' keys, so expectations cover the text
// and order a user sees, including equal labels.
std::vector<std::string> shownItems (SelectableList& list)
{
    std::vector<std::string> labels;
    for (int i = 0; i < list.comboBox.getNumItems(); ++i)
        labels.push_back (list.comboBox.getItemText (i).toStdString());
    return labels;
}

TEST (PluginPickerModal, VendorsAreGroupedCaseSensitivelyWithUnknownForNone)
{
    // "b" comes last because the order is by character code: 'A' is 65, 'U' is 85 and 'b' is 98.
    // Ignoring case would put it before "Unknown". The entry without a vendor shares one group
    // with the entry whose vendor really is "Unknown".
    const PluginCatalog catalog (PluginFileFormat::VST3, {entry ("Lower", "b"), entry ("Upper", "A"), entry ("Plain", ""),
                                                          entry ("Named", "Unknown")});
    PluginPickerModal picker (catalog, {});

    EXPECT_EQ (shownItems (picker.getGroupList()), (std::vector<std::string> {"A", "Unknown", "b"}));
    // Nothing has been selected yet: the constructor itself picks the first group and its first
    // plug-in, which is why OK is already enabled.
    EXPECT_EQ (picker.getCurrentGroupKey(), "A");
    EXPECT_EQ (shownItems (picker.getPluginList()), std::vector<std::string> {"Upper"});
    EXPECT_EQ (picker.getOkButton().getState(), RoundedButton::State::normal);

    // The synchronous notification refills the plug-in list before the next line reads it. "Plain"
    // stays ahead of "Named", so the picker does not sort a group by name, and the first entry
    // becomes the selection.
    picker.getGroupList().setSelectedKey ("Unknown", juce::sendNotificationSync);
    EXPECT_EQ (shownItems (picker.getPluginList()), (std::vector<std::string> {"Plain", "Named"}));
    ASSERT_NE (picker.getSelectedPlugin(), nullptr);
    EXPECT_EQ (picker.getSelectedPlugin()->name, "Plain");
}

TEST (PluginPickerModal, EqualNamesInAGroupAreBothListedInCatalogueOrder)
{
    // The /z entry is passed first, yet /a is the one preselected below: the order comes from the
    // catalogue, not from this initializer.
    const PluginCatalog catalog (PluginFileFormat::VST3, {entry ("Comp", "Zam", "/z/Comp.vst3"),
                                                          entry ("Comp", "Zam", "/a/Comp.vst3")});
    PluginPickerModal picker (catalog, {});
    EXPECT_EQ (shownItems (picker.getPluginList()), (std::vector<std::string> {"Comp", "Comp"}));
    EXPECT_EQ (picker.getSelectedPlugin()->path, "/a/Comp.vst3");

    // With equal labels only the key, made of format and path, tells the two entries apart.
    picker.getPluginList().setSelectedKey ("VST3:/z/Comp.vst3", juce::sendNotificationSync);
    EXPECT_EQ (picker.getSelectedPlugin()->path, "/z/Comp.vst3");
}

TEST (PluginPickerModal, ReturnChoosesOnceAndClosesEscapeClosesWithoutAChoice)
{
    const PluginCatalog catalog (PluginFileFormat::VST3, {entry ("Comp", "Zam")});
    // Shared by the first two openings, so a final size of 1 shows that Return added one name and
    // Escape added none.
    std::vector<juce::String> chosen;

    CapturingModalHost host;
    showPluginPickerModal (host, catalog, [&] (const PluginCatalogEntry& e) { chosen.push_back (e.name); });
    ASSERT_NE (host.shown, nullptr);
    // Both the callback and the closing happen inside keyPressed; the checks below run without
    // pumping messages.
    EXPECT_TRUE (host.shown->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (chosen, std::vector<juce::String> {"Comp"});
    EXPECT_EQ (host.shown, nullptr) << "closed";

    showPluginPickerModal (host, catalog, [&] (const PluginCatalogEntry& e) { chosen.push_back (e.name); });
    EXPECT_TRUE (host.shown->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (host.shown, nullptr);
    EXPECT_EQ (chosen.size(), 1u);

    // Without a callback OK does nothing and the panel stays.
    showPluginPickerModal (host, catalog, {});
    host.shown->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_NE (host.shown, nullptr);
}

TEST (PluginPickerModal, AnEmptyCatalogueOrAnEntryNoLongerListedLeavesOkDisabled)
{
    const PluginCatalog empty (PluginFileFormat::VST3);
    // Counts over both panels of this test: it has to stay 0 through the refused presses and reach
    // 1 only with the last one.
    int calls = 0;
    CapturingModalHost host;
    showPluginPickerModal (host, empty, [&] (const PluginCatalogEntry&) { ++calls; });
    auto& picker = dynamic_cast<PluginPickerModal&> (*host.shown);
    EXPECT_TRUE (shownItems (picker.getGroupList()).empty());
    EXPECT_EQ (picker.getOkButton().getState(), RoundedButton::State::disabled);
    picker.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (calls, 0);
    EXPECT_NE (host.shown, nullptr);

    // The plug-in list still shows an entry that the catalogue no longer lists (it was
    // scanned again while the panel stayed open): choosing it is refused.
    const PluginCatalog catalog (PluginFileFormat::VST3, {entry ("Comp", "Zam")});
    showPluginPickerModal (host, catalog, [&] (const PluginCatalogEntry&) { ++calls; });
    auto& stale = dynamic_cast<PluginPickerModal&> (*host.shown);
    auto& plugins = stale.getPluginList();
    // Ids follow from the entry's data, so building the same entry again gives the id the
    // catalogue holds, while "Gate" gives one it has no entry for.
    const auto listed = entry ("Comp", "Zam").id;
    const auto gone = entry ("Gate", "Zam").id;
    // Changes the dropdown alone and leaves the catalogue as it was, which produces an outdated
    // item without a real scan.
    plugins.setItems ({{listed, "Comp"}, {gone, "Gate"}});
    plugins.setSelectedKey (gone, juce::sendNotificationSync);
    // Makes sure the outdated item really is selected; otherwise the null plug-in below could
    // simply mean that nothing was selected.
    ASSERT_EQ (plugins.getSelectedKey(), gone);
    EXPECT_EQ (stale.getSelectedPlugin(), nullptr);
    EXPECT_EQ (stale.getOkButton().getState(), RoundedButton::State::disabled);
    stale.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (calls, 0);
    ASSERT_NE (host.shown, nullptr) << "still open";

    // Back on a listed entry, OK chooses it.
    plugins.setSelectedKey (listed, juce::sendNotificationSync);
    EXPECT_EQ (stale.getOkButton().getState(), RoundedButton::State::normal);
    stale.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (calls, 1);
}

// Opened for a track, the picker marks each plug-in whose own layout, as the scan read it, is
// narrower than the track (the rule the graph applies once the plug-in is made); one without
// audio input, or whose layout the catalogue was not given, is not marked. A marked plug-in
// can still be chosen. Writes plugin-picker-marks.png (and -2x).
TEST (PluginPickerModal, MarksThePlugInsWhoseLayoutIsNarrowerThanTheTrack)
{
    // The layouts are paired with the entries by position, as inputs then outputs: "Split" has 1
    // in and 2 out, "Synth" has no input.
    const PluginCatalog catalog (PluginFileFormat::VST3,
                                 {entry ("Comp", "Zam"), entry ("CompX2", "Zam"), entry ("Split", "Zam"),
                                  entry ("Surround", "Zam"), entry ("Synth", "Zam")},
                                 {{1, 1}, {2, 2}, {1, 2}, {6, 6}, {0, 2}});

    // Worked through for Stereo (2 channels): "Comp" with 1 and "Split" with 1 input are marked,
    // "CompX2" with 2 is not. "Surround" with 6 equals 5.1 and stays unmarked there, but is marked
    // against the 8 channels of 7.1. Equal input and output counts give one word, unequal ones
    // give both numbers.
    const struct
    {
        std::optional<ChannelsFormat> track;
        std::vector<std::string> labels;
    } cases[] = {
        {std::nullopt, {"Comp", "CompX2", "Split", "Surround", "Synth"}},
        {ChannelsFormat::Mono, {"Comp", "CompX2", "Split", "Surround", "Synth"}},
        {ChannelsFormat::Stereo,
         {"Comp (mono; track is Stereo)", "CompX2", "Split (1 in, 2 out; track is Stereo)", "Surround", "Synth"}},
        {ChannelsFormat::FiveOne,
         {"Comp (mono; track is 5.1)", "CompX2 (stereo; track is 5.1)", "Split (1 in, 2 out; track is 5.1)", "Surround",
          "Synth"}},
        {ChannelsFormat::SevenOne,
         {"Comp (mono; track is 7.1)", "CompX2 (stereo; track is 7.1)", "Split (1 in, 2 out; track is 7.1)",
          "Surround (6 channels; track is 7.1)", "Synth"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.track.has_value() ? getChannelsFormatDisplayName (*c.track) : juce::String ("no track"));
        std::vector<juce::String> chosen;
        PluginPickerModal picker (
            catalog, [&chosen] (const PluginCatalogEntry& e) { chosen.push_back (e.name); }, c.track);
        EXPECT_EQ (shownItems (picker.getPluginList()), c.labels);

        // The first, marked or not, is the one OK hands over.
        EXPECT_EQ (picker.getOkButton().getState(), RoundedButton::State::normal);
        ASSERT_NE (picker.getSelectedPlugin(), nullptr);
        EXPECT_EQ (picker.getSelectedPlugin()->name, "Comp");
    }

    // A catalogue handed its entries without layouts marks nothing.
    const PluginCatalog unknown (PluginFileFormat::VST3, {entry ("Comp", "Zam")});
    // The temporary picker lives until the end of the full expression, and shownItems returns
    // copies of the labels, so the comparison does not depend on it afterwards.
    EXPECT_EQ (shownItems (PluginPickerModal (unknown, {}, ChannelsFormat::FiveOne).getPluginList()),
               std::vector<std::string> {"Comp"});

    PluginPickerModal shown (catalog, {}, ChannelsFormat::Stereo);
    // The size has to be set first, because the snapshot covers the panel's local bounds.
    shown.refreshSizeFromContract (0);
    for (const auto scale : {1.0f, 2.0f})
        EXPECT_TRUE (guitest::writePng (shown.createComponentSnapshot (shown.getLocalBounds(), true, scale),
                                        guitest::screenshotFolder().getChildFile (
                                            scale == 1.0f ? "plugin-picker-marks.png" : "plugin-picker-marks-2x.png")));
}

TEST (PluginPickerModal, LayoutSplitsTheDropdownsAndRightAlignsTheFooterButtons)
{
    const PluginCatalog catalog (PluginFileFormat::VST3, {entry ("Comp", "Zam")});
    PluginPickerModal picker (catalog, {});
    picker.refreshSizeFromContract (0);
    ASSERT_EQ (picker.getWidth(), 360);

    const auto content = picker.getContentArea();
    // Two insets of 4 and 8 px put the dropdowns 12 px inside the content area on each side.
    const auto inner = content.reduced (4).reduced (8);
    // Half the width is taken after the 8 px gap, rounded down. An inner width of 101 gives the
    // groups 46 px; the plug-ins start at 54 and take the remaining 47, which is why the second
    // list is checked by its edges and not by an equal width.
    EXPECT_EQ (picker.getGroupList().getBounds(), inner.withHeight (std::min (32, inner.getHeight())).withWidth ((inner.getWidth() - 8) / 2));
    EXPECT_EQ (picker.getPluginList().getRight(), inner.getRight());
    EXPECT_EQ (picker.getPluginList().getX(), picker.getGroupList().getRight() + 8);

    const auto footer = picker.getFooterArea();
    // OK is 70 px wide, 8 px from the right edge, with 3 px free above and below. Cancel therefore
    // ends 8 + 70 + 8 = 86 px from the footer's right edge.
    EXPECT_EQ (picker.getOkButton().getBounds(),
               juce::Rectangle<int> (footer.getRight() - 8 - 70, footer.getY() + 3, 70, footer.getHeight() - 6));
    EXPECT_EQ (picker.getCancelButton().getRight(), picker.getOkButton().getX() - 8);
    EXPECT_EQ (picker.getCancelButton().getWidth(), 70);
}

//==============================================================================
// Tab needs the display's keyboard focus: these run alone.
TEST (PluginPickerModalWindow, TabWrapsBetweenTheTwoDropdowns)
{
    const PluginCatalog catalog (PluginFileFormat::VST3, {entry ("Comp", "Zam")});
    juce::DocumentWindow window ("picker", juce::Colours::black, 0);
    LocalModalLayer layer;
    layer.setSize (600, 400);
    // The window does not own the layer, and it resizes to fit its content, so the layer gets its
    // size beforehand.
    window.setContentNonOwned (&layer, true);
    window.setUsingNativeTitleBar (true);
    window.addToDesktop();
    window.setVisible (true);
    window.toFront (true);
    // The window system activates a window asynchronously, so messages are pumped until it has
    // done so; without an active window no component can gain the focus.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return window.isActiveWindow(); }, std::chrono::seconds (10)));

    layer.showModalPanel (std::make_unique<PluginPickerModal> (catalog, nullptr));
    auto& picker = dynamic_cast<PluginPickerModal&> (*layer.getActivePanel());
    auto& groups = picker.getGroupList();
    auto& plugins = picker.getPluginList();
    // Passing true also accepts focus on a child, such as the combo box inside the list.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return groups.hasKeyboardFocus (true); }));

    const juce::KeyPress tab (juce::KeyPress::tabKey);
    const juce::KeyPress shiftTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
    groups.keyPressed (tab);
    EXPECT_TRUE (plugins.hasKeyboardFocus (true));
    plugins.keyPressed (tab);
    EXPECT_TRUE (groups.hasKeyboardFocus (true)) << "wraps to the first";
    groups.keyPressed (shiftTab);
    EXPECT_TRUE (plugins.hasKeyboardFocus (true)) << "backwards from the first";

    // The layer is declared after the window and so is destroyed before it; the window lets go of
    // it first.
    window.clearContentComponent();
}
} // namespace pluginpickermodaltest
