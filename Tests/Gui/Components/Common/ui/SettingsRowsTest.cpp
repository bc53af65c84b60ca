/*
 * Checks the settings row, one component that is built as a checkbox, dropdown, text input, text
 * with suffix, text with dropdown, or text with button. Each test makes rows through the static
 * factories, lays them out with placed() and then reads the bounds and values of the child
 * controls. Most expected widths come from one text estimate of 7 px per counted character plus
 * fixed padding, so a change to that estimate moves numbers in several tests. Values pass in and
 * out as text whatever the kind of row. Some change callbacks arrive through the message loop, and
 * those tests pump it before they count.
 */
#include "Gui/Components/Common/ui/BasicSettingComponent.h"

#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace settings_rows_test
{
using Row = BasicSettingComponent;

// The keys are what getValue() returns; the labels are what the dropdown width is estimated from.
const std::vector<SelectableList::Item> sampleRates { { "44100", "44.1 kHz" }, { "48000", "48 kHz" } };

/** A row laid out as the settings panels do: 200 px labels, so controls start at 212. */
std::unique_ptr<Row> placed (std::unique_ptr<Row> row, int width = 500, int height = 32)
{
    // The row is taken by value and handed back, so it can be laid out in the same expression that
    // creates it.
    row->setLabelWidth (200);
    row->setBounds (0, 0, width, height);
    return row;
}

TEST (SettingsRows, WidthEstimateAndDropdownWidth)
{
    // Eight characters less the point leave 7, and 7 x 7 = 49. The next string has ten characters,
    // but its comma, colon and point are not counted, which again leaves 7.
    EXPECT_EQ (Row::estimateTextWidth ("44.1 kHz"), 49); // the point is not counted
    EXPECT_EQ (Row::estimateTextWidth ("1,000:00.5"), 49);
    EXPECT_EQ (Row::dropdownWidthFor ({}), 40);
    // The widest label sets the width: 40 px for an empty list plus 49 for "44.1 kHz".
    EXPECT_EQ (Row::dropdownWidthFor (sampleRates), 89);

    auto dropdown = placed (Row::dropdown ("Sample rate", sampleRates));
    EXPECT_EQ (dropdown->getPreferredDropdownWidth(), 89);
    // x is the 200 px label plus a gap of 12, and y centres 24 px in the 32 px row: (32 - 24) / 2
    // = 4.
    EXPECT_EQ (dropdown->getDropdown()->getBounds(), juce::Rectangle<int> (212, 4, 89, 24));
}

TEST (SettingsRows, PreferredWidthsAndLayoutOfEachKind)
{
    auto checkbox = placed (Row::checkbox ("Follow playback"));
    EXPECT_EQ (checkbox->getPreferredControlWidth(), 18);
    // Centred like the other controls, but 18 px high: (32 - 18) / 2 = 7.
    EXPECT_EQ (checkbox->getCheckbox()->getBounds(), juce::Rectangle<int> (212, 7, 18, 18));

    auto text = placed (Row::textInput ("Name"));
    text->setValue ("Dialogue", juce::dontSendNotification);
    // "Dialogue" has eight characters, 8 x 7 = 56, on top of 40 px of padding.
    EXPECT_EQ (text->getPreferredControlWidth(), 40 + 56);
    EXPECT_EQ (text->getTextEditor()->getBounds(), juce::Rectangle<int> (212, 4, 96, 24));

    auto suffix = placed (Row::textInputWithSuffix ("Handle", "frames"));
    suffix->setValue ("12", juce::dontSendNotification);
    // "12" takes 14 and "frames" 42, each with 40 px of padding, and 4 px separate the two: 54 + 4
    // + 82 = 140.
    EXPECT_EQ (suffix->getPreferredControlWidth(), 84 + 14 + 42);
    EXPECT_EQ (suffix->getTextEditor()->getBounds(), juce::Rectangle<int> (212, 4, 140 - 82 - 4, 24));
    EXPECT_EQ (suffix->getSuffixLabel()->getBounds(), juce::Rectangle<int> (212 + 140 - 82, 4, 82, 24));

    auto withDropdown = placed (Row::textInputWithDropdown ("Length", sampleRates));
    withDropdown->setValue ("10", juce::dontSendNotification);
    // The editor needs 14 + 40, the gap 4 and the dropdown its own 89, which makes 147.
    EXPECT_EQ (withDropdown->getPreferredControlWidth(), 44 + 14 + 89);
    EXPECT_EQ (withDropdown->getSecondDropdown()->getBounds(), juce::Rectangle<int> (212 + 147 - 89, 4, 89, 24));

    auto button = placed (Row::textWithButton ("Folder", "Choose"));
    // This kind has no preferred width and fills the control area, here 500 - 212 = 288 px. The
    // button takes 90 px at the right, and the text gets what is left after a 4 px gap.
    EXPECT_EQ (button->getPreferredControlWidth(), 0);
    EXPECT_EQ (button->getButton()->getBounds(), juce::Rectangle<int> (500 - 90, 4, 90, 24));
    EXPECT_EQ (button->getTextLabel()->getBounds(), juce::Rectangle<int> (212, 4, 288 - 94, 24));
    EXPECT_EQ (button->getButton()->getLabel(), "Choose");
}

TEST (SettingsRows, NarrowAreasShrinkTheEditorThenTheGapThenTheSide)
{
    auto suffix = placed (Row::textInputWithSuffix ("Handle", "dB")); // suffix estimate 14: side 54
    // The side keeps its 54 px for as long as it can. At 100 the editor gets 100 - 54 - 4 = 42; at
    // 58 it is down to 0 with the gap intact; at 56 the gap has shrunk to 2; at 30 the side itself
    // is cut to 30.
    const struct
    {
        int preferred;
        int editorWidth, sideX, sideWidth;
    } cases[] = {
        { 100, 42, 46, 54 }, { 58, 0, 4, 54 }, { 56, 0, 2, 54 }, { 54, 0, 0, 54 }, { 30, 0, 0, 30 },
    };
    for (const auto& c : cases)
    {
        // Setting the width lays the row out again at once, so the bounds can be read without
        // another setBounds.
        suffix->setPreferredControlWidth (c.preferred);
        EXPECT_EQ (suffix->getTextEditor()->getWidth(), c.editorWidth) << c.preferred;
        EXPECT_EQ (suffix->getSuffixLabel()->getX() - 212, c.sideX) << c.preferred;
        EXPECT_EQ (suffix->getSuffixLabel()->getWidth(), c.sideWidth) << c.preferred;
    }

    // The preferred width is clamped to the control area.
    suffix->setBounds (0, 0, 212 + 60, 32);
    // The area is 60 px wide, so 500 becomes 60 and the side ends at 212 + 60 = 272.
    suffix->setPreferredControlWidth (500);
    EXPECT_EQ (suffix->getSuffixLabel()->getRight(), 272);

    // A button row narrower than 90 px gives everything to the button.
    auto button = placed (Row::textWithButton ("Folder", "Choose"), 212 + 70);
    EXPECT_EQ (button->getButton()->getBounds(), juce::Rectangle<int> (212, 4, 70, 24));
    EXPECT_EQ (button->getTextLabel()->getWidth(), 0);
}

TEST (SettingsRows, ValuesReadAndWriteAsText)
{
    auto checkbox = placed (Row::checkbox ("Follow"));
    // Only the exact texts "1" and "true" switch the box on; case matters. Reading back gives
    // "true" or "false", so "1" does not come back as it was written.
    const struct
    {
        const char* in;
        bool on;
    } checks[] = { { "1", true }, { "true", true }, { "yes", false }, { "TRUE", false }, { "0", false } };
    for (const auto& c : checks)
    {
        checkbox->setValue (c.in, juce::dontSendNotification);
        EXPECT_EQ (checkbox->getChecked(), c.on) << c.in;
        EXPECT_EQ (checkbox->getValue(), c.on ? "true" : "false") << c.in;
    }

    auto dropdown = placed (Row::dropdown ("Rate", sampleRates));
    EXPECT_EQ (dropdown->getValue(), "");
    dropdown->setValue ("48000", juce::dontSendNotification);
    // A key that is not in the list is ignored and the earlier choice stays.
    dropdown->setValue ("96000", juce::dontSendNotification);
    EXPECT_EQ (dropdown->getValue(), "48000");
    // Asking a row of another kind for its checked state gives false.
    EXPECT_FALSE (dropdown->getChecked());

    auto text = placed (Row::textInput ("Frames"));
    text->setInputPolicy (std::make_shared<IntegerInputPolicy> (1));
    text->setValue ("abc", juce::dontSendNotification);
    // Text that is no number comes out as "1", the number given to the policy.
    EXPECT_EQ (text->getValue(), "1");
    EXPECT_EQ (text->getDropdownValue(), "");

    auto withDropdown = placed (Row::textInputWithDropdown ("Length", sampleRates));
    // In a combined row the dropdown has its own setter and getter, apart from the editor's text.
    withDropdown->setDropdownValue ("44100", juce::dontSendNotification);
    EXPECT_EQ (withDropdown->getDropdownValue(), "44100");

    auto button = placed (Row::textWithButton ("Folder", "Choose"));
    button->setValue ("/tmp/x", juce::dontSendNotification);
    EXPECT_EQ (button->getValue(), "/tmp/x");
}

TEST (SettingsRows, ChangesWriteThroughButTypingKeepsTheWidth)
{
    auto checkbox = placed (Row::checkbox ("Follow"));
    int checkboxChanges = 0;
    checkbox->onChange = [&] { ++checkboxChanges; };
    checkbox->setValue ("true", juce::sendNotification);
    checkbox->setValue ("true", juce::sendNotification); // no change, no call
    // triggerClick only posts the click, so the message loop has to run before the box toggles.
    // The first setValue and this click make the two calls, and the click leaves the box off
    // again.
    checkbox->getCheckbox()->triggerClick();
    test::pumpMessagesUntil ([&] { return checkboxChanges >= 2; }, std::chrono::seconds (30));
    EXPECT_EQ (checkboxChanges, 2);
    EXPECT_FALSE (checkbox->getChecked());

    auto dropdown = placed (Row::dropdown ("Rate", sampleRates));
    int dropdownChanges = 0;
    dropdown->onChange = [&] { ++dropdownChanges; };
    // The synchronous notification lets the count be read on the next line without pumping.
    dropdown->setValue ("44100", juce::sendNotificationSync);
    EXPECT_EQ (dropdownChanges, 1);

    auto text = placed (Row::textInput ("Name"));
    text->setValue ("ab", juce::dontSendNotification);
    // Taken while the editor holds two characters, so it is 2 x 7 + 40 = 54.
    const int width = text->getTextEditor()->getWidth();
    int textChanges = 0;
    text->onChange = [&] { ++textChanges; };
    text->getTextEditor()->insertTextAtCaret ("cdefgh");
    // The editor reports typed text through the message loop, so the change has to be waited for.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return textChanges == 1; }));
    EXPECT_EQ (text->getTextEditor()->getWidth(), width) << "typing does not resize";
    text->setValue ("abcdefgh", juce::dontSendNotification);
    // Setting the value from code does resize: eight characters against two add 6 x 7 = 42 px.
    EXPECT_EQ (text->getTextEditor()->getWidth(), width + 42);

    auto button = placed (Row::textWithButton ("Folder", "Choose"));
    int buttonClicks = 0;
    button->onButtonClicked = [&] { ++buttonClicks; };
    // Calls the handler that the row installed on its button, which passes the click on to
    // onButtonClicked.
    button->getButton()->onClick();
    EXPECT_EQ (buttonClicks, 1);
}

TEST (SettingsRows, TabRequestsAndTheFocusableControl)
{
    juce::Array<bool> tabs;
    // One recorder serves all the rows below, so the order of the key presses is the order of the
    // entries checked at the end.
    auto record = [&] (bool shift) { tabs.add (shift); };

    auto checkbox = placed (Row::checkbox ("Follow"));
    checkbox->setOnTabRequested (record);
    EXPECT_EQ (checkbox->getFocusableControl(), checkbox->getCheckbox());
    checkbox->getCheckbox()->keyPressed (juce::KeyPress (juce::KeyPress::tabKey));

    auto dropdown = placed (Row::dropdown ("Rate", sampleRates));
    dropdown->setOnTabRequested (record);
    EXPECT_EQ (dropdown->getFocusableControl(), dropdown->getDropdown());
    dropdown->getDropdown()->keyPressed (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));

    auto both = placed (Row::textInputWithDropdown ("Length", sampleRates));
    both->setOnTabRequested (record);
    // Where a row has two controls, the editor is the one offered for focus, yet both report Tab.
    EXPECT_EQ (both->getFocusableControl(), both->getTextEditor());
    both->getTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::tabKey));
    both->getSecondDropdown()->keyPressed (juce::KeyPress (juce::KeyPress::tabKey));
    // In order: checkbox, dropdown with shift, editor, second dropdown.
    EXPECT_EQ (tabs, juce::Array<bool> ({ false, true, false, false }));

    auto button = placed (Row::textWithButton ("Folder", "Choose"));
    button->setOnTabRequested (record); // installs nothing
    EXPECT_EQ (button->getFocusableControl(), button->getButton());
    EXPECT_EQ (tabs.size(), 4);
}

TEST (SettingsRows, TheLabelIsRightAlignedAndTruncated)
{
    auto row = placed (Row::checkbox ("Label"));
    auto image = guitest::paintIntoImage (*row, juce::Colours::black);
    // Looks for a lit pixel over the full row height in the columns from x0 up to but not
    // including x1. It captures image by reference, so after the reassignment below it examines
    // the second row.
    auto hasInk = [&] (int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < 32; ++y)
                if (image.getPixelAt (x, y).getBrightness() > 0.2f)
                    return true;
        return false;
    };
    EXPECT_FALSE (hasInk (0, 150)) << "a short label sits at the right of its column";
    EXPECT_TRUE (hasInk (160, 200));

    // A label wider than its column ends in an ellipsis inside the column.
    auto longRow = placed (Row::checkbox ("A very long label that cannot fit into the label column at all"));
    longRow->setLabelWidth (100);
    image = guitest::paintIntoImage (*longRow, juce::Colours::black);
    EXPECT_TRUE (hasInk (0, 100));
    // With a 100 px label the controls start at 112, so the columns between must stay black. The
    // probe starts at 101, one column clear of the label's edge.
    EXPECT_FALSE (hasInk (101, 112));
}
} // namespace settings_rows_test
