#include "Gui/Components/Common/ui/EditableText.h"

#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace text_fields_test
{
/** An integer policy that counts the keys it is asked about. */
struct CountingIntegerPolicy : IntegerInputPolicy
{
    std::optional<EditResult> handleKeyPress (const EditState& state, const juce::KeyPress& key) const override
    {
        ++keyCalls;
        return IntegerInputPolicy::handleKeyPress (state, key);
    }
    mutable int keyCalls = 0;
};

/** Text-change notifications are posted: let them arrive before counting. */
void settle() { test::runPostedMessages(); }

juce::KeyPress typed (juce::juce_wchar c) { return juce::KeyPress ((int) c, juce::ModifierKeys(), c); }

TEST (ControlledTextEditor, APolicySanitisesProgrammaticTextWithoutNotifying)
{
    ControlledTextEditor editor;
    int changes = 0;
    editor.setText ("12");
    editor.onTextChange = [&] { ++changes; };
    editor.setInputPolicy (std::make_shared<IntegerInputPolicy>());
    editor.setInputPolicy (std::make_shared<DecimalInputPolicy>());
    EXPECT_EQ (editor.getText(), "12");
    editor.setControlledText ("abc", false);
    EXPECT_EQ (editor.getText(), "0");
    settle();
    EXPECT_EQ (changes, 0);

    editor.setInputPolicy (std::make_shared<TimecodeInputPolicy>());
    EXPECT_EQ (editor.getText(), "00:00:00:00");
    editor.setInputPolicy (nullptr);
    editor.setControlledText ("free text", false);
    EXPECT_EQ (editor.getText(), "free text");
}

TEST (ControlledTextEditor, ARefusedEditSendsNoNotificationAndAnAcceptedOneSendsOne)
{
    ControlledTextEditor editor;
    editor.setSize (120, 24);
    editor.setInputPolicy (std::make_shared<IntegerInputPolicy>());
    editor.setControlledText ("12", false);
    editor.setCaretPosition (2);
    int changes = 0;
    editor.onTextChange = [&] { ++changes; };

    EXPECT_TRUE (editor.keyPressed (typed ('a')));
    settle();
    EXPECT_EQ (editor.getText(), "12");
    EXPECT_EQ (changes, 0);

    EXPECT_TRUE (editor.keyPressed (typed ('3')));
    settle();
    EXPECT_EQ (editor.getText(), "123");
    EXPECT_EQ (editor.getCaretPosition(), 3);
    EXPECT_EQ (changes, 1);

    editor.insertTextAtCaret ("4,5");
    EXPECT_EQ (editor.getText(), "12345");
}

TEST (ControlledTextEditor, CommandBackspaceBypassesThePolicyKeysAndAltBackspaceDoesNot)
{
    const auto policy = std::make_shared<CountingIntegerPolicy>();
    ControlledTextEditor editor;
    editor.setSize (120, 24);
    editor.setInputPolicy (policy);

    // Ctrl is Command here: the framework deletes the word; only its cut comes back through
    // the insertion path, which keeps the text a number.
    editor.setControlledText ("123", false);
    editor.setCaretPosition (3);
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey, juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (policy->keyCalls, 0);
    EXPECT_EQ (editor.getText(), "0");

    editor.setControlledText ("123", false);
    editor.setCaretPosition (3);
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey, juce::ModifierKeys::altModifier, 0)));
    EXPECT_EQ (policy->keyCalls, 1);
    EXPECT_EQ (editor.getText(), "12");

    // An arrow the policy declines moves the caret the framework's way.
    editor.setCaretPosition (2);
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ (policy->keyCalls, 2);
    EXPECT_EQ (editor.getCaretPosition(), 1);
}

TEST (EditableText, TabAsksTheOwnerAndNeverTypes)
{
    EditableText centred ("name");
    EditableTextV2 left ("name");
    for (ControlledTextEditor* editor : { (ControlledTextEditor*) &centred, (ControlledTextEditor*) &left })
    {
        editor->setSize (120, 24);
        // Without a callback Tab is still consumed.
        EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys(), '\t')));
        EXPECT_EQ (editor->getText(), "name");
    }
    juce::Array<bool> requests;
    centred.onTabRequested = [&] (bool shift) { requests.add (shift); };
    left.onTabRequested = [&] (bool shift) { requests.add (shift); };
    EXPECT_TRUE (centred.keyPressed (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, '\t')));
    EXPECT_TRUE (left.keyPressed (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys(), '\t')));
    EXPECT_EQ (requests, juce::Array<bool> ({ true, false }));
    EXPECT_EQ (centred.getText(), "name");

    // The centred field takes focus only once its owner allows it.
    EXPECT_FALSE (centred.getWantsKeyboardFocus());
    EXPECT_FALSE (centred.getMouseClickGrabsKeyboardFocus());
    EXPECT_TRUE (left.getWantsKeyboardFocus());
    EXPECT_TRUE (left.getMouseClickGrabsKeyboardFocus());
    left.setContent ("other");
    EXPECT_EQ (left.getText(), "other");
}

TEST (EditableText, FocusSelectsAllAndLosingItClearsTheSelection)
{
    EditableTextV2 field ("48000");
    field.setSize (120, 24);
    field.focusGained (juce::Component::focusChangedDirectly);
    EXPECT_EQ (field.getHighlightedRegion(), juce::Range<int> (0, 5));
    field.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_TRUE (field.getHighlightedRegion().isEmpty());
    EXPECT_EQ (field.getCaretPosition(), 0);

    // Unfocused, the outline is the subtle border and the fill the raised surface.
    const auto image = guitest::paintIntoImage (field, juce::Colours::black);
    EXPECT_TRUE (guitest::pixelNear (image, 60, 0, juce::Colour (0xff2a262e), 40));
    EXPECT_TRUE (guitest::pixelNear (image, 110, 12, juce::Colour (0xff252129)));
}
} // namespace text_fields_test
