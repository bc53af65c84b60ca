#include "Gui/Components/Track/TrackContentPaint.h"

TrackContentPaint::TrackContentPaint (Edit& e, const juce::Component& l) : edit (e), lane (l) {}

void TrackContentPaint::paintBackground (juce::Graphics& g, bool) const
{
    // A 2 px line centred half a pixel below the lane: clipped to the lane, its upper pixel
    // is a crisp 1 px separator on the lane's last row.
    const auto w = (float) lane.getWidth();
    const auto y = (float) lane.getHeight() + 0.5f;
    g.setColour (juce::Colour (0xff2a262e));
    g.drawLine (0.0f, y, w, y, 2.0f);
}
