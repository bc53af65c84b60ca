#include "Gui/Components/Track/AudioClip/WaveformDrawStrategy.h"

#include <algorithm>
#include <cmath>

namespace
{
// A jagged outline over thousands of columns crosses each row hundreds of times, and the
// renderer's edge table grows by copying itself for every few dozen crossings per row: one
// path costs far more than its pixels. The columns are drawn in runs instead, each run
// overlapping the next by one column; in an opaque colour the overlaps leave no seam.
constexpr uint32_t columnsPerRun = 128;

/** Calls draw (channel, lane, centre, amplitude) for each channel, clipped to its lane. */
template <typename Draw>
void forEachLane (juce::Graphics& g, const WaveformDrawContext& context, uint32_t channelCount, Draw&& draw)
{
    for (uint32_t channel = 0; channel < channelCount; ++channel)
    {
        const auto& lane = context.lanes[channel];
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (lane.getSmallestIntegerContainer());
        const auto centre = lane.getY() + lane.getHeight() / 2.0f;
        const auto amplitude = lane.getHeight() / 2.0f * std::max (context.waveformScale, 0.0f);
        draw (channel, lane, centre, amplitude);
    }
}
} // namespace

float WaveformDrawStrategy::valueToY (float value, float centre, float amplitude) noexcept
{
    const auto sign = value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
    return centre - sign * std::log10 (1.0f + 9.0f * std::abs (value)) * amplitude;
}

bool WaveformDrawStrategy::matches (const WaveformDrawContext& context, const WaveformPreparedData& data,
                                    const std::vector<float>& values) noexcept
{
    const auto expected = (size_t) data.channelCount * data.columnCount;
    return data.channelCount > 0 && data.columnCount >= 1 && context.lanes.size() == data.channelCount &&
           values.size() == expected;
}

void DrawMinMaxWaveformStrategy::paint (juce::Graphics& g, const WaveformDrawContext& context,
                                        const WaveformPreparedData& data) const
{
    if (! matches (context, data, data.mins) || data.maxs.size() != data.mins.size())
        return;

    forEachLane (g, context, data.channelCount,
                 [&] (uint32_t channel, const juce::Rectangle<float>& lane, float centre, float amplitude)
                 {
                     const auto step = lane.getWidth() / (float) data.columnCount;
                     const auto* mins = data.mins.data() + (size_t) channel * data.columnCount;
                     const auto* maxs = data.maxs.data() + (size_t) channel * data.columnCount;

                     const auto xOf = [&] (uint32_t k) { return lane.getX() + (float) k * step; };
                     g.setColour (context.colour);
                     const juce::PathStrokeType stroke (1.0f);

                     // The closing sides at both ends of the band.
                     juce::Path ends;
                     ends.startNewSubPath (xOf (0), valueToY (maxs[0], centre, amplitude));
                     ends.lineTo (xOf (0), valueToY (mins[0], centre, amplitude));
                     const auto last = data.columnCount - 1;
                     ends.startNewSubPath (xOf (last), valueToY (maxs[last], centre, amplitude));
                     ends.lineTo (xOf (last), valueToY (mins[last], centre, amplitude));
                     g.strokePath (ends, stroke);

                     juce::Path band, edges;
                     for (uint32_t first = 0; first == 0 || first < last; first += columnsPerRun)
                     {
                         const auto end =
                             std::min (first + columnsPerRun + 1, last); // inclusive: overlaps the next run
                         band.clear();
                         edges.clear();
                         band.startNewSubPath (xOf (first), valueToY (maxs[first], centre, amplitude));
                         edges.startNewSubPath (xOf (first), valueToY (maxs[first], centre, amplitude));
                         for (auto k = first + 1; k <= end; ++k)
                         {
                             band.lineTo (xOf (k), valueToY (maxs[k], centre, amplitude));
                             edges.lineTo (xOf (k), valueToY (maxs[k], centre, amplitude));
                         }
                         edges.startNewSubPath (xOf (end), valueToY (mins[end], centre, amplitude));
                         for (auto k = end + 1; k-- > first;)
                         {
                             band.lineTo (xOf (k), valueToY (mins[k], centre, amplitude));
                             if (k != end)
                                 edges.lineTo (xOf (k), valueToY (mins[k], centre, amplitude));
                         }
                         band.closeSubPath();
                         g.fillPath (band);
                         g.strokePath (edges, stroke);
                     }
                 });
}

void DrawSampleWaveformStrategy::paint (juce::Graphics& g, const WaveformDrawContext& context,
                                        const WaveformPreparedData& data) const
{
    if (! matches (context, data, data.values))
        return;

    forEachLane (g, context, data.channelCount,
                 [&] (uint32_t channel, const juce::Rectangle<float>& lane, float centre, float amplitude)
                 {
                     const auto step = data.columnCount >= 2 ? lane.getWidth() / (float) (data.columnCount - 1) : 0.0f;
                     const auto* values = data.values.data() + (size_t) channel * data.columnCount;

                     const auto xOf = [&] (uint32_t k) { return lane.getX() + (float) k * step; };
                     g.setColour (context.colour);
                     const juce::PathStrokeType stroke (1.0f);
                     const auto last = data.columnCount - 1;

                     juce::Path line;
                     for (uint32_t first = 0; first == 0 || first < last; first += columnsPerRun)
                     {
                         // Each run also takes the next run's first segment, so every joint lies inside a run.
                         const auto end = std::min (first + columnsPerRun + 1, last);
                         line.clear();
                         line.startNewSubPath (xOf (first), valueToY (values[first], centre, amplitude));
                         for (auto k = first + 1; k <= end; ++k)
                             line.lineTo (xOf (k), valueToY (values[k], centre, amplitude));
                         g.strokePath (line, stroke);
                     }
                 });
}
