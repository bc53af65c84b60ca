#include "Gui/Components/Common/ui/ControlledTextEditor.h"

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
    if ((returnOrEscape && modifiers.withoutMouseButtons() == juce::ModifierKeys()) || modifiers.isCommandDown()
        || modifiers.isCtrlDown() || policy == nullptr)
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
