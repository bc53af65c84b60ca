#pragma once

#include "Gui/Components/Common/ui/ControlledTextEditor.h"

#include <functional>

// The two styled fields on the controlled editor: EditableText, the centred field of the
// call-outs and panels (takes focus only once its owner enables it), and EditableTextV2,
// the left-aligned field of the settings rows. Tab never types: it asks the owner to move
// the focus. Message thread only.

/** Dark rounded fill; accent outline while the editor or a child has focus. */
class EditableTextLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
};

/** Painted like EditableTextLookAndFeel; a kind of its own so each field kind has one. */
class EditableTextV2LookAndFeel : public EditableTextLookAndFeel
{
};

/** What both fields share: Tab handling, focus selection and the sanitised content setter. */
class EditableTextField : public ControlledTextEditor
{
public:
    /** Called on Tab (true when Shift is held); the key is consumed either way. */
    std::function<void (bool)> onTabRequested;

    /** Sets the text through the policy, without a change notification. */
    void setContent (const juce::String& text);

    /** Tab with any modifiers asks the owner; every other key goes to the policy editor. */
    bool keyPressed (const juce::KeyPress& key) override;
    /** Selects all, and repaints so the outline turns to the accent colour. */
    void focusGained (FocusChangeType cause) override;
    /** Nothing stays selected; the caret goes to the start. */
    void focusLost (FocusChangeType cause) override;

protected:
    explicit EditableTextField (const juce::String& initialText);
    ~EditableTextField() override;
};

/** The centred field of the call-outs and panels. */
class EditableText : public EditableTextField
{
public:
    explicit EditableText (const juce::String& initialText);
    ~EditableText() override;

private:
    juce::SharedResourcePointer<EditableTextLookAndFeel> look;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditableText)
};

/** The left-aligned field of the settings rows. */
class EditableTextV2 : public EditableTextField
{
public:
    explicit EditableTextV2 (const juce::String& initialText);
    ~EditableTextV2() override;

private:
    juce::SharedResourcePointer<EditableTextV2LookAndFeel> look;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditableTextV2)
};
