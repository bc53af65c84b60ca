#include "Gui/Components/Common/ui/EditableText.h"

//==============================================================================
void EditableTextLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (juce::Colour (0xff252129));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 6.0f);
}

void EditableTextLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.hasKeyboardFocus (true) ? juce::Colour (0xffd7a256) : juce::Colour (0xff2a262e));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 6.0f, 1.0f);
}

//==============================================================================
EditableTextField::EditableTextField (const juce::String& initialText)
{
    setColour (juce::TextEditor::textColourId, juce::Colour (0xffe0dde3));
    setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xffe0dde3));
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffd7a256).withAlpha (0.45f));
    setTabKeyUsedAsCharacter (false);
    // Without this the framework places the caret at the click that gave the focus, after
    // focusGained selected everything, and typing then appends instead of replacing.
    setSelectAllWhenFocused (true);
    setText (initialText, true);
}

EditableTextField::~EditableTextField() = default;

void EditableTextField::setContent (const juce::String& text) { setControlledText (text, false); }

bool EditableTextField::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        if (onTabRequested)
            onTabRequested (key.getModifiers().isShiftDown());
        return true;
    }
    return ControlledTextEditor::keyPressed (key);
}

void EditableTextField::focusGained (FocusChangeType cause)
{
    ControlledTextEditor::focusGained (cause);
    repaint();
    selectAll();
}

void EditableTextField::focusLost (FocusChangeType cause)
{
    ControlledTextEditor::focusLost (cause);
    setHighlightedRegion ({ 0, 0 });
    repaint();
}

//==============================================================================
// Each kind keeps its shared look alive as a member and detaches from it before it goes.
EditableText::EditableText (const juce::String& initialText) : EditableTextField (initialText)
{
    setLookAndFeel (&look.get());
    setJustification (juce::Justification::centred);
    setIndents (0, 0);
    // Only an owner that builds a focus order lets this field take focus.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

EditableText::~EditableText() { setLookAndFeel (nullptr); }

EditableTextV2::EditableTextV2 (const juce::String& initialText) : EditableTextField (initialText)
{
    setLookAndFeel (&look.get());
    setJustification (juce::Justification::centredLeft);
    setIndents (4, 0);
    setColour (juce::CaretComponent::caretColourId, juce::Colour (0xff8e8694));
}

EditableTextV2::~EditableTextV2() { setLookAndFeel (nullptr); }
