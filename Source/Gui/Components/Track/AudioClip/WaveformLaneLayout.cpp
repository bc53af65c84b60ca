#include "Gui/Components/Track/AudioClip/WaveformLaneLayout.h"

std::vector<juce::Rectangle<float>> WaveformLaneLayout::buildLanes (juce::Rectangle<float> area, uint32_t count)
{
    std::vector<juce::Rectangle<float>> lanes;
    if (count == 0 || ! (area.getWidth() > 0.0f) || ! (area.getHeight() > 0.0f))
        return lanes;

    lanes.reserve (count);
    const auto laneHeight = area.getHeight() / (float) count;
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto top = area.getY() + laneHeight * (float) i;
        // The last lane takes what rounding left, so the lanes end on the area's bottom.
        const auto bottom = i + 1 == count ? area.getBottom() : top + laneHeight;
        lanes.emplace_back (area.getX(), top, area.getWidth(), bottom - top);
    }
    return lanes;
}
