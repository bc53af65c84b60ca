#pragma once

#include "Gui/Components/Common/ui/EditableText.h"
#include "Model/StemType.h"

#include <functional>

class UserPreferences;

/** One stem's colour in the preferences: the stem's name, the colour as six hexadecimal
    digits and a swatch. Every valid edit of the digits stores the colour at once; invalid
    digits show a violet swatch (ffee82ee) and store nothing. A click on the swatch asks the
    provider for a colour picker, whose every pick is shown and stored at once.

    Message thread only.
*/
class StemColorRow : public juce::Component
{
public:
    /** Shown for digits that are no colour. */
    static constexpr juce::uint32 invalidColour = 0xffee82ee;

    /** Called with the current colour and a function that takes each colour picked. */
    using ColorPickerProvider = std::function<void (juce::Colour, std::function<void (juce::Colour)>)>;

    StemColorRow (StemType stem, UserPreferences& preferences);
    ~StemColorRow() override;

    /** Empty until the panel sets it; a click on the swatch before does nothing. */
    ColorPickerProvider colorPickerProvider;

    /** "RRGGBB" in upper case, alpha dropped. */
    static juce::String colorToHex (juce::Colour colour);
    /** Every leading "#" removed, exactly six hexadecimal digits: the opaque colour; anything
        else: invalidColour. */
    static juce::Colour parseHex (const juce::String& text);

    juce::Colour getShownColour() const noexcept { return colour; }
    juce::Rectangle<int> getSwatchBounds() const noexcept { return swatch; }
    EditableTextV2& getHexField() noexcept { return hexField; }
    const juce::Label& getNameLabel() const noexcept { return nameLabel; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    void handleTextChange();
    void takePickedColour (juce::Colour picked);

    StemType stem;
    UserPreferences& preferences;
    juce::Label nameLabel;
    EditableTextV2 hexField {{}};
    juce::Colour colour;
    juce::Rectangle<int> swatch;

    JUCE_DECLARE_WEAK_REFERENCEABLE (StemColorRow)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StemColorRow)
};
