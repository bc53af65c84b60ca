#pragma once

#include "Model/TrackHierarchyTrackInfo.h"

#include <juce_graphics/juce_graphics.h>

/** The indentation of nested tracks and the folder guide lines drawn in a track header's
    left margin: a vertical line for every folder level that passes through the row and a
    stub into the row's own card. Message thread (paint). */
class PaintBusesStrategy
{
public:
    /** 12 px per depth level (negative depths count as 0). */
    static int getHorizontalBusPadding (int depth);
    static int getHorizontalDepthMargin (int depth);
    /** The gap left free below each card (the resize handle sits in it). */
    static int getVerticalMargin() { return 8; }

    /** Only the size of bounds is used: the lines are drawn in the header's own
        coordinates. Nothing without folder path entries or below 1 px wide or high. */
    static void paint (juce::Graphics& g, juce::Rectangle<int> bounds, const TrackHierarchyTrackInfo& info,
                       float stubLength);
};
