#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The footer every call-out with buttons draws alike: a dark strip with rounded bottom
// corners and a line on top, and its two buttons (the secondary one, then the primary one)
// side by side at its right end. Message thread only.

namespace callout_footer
{
/** Fills the footer with ff1a171c and draws a 1 px ff2a262e line along its top edge. Painted
    from ModalPanel::paintFooter, inside the clip of the panel's body, its bottom corners are
    the body's, rounded by 8 px. */
void paint (juce::Graphics& g, juce::Rectangle<int> area);

/** Places the two buttons, 70 px wide each and 8 px apart, ending 8 px from the right edge,
    3 px from the top and the bottom; in a narrow footer the group shrinks from the right. */
void layoutButtons (juce::Rectangle<int> area, juce::Component& secondary, juce::Component& primary);
} // namespace callout_footer
