#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** The 1 px playhead line across the lanes while the transport plays. The owner places it
    over the lanes and lends it to a `CursorTimeline`, which moves it; a move repaints only
    the old and the new column. Transparent to the mouse, not opaque.

    Message thread only. */
class PlayheadLineComponent : public juce::Component
{
public:
    PlayheadLineComponent();

    /** Visible: puts the line at x (held within the width) and shows it; nothing when it
        already stands there. Not visible: hides it and repaints the column it left. */
    void setLineVisual (int x, bool visible);

    /** The column the line stands on; empty while hidden. */
    std::optional<int> getLineX() const noexcept { return lineX; }

    void paint (juce::Graphics& g) override;

private:
    bool shown = false;
    std::optional<int> lineX;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayheadLineComponent)
};
