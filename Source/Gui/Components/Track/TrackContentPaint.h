#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Edit;

/** What a lane draws behind its clips: the separator line along its bottom edge. The lane
    has no fill of its own; the panel behind paints the background.

    Message thread only.
*/
class TrackContentPaint
{
public:
    TrackContentPaint (Edit& edit, const juce::Component& lane);

    /** The selected flag does not change the drawing. */
    void paintBackground (juce::Graphics& g, bool selected) const;

private:
    Edit& edit;
    const juce::Component& lane;
};
