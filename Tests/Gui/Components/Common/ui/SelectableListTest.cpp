/*
 * Drives a combo-box-backed list through its public calls and the inner comboBox, without a window
 * or real input. Items go in by key, a key or arrow press moves the selection, and the tests read
 * back the key, the item index or the number of notifications. Handlers are called directly, so
 * what they do can be checked on the next line. The last test paints into an image and compares
 * single pixels with the expected colours.
 */
#include "Gui/Components/Common/ui/SelectableList.h"

#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace selectable_list_test
{
juce::KeyPress key (int code, juce::ModifierKeys mods = {}, juce::juce_wchar c = 0) { return juce::KeyPress (code, mods, c); }

// JUCE reports two flags, one for the component and one for its children; only the first is
// returned.
bool takesClicks (const juce::Component& c)
{
    bool self = false, children = false;
    c.getInterceptsMouseClicks (self, children);
    return self;
}

TEST (SelectableList, KeysIdentifyItemsAndEmptyOrRepeatedKeysAreSkipped)
{
    SelectableList list;
    // The second entry falls out for its empty key and the third for repeating "a". The ids
    // therefore run 1, 2 over the kept items and do not follow the positions 1 and 4 in the input.
    list.setItems ({ { "a", "First A" }, { "", "No key" }, { "a", "Second A" }, { "b", "B" } });
    ASSERT_EQ (list.comboBox.getNumItems(), 2);
    EXPECT_EQ (list.comboBox.getItemText (0), "First A");
    EXPECT_EQ (list.comboBox.getItemId (0), 1);
    EXPECT_EQ (list.comboBox.getItemText (1), "B");
    EXPECT_EQ (list.comboBox.getItemId (1), 2);
    EXPECT_EQ (list.getSelectedKey(), "");

    list.setSelectedKey ("b", juce::dontSendNotification);
    EXPECT_EQ (list.getSelectedKey(), "b");
    // An unknown key leaves the selection alone, while the empty key below clears it.
    list.setSelectedKey ("missing", juce::dontSendNotification);
    EXPECT_EQ (list.getSelectedKey(), "b");
    list.setSelectedKey ("", juce::dontSendNotification);
    EXPECT_EQ (list.comboBox.getSelectedItemIndex(), -1);
    EXPECT_EQ (list.getSelectedKey(), "");

    // New items start without a selection.
    list.setSelectedKey ("a", juce::dontSendNotification);
    list.setItems ({ { "x", "X" } });
    EXPECT_EQ (list.getSelectedKey(), "");
}

TEST (SelectableList, ArrowKeysCycleAndNotifyAtOnce)
{
    SelectableList list;
    list.setItems ({ { "1", "One" }, { "2", "Two" }, { "3", "Three" } });
    int changes = 0;
    // The selections below are made with dontSendNotification, so only the key presses can raise
    // this count.
    list.comboBox.onChange = [&] { ++changes; };

    // With nothing selected the arrows act as if the first item were: down gives "2", and up wraps
    // round to "3".
    const struct
    {
        const char* from; ///< "" = nothing selected
        int keyCode;
        const char* to;
    } cases[] = {
        { "", juce::KeyPress::downKey, "2" },  { "", juce::KeyPress::upKey, "3" },    { "3", juce::KeyPress::downKey, "1" },
        { "1", juce::KeyPress::upKey, "3" },   { "1", juce::KeyPress::rightKey, "2" }, { "2", juce::KeyPress::leftKey, "1" },
    };
    for (const auto& c : cases)
    {
        list.setSelectedKey (c.from, juce::dontSendNotification);
        const int before = changes;
        EXPECT_TRUE (list.keyPressed (key (c.keyCode)));
        EXPECT_EQ (list.getSelectedKey(), juce::String (c.to)) << c.from << " " << c.keyCode;
        // No message loop runs between the press and this check, so a notification that was merely
        // posted would not be counted yet.
        EXPECT_EQ (changes, before + 1) << "a synchronous notification";
    }

    SelectableList empty;
    // The arrow is consumed even when there is nothing to select, and the index stays at -1.
    EXPECT_TRUE (empty.keyPressed (key (juce::KeyPress::downKey)));
    EXPECT_EQ (empty.comboBox.getSelectedItemIndex(), -1);
    EXPECT_FALSE (list.keyPressed (key ('x', {}, 'x')));
}

TEST (SelectableList, TabAndThePressOverride)
{
    SelectableList list;
    list.setItems ({ { "1", "One" } });
    list.setBounds (0, 0, 120, 24);
    // Tab is consumed with no callback installed as well.
    EXPECT_TRUE (list.keyPressed (key (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier)));

    juce::Array<bool> tabs;
    list.onTabRequested = [&] (bool shift) { tabs.add (shift); };
    EXPECT_TRUE (list.keyPressed (key (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ (tabs, juce::Array<bool> ({ true }));

    // Without an override Space and Return go to the framework, and the combo box takes clicks.
    EXPECT_FALSE (list.keyPressed (key (juce::KeyPress::spaceKey, {}, ' ')));
    EXPECT_TRUE (takesClicks (list.comboBox));

    int presses = 0;
    list.setOnPressed ([&] { ++presses; });
    EXPECT_FALSE (takesClicks (list.comboBox)) << "clicks reach the list, never the popup";
    EXPECT_TRUE (list.keyPressed (key (juce::KeyPress::spaceKey, {}, ' ')));
    EXPECT_TRUE (list.keyPressed (key (juce::KeyPress::returnKey)));
    EXPECT_FALSE (list.keyPressed (key (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier)));
    list.mouseDown (guitest::mouseEvent (list, { 5.0f, 5.0f }, guitest::left));
    list.mouseDown (guitest::mouseEvent (list, { 5.0f, 5.0f }, guitest::right));
    // Five inputs give three presses: shift+Return is refused, and with Space and Return counted
    // only one of the two mouse downs is left to count.
    EXPECT_EQ (presses, 3);
    EXPECT_FALSE (list.comboBox.isPopupActive());

    // Removing the override gives the clicks back to the combo box.
    list.setOnPressed (nullptr);
    EXPECT_TRUE (takesClicks (list.comboBox));
}

TEST (SelectableList, PaintsTheDarkBoxAndTheFocusRing)
{
    SelectableList list;
    list.setBounds (0, 0, 120, 24);
    auto image = guitest::paintIntoImage (list, juce::Colours::black);
    EXPECT_TRUE (guitest::pixelNear (image, 60, 12, juce::Colour (0xff252129)));
    EXPECT_TRUE (guitest::pixelNear (image, 107, 12, juce::Colour (0xff8e8694))) << "the arrow stands out of the fill";
    // The same point on the top edge is probed before and after the focus change, so the ring
    // alone accounts for the difference.
    EXPECT_FALSE (guitest::pixelNear (image, 60, 0, juce::Colour (0xffd7a256), 40));

    list.focusGained (juce::Component::focusChangedDirectly);
    EXPECT_TRUE (list.isKeyboardHighlighted());
    image = guitest::paintIntoImage (list, juce::Colours::black);
    EXPECT_TRUE (guitest::pixelNear (image, 60, 0, juce::Colour (0xffd7a256), 40));
    list.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_FALSE (list.isKeyboardHighlighted());
}
} // namespace selectable_list_test
