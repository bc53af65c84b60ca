#include "Gui/Components/Common/ui/EditableText.h"
#include "Gui/Windows/ExportTemplateCallOut.h"
#include "Model/Edit.h"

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

TEST (ControlledTextEditor, AKeyWithCtrlIsACommandNotTextButTheEditingKeysStillEdit)
{
    const juce::KeyPress ctrl9 ('9', juce::ModifierKeys::commandModifier, '9');
    const juce::KeyPress ctrlShiftQ ('q', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 'Q');
    const juce::KeyPress ctrlA ('a', juce::ModifierKeys::commandModifier, 'a');
    const juce::KeyPress ctrlZ ('z', juce::ModifierKeys::commandModifier, 'z');
    const juce::KeyPress ctrlLeft (juce::KeyPress::leftKey, juce::ModifierKeys::commandModifier, 0);

    // Every kind of field the program has: with and without a policy, the settings rows'
    // field and the export call-out's name.
    Edit edit;
    ExportTemplateCallOut exportCallOut (edit);
    ControlledTextEditor numeric;
    numeric.setInputPolicy (std::make_shared<IntegerInputPolicy>());
    ControlledTextEditor plain;
    EditableTextV2 settingsRow ("");
    const std::pair<const char*, juce::TextEditor*> fields[] {{"with a policy", &numeric},
                                                              {"without a policy", &plain},
                                                              {"settings row", &settingsRow},
                                                              {"template name", &exportCallOut.getNameEditor()}};
    for (const auto& [name, field] : fields)
    {
        SCOPED_TRACE (name);
        field->setSize (200, 24);
        field->setText ("12 34", false);
        field->setCaretPosition (5);

        // Declined, so that the window hands them to its command keys; nothing is typed.
        EXPECT_FALSE (field->keyPressed (ctrl9));
        EXPECT_FALSE (field->keyPressed (ctrlShiftQ));
        EXPECT_EQ (field->getText(), "12 34");

        EXPECT_TRUE (field->keyPressed (ctrlLeft));
        EXPECT_EQ (field->getCaretPosition(), 3) << "a word to the left";
        EXPECT_TRUE (field->keyPressed (ctrlA));
        EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, 5));
        EXPECT_TRUE (field->keyPressed (typed ('7')));
        EXPECT_EQ (field->getText(), "7");
        // A policy's edit sets the whole text, which leaves nothing to undo: Ctrl+Z is the
        // field's all the same, never the window's undo, and types nothing.
        EXPECT_TRUE (field->keyPressed (ctrlZ));
        EXPECT_EQ (field->getText(), field == &numeric ? "7" : "12 34");
    }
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
