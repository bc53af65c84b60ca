/*
 * Passes each colour the ring reports to the change callback and keeps the latest one for the
 * destructor to commit.
 */
#include "Gui/Windows/ColorPickerCallOut.h"

// Needs picker declared before currentColour, which is initialised from it.
ColorPickerCallOut::ColorPickerCallOut (juce::Colour startColour, ColourCallback onChange, ColourCallback onCommitToUse)
    : picker (startColour), currentColour (picker.getColour()), onCommit (std::move (onCommitToUse))
{
    picker.onColourChanged = [this, onChange = std::move (onChange)] (juce::Colour colour)
    {
        currentColour = colour;
        if (onChange)
            onChange (colour);
    };
    addAndMakeVisible (picker);
}

ColorPickerCallOut::~ColorPickerCallOut()
{
    if (onCommit)
        onCommit (currentColour);
}

void ColorPickerCallOut::contentResize (juce::Rectangle<int> area)
{
    picker.setBounds (area);
}

void ColorPickerCallOut::triggerPrimaryAction()
{
    requestClose();
}
