#pragma once

#include "Gui/Components/Common/ui/ModalPanel.h"
#include "Gui/Components/Common/ui/OklchHuePicker.h"

#include <functional>

/** The "Color Picker" call-out: a hue ring and nothing else, so it offers one colour per
    hue. Every change on the ring goes at once to the change callback; the colour current
    when the panel is destroyed goes to the commit callback, however the panel was closed.
    It starts at the start colour's hue (0 for a transparent colour), at the ring's own
    lightness and chroma, so an untouched picker commits the ring's colour, generally not
    the start colour.

    Message thread only.
*/
class ColorPickerCallOut : public ModalPanel
{
public:
    using ColourCallback = std::function<void (juce::Colour)>;

    /** Either callback may be empty. */
    ColorPickerCallOut (juce::Colour startColour, ColourCallback onChange, ColourCallback onCommit);
    /** Calls the commit callback once with the current colour. */
    ~ColorPickerCallOut() override;

    OklchHuePicker& getPicker() noexcept { return picker; }
    juce::Colour getCurrentColour() const noexcept { return currentColour; }

    //==============================================================================
    int getMinWidth() const override { return 300; }
    int getPreferredContentHeight() const override { return 300; }
    float getMaxHeightRatio() const override { return 1.0f; }
    juce::String getTitle() const override { return "Color Picker"; }
    void contentPaint (juce::Graphics&, juce::Rectangle<int>) override {}
    void contentResize (juce::Rectangle<int> area) override;
    /** Return closes, as Escape and the close button do. */
    void triggerPrimaryAction() override;

private:
    OklchHuePicker picker;
    juce::Colour currentColour;
    ColourCallback onCommit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorPickerCallOut)
};
