/*
 * Keeps one colour in step between a hex field, a painted swatch and the preferences. The
 * preferences are read once, at construction; afterwards the colour changes by typing, through
 * handleTextChange, or by a pick, through takePickedColour, and both end in a repaint. The colour
 * member is what the swatch shows, so after bad digits it holds the violet marker while the
 * preferences keep the last colour stored.
 */
#include "Gui/Windows/StemColorRow.h"

#include "Debug/PaintProbe.h"
#include "Gui/Windows/SettingsRowStack.h"
#include "Model/UserPreferences.h"

namespace stem_color_row_detail
{
/** The text without its leading "#" characters. */
juce::String withoutHashes (const juce::String& text)
{
    // "##FF0000" gives "FF0000"; text made only of "#" gives an empty string.
    int start = 0;
    while (start < text.length() && text[start] == '#')
        ++start;
    return text.substring (start);
}

bool isSixHexDigits (const juce::String& text)
{
    // The length test also rejects empty text, which containsOnly alone would accept.
    return text.length() == 6 && text.containsOnly ("0123456789abcdefABCDEF");
}
} // namespace stem_color_row_detail

namespace scrd = stem_color_row_detail;

StemColorRow::StemColorRow (StemType stemToUse, UserPreferences& preferencesToUse)
    : stem (stemToUse), preferences (preferencesToUse), colour (preferences.getStemColor (stem))
{
    styleSettingsLabel (nameLabel, stemTypeLabel (stem), juce::Justification::centredRight);
    hexField.setContent (colorToHex (colour));
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (hexField);
    // Connected after the field has its first text, so filling it cannot store anything.
    hexField.onTextChange = [this] { handleTextChange(); };
}

StemColorRow::~StemColorRow() = default;

juce::String StemColorRow::colorToHex (juce::Colour c)
{
    return juce::String::formatted ("%02X%02X%02X", c.getRed(), c.getGreen(), c.getBlue());
}

juce::Colour StemColorRow::parseHex (const juce::String& text)
{
    const auto digits = scrd::withoutHashes (text);
    if (! scrd::isSixHexDigits (digits))
        return juce::Colour (invalidColour);
    // The digits fill the low 24 bits and the OR makes the colour opaque: "8E8694" gives ff8e8694.
    return juce::Colour (0xff000000u | (juce::uint32) digits.getHexValue32());
}

void StemColorRow::handleTextChange()
{
    const auto text = hexField.getText();
    // The digits are tested, not the parsed colour: a typed "EE82EE" is valid and must be stored,
    // though it equals invalidColour.
    if (scrd::isSixHexDigits (scrd::withoutHashes (text)))
    {
        colour = parseHex (text);
        preferences.setStemColor (stem, colour);
    }
    else
        colour = juce::Colour (invalidColour);
    repaint();
}

void StemColorRow::takePickedColour (juce::Colour picked)
{
    colour = picked;
    hexField.setContent (colorToHex (colour));
    // Stored as picked, alpha included, while the field shows only the six colour digits.
    preferences.setStemColor (stem, colour);
    repaint();
}

void StemColorRow::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("StemColorRow", *this, g);
    g.setColour (colour);
    g.fillRoundedRectangle (swatch.toFloat(), 4.0f);
}

void StemColorRow::resized()
{
    const int h = getHeight();
    nameLabel.setBounds (0, 0, 200, h);
    // Field and swatch are centred vertically: in a 32 px row the field starts at y = 4 and the
    // swatch at y = 7.
    hexField.setBounds (212, (h - 24) / 2, 80, 24);
    swatch = { 300, h / 2 - 9, 18, 18 };
}

void StemColorRow::mouseDown (const juce::MouseEvent& event)
{
    if (! swatch.contains (event.getPosition()) || ! colorPickerProvider)
        return;
    // The picker may outlive this row; a pick that arrives after the row is gone then does
    // nothing.
    juce::WeakReference<StemColorRow> weak (this);
    colorPickerProvider (colour,
                         [weak] (juce::Colour picked)
                         {
                             if (auto* self = weak.get())
                                 self->takePickedColour (picked);
                         });
}
