#pragma once

#include "Model/TrackType.h"

#include <juce_graphics/juce_graphics.h>

/** The five colours of a track header card, chosen by track type and hierarchy depth. The
    header bar's panels use the same set, so that a folder reads alike in both places.
    Plain data; any thread. */
struct TrackHeaderStyle
{
    juce::Colour background;        ///< the header card
    juce::Colour outline;           ///< the card's border
    juce::Colour selectorFill;      ///< the display-mode selector's fill
    juce::Colour selectorHighlight; ///< the selector's highlighted item
    juce::Colour toggleBackground;  ///< the toggles' inactive states
};

namespace ui::style
{
/** Folders darken with depth (clamped so deep nests stay readable), group folders start
    darker still; every other type shares one card colour. Negative depths count as 0. */
TrackHeaderStyle resolveTrackHeaderStyle (TrackType type, int depth);
} // namespace ui::style
