#include "Gui/Components/Common/ui/ControlledTextEditor.h"

namespace
{
/** Takes every editing function the framework's key mapper calls and does nothing: run
    through the mapper, it tells whether a key is one of an editor's editing keys, by the
    framework's own table. */
struct EditingKeyProbe
{
    bool scrollUp() { return true; }
    bool scrollDown() { return true; }
    bool moveCaretLeft (bool, bool) { return true; }
    bool moveCaretRight (bool, bool) { return true; }
    bool moveCaretUp (bool) { return true; }
    bool moveCaretDown (bool) { return true; }
    bool pageUp (bool) { return true; }
    bool pageDown (bool) { return true; }
    bool moveCaretToTop (bool) { return true; }
    bool moveCaretToEnd (bool) { return true; }
    bool moveCaretToStartOfLine (bool) { return true; }
    bool moveCaretToEndOfLine (bool) { return true; }
    bool deleteBackwards (bool) { return true; }
    bool deleteForwards (bool) { return true; }
    bool copyToClipboard() { return true; }
    bool cutToClipboard() { return true; }
    bool pasteFromClipboard() { return true; }
    bool selectAll() { return true; }
    bool undo() { return true; }
    bool redo() { return true; }
};

bool isEditingKey (const juce::KeyPress& key)
{
    EditingKeyProbe probe;
    return juce::TextEditorKeyMapper<EditingKeyProbe>::invokeKeyFunction (probe, key);
}
} // namespace

ControlledTextEditor::ControlledTextEditor() : juce::TextEditor (juce::String(), 0) {}

ControlledTextEditor::~ControlledTextEditor() = default;

void ControlledTextEditor::setInputPolicy (std::shared_ptr<ITextInputPolicy> newPolicy)
{
    policy = std::move (newPolicy);
    setControlledText (getText(), false);
}

void ControlledTextEditor::setControlledText (const juce::String& text, bool sendChangeMessage)
{
    setText (policy != nullptr ? policy->sanitizeInitialText (text) : text, sendChangeMessage);
}

bool ControlledTextEditor::editingKeyPressed (const juce::KeyPress& key)
{
    // The framework types the character of any key its editing function did not take, Ctrl
    // held or not: Ctrl+9 typed "9" instead of reaching its command, and Ctrl+Z with nothing
    // to undo would type "z". Its own check leaves a read-only editor only copy and select
    // all, and types nothing there.
    if (isReadOnly())
        return juce::TextEditor::keyPressed (key);
    if (! isEditingKey (key))
        return false;
    // An editing key is the field's even when it had nothing to do (nothing to undo): the
    // window's own command for the key (the edit's undo) must not run instead.
    juce::TextEditorKeyMapper<juce::TextEditor>::invokeKeyFunction (*this, key);
    return true;
}

ITextInputPolicy::EditState ControlledTextEditor::buildEditState() const
{
    ITextInputPolicy::EditState state;
    state.text = getText();
    const auto highlighted = getHighlightedRegion();
    state.selection.start = highlighted.getStart();
    state.selection.end = highlighted.getEnd();
    state.caret = getCaretPosition();
    return state;
}

void ControlledTextEditor::applyPolicyResult (const ITextInputPolicy::EditResult& result)
{
    // A refused edit leaves the text alone and so sends no change notification.
    if (result.text != getText())
        setText (result.text, true);
    setCaretPosition (result.caret);
}

void ControlledTextEditor::insertTextAtCaret (const juce::String& textToInsert)
{
    if (policy != nullptr)
        if (const auto result = policy->handleTextInsertion (buildEditState(), textToInsert))
        {
            applyPolicyResult (*result);
            return;
        }
    juce::TextEditor::insertTextAtCaret (textToInsert);
}

bool ControlledTextEditor::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    const bool returnOrEscape = key.getKeyCode() == juce::KeyPress::returnKey || key.getKeyCode() == juce::KeyPress::escapeKey;
    if (returnOrEscape && modifiers.withoutMouseButtons() == juce::ModifierKeys())
        return juce::TextEditor::keyPressed (key);
    if (modifiers.isCommandDown() || modifiers.isCtrlDown())
        return editingKeyPressed (key);
    if (policy == nullptr)
        return juce::TextEditor::keyPressed (key);

    const bool deletion = key.getKeyCode() == juce::KeyPress::backspaceKey || key.getKeyCode() == juce::KeyPress::deleteKey;
    if (! deletion && key.getTextCharacter() >= ' ')
        return juce::TextEditor::keyPressed (key); // typed through insertTextAtCaret

    if (const auto result = policy->handleKeyPress (buildEditState(), key))
    {
        applyPolicyResult (*result);
        return true;
    }
    return juce::TextEditor::keyPressed (key);
}
