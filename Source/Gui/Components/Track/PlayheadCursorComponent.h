#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The playhead glyph in the ruler row: a drawable two thirds of the row tall, standing on
    the row's bottom and centred on the playhead column. It moves by changing its bounds, so
    a tick that does not move it repaints nothing. Transparent to the mouse, not opaque.

    Message thread only. */
class PlayheadCursorComponent : public juce::Component
{
public:
    PlayheadCursorComponent();

    /** Keeps a copy of the drawable (none for null) and repaints. */
    void setDrawable (const juce::Drawable* drawable);

    /** Centres the glyph on column x in a row of that height; a height below 1 hides it. */
    void setGlyphVisual (int x, int height);

    /** The component width the glyph needs: its scaled width plus 3 px on each side; 1
        without a drawable. */
    int computeVisualWidth() const;

    void paint (juce::Graphics& g) override;

private:
    //==============================================================================
    /** Drawable units to pixels at the current glyph height. */
    float getGlyphScale() const;

    std::unique_ptr<juce::Drawable> glyph;
    int glyphHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayheadCursorComponent)
};
