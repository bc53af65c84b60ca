#pragma once

#include "Gui/Components/Common/ui/TextInputPolicies.h"

#include <memory>

// The application's single-line text editor: the framework's editor with an optional input
// policy that sees every change before it reaches the screen. Message thread only.

class ControlledTextEditor : public juce::TextEditor
{
public:
    ControlledTextEditor();
    ~ControlledTextEditor() override;

    /** Stores the policy (empty removes it) and sets the current text again through it,
        without a change notification, so the field never shows text the policy refuses. */
    void setInputPolicy (std::shared_ptr<ITextInputPolicy> policy);
    std::shared_ptr<ITextInputPolicy> getInputPolicy() const { return policy; }

    /** Sets the text, sanitised by the policy when there is one. */
    void setControlledText (const juce::String& text, bool sendChangeMessage);

    /** Typed and pasted text: the policy decides the whole result. */
    void insertTextAtCaret (const juce::String& textToInsert) override;

    /** Return and Escape go to the framework. A key with Command or Control (one key here)
        is a command, not text: the framework's editing keys (select all, copy, cut, paste,
        undo, redo, moves and deletions by word, Command+Backspace among them) are the
        field's, even when they find nothing to do, and edit it without the policy; any other
        is declined, typing nothing, so that the window's command keys get it. Every text
        field of the program is one of these editors, so the rule lives here alone. Without
        a policy the framework takes the other keys; with one, Backspace, Delete and keys
        without a text character go to the policy first. */
    bool keyPressed (const juce::KeyPress& key) override;

    ITextInputPolicy::EditState buildEditState() const;

    /** Sets the text (notifying only when it changed), then the caret. */
    void applyPolicyResult (const ITextInputPolicy::EditResult& result);

private:
    bool editingKeyPressed (const juce::KeyPress& key);

    std::shared_ptr<ITextInputPolicy> policy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlledTextEditor)
};
