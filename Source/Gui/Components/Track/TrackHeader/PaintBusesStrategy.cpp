/*
 * Gives the indent per folder level and draws the guide lines on the same 12 px step, so that
 * lines and cards stay aligned.
 */
#include "Gui/Components/Track/TrackHeader/PaintBusesStrategy.h"

#include <algorithm>

int PaintBusesStrategy::getHorizontalBusPadding (int depth) { return std::max (depth, 0) * 12; }

int PaintBusesStrategy::getHorizontalDepthMargin (int depth) { return std::max (depth, 0) * 12; }

void PaintBusesStrategy::paint (juce::Graphics& g, juce::Rectangle<int> bounds, const TrackHierarchyTrackInfo& info,
                                float stubLength)
{
    const auto w = (float) bounds.getWidth(), h = (float) bounds.getHeight();
    if (info.folderPath.empty() || w < 1.0f || h < 1.0f)
        return;

    g.setColour (info.folderPath.front().colour.withAlpha (0.8f));
    // The -7 puts each line under the middle of the 12 px indent step of its level.
    const auto x = (float) (std::max (info.depth, 0) * 12 - 7);
    // With a height of 50 and a stub of 8, the bar runs from x to x + 16 at 45 to 47, its right
    // end turns up to 42 and its left end down to 50.
    g.fillRect (x, h - 5.0f, stubLength + 8.0f, 2.0f);
    g.fillRect (x + stubLength + 6.0f, h - 8.0f, 2.0f, 3.0f);
    g.fillRect (x, h - 3.0f, 2.0f, 3.0f);
    for (const auto d : info.openedFolderDepths)
        g.fillRect ((float) (std::max (d, 0) * 12 - 7), 0.0f, 2.0f, h);
}
