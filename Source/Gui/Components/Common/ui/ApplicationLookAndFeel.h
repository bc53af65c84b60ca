#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's look for everything the framework draws itself: the frames and contents of
    its file choosers, alert windows, menus and default widgets take the palette's colours,
    and every text in the framework's default face is Roboto (Bold where the font asks for
    bold). The application makes it the framework's default look before it opens any window,
    so the first window already draws with it; views with looks of their own keep them.

    Message thread only (construction, installation); the typeface lookup may be called from
    any thread that measures or paints text. */
class ApplicationLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ApplicationLookAndFeel();
    ~ApplicationLookAndFeel() override;

    /** The palette as the framework's colour scheme: window ff0d0b0e, widgets ff252129, menus
        ff1a171c, outlines ff453f4a, text ffe0dde3, fills ff332e38, highlighted text
        ff0d0b0e on ffd7a256, menu text ffe0dde3. Selected text lies on the accent at 40 %. */
    static juce::LookAndFeel_V4::ColourScheme getPaletteScheme();

    /** Roboto Regular, or Roboto Bold for a bold font, for the framework's default face;
        other faces as the framework finds them. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

private:
    juce::Typeface::Ptr regular, bold;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ApplicationLookAndFeel)
};
