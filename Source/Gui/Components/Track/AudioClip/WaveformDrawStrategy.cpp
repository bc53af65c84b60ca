#include "Gui/Components/Track/AudioClip/WaveformDrawStrategy.h"

#include <cmath>

float WaveformDrawStrategy::valueToY (float value, float centre, float amplitude) noexcept
{
    const auto sign = value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
    return centre - sign * std::log10 (1.0f + 9.0f * std::abs (value)) * amplitude;
}

bool WaveformDrawStrategy::matches (const WaveformDrawContext& context, const WaveformPreparedData& data,
                                    const std::vector<float>& values) noexcept
{
    const auto expected = (size_t) data.channelCount * data.columnCount;
    return data.channelCount > 0 && data.columnCount >= 1 && context.lanes.size() == data.channelCount
           && values.size() == expected;
}

void DrawMinMaxWaveformStrategy::paint (juce::Graphics& g, const WaveformDrawContext& context,
                                        const WaveformPreparedData& data) const
{
    if (! matches (context, data, data.mins) || data.maxs.size() != data.mins.size())
        return;

    for (uint32_t channel = 0; channel < data.channelCount; ++channel)
    {
        const auto& lane = context.lanes[channel];
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (lane.getSmallestIntegerContainer());

        const auto centre = lane.getY() + lane.getHeight() / 2.0f;
        const auto amplitude = lane.getHeight() / 2.0f * std::max (context.waveformScale, 0.0f);
        const auto step = lane.getWidth() / (float) data.columnCount;
        const auto* mins = data.mins.data() + (size_t) channel * data.columnCount;
        const auto* maxs = data.maxs.data() + (size_t) channel * data.columnCount;

        juce::Path band;
        band.preallocateSpace (6 * (int) data.columnCount + 4);
        band.startNewSubPath (lane.getX(), valueToY (maxs[0], centre, amplitude));
        for (uint32_t k = 1; k < data.columnCount; ++k)
            band.lineTo (lane.getX() + (float) k * step, valueToY (maxs[k], centre, amplitude));
        for (uint32_t k = data.columnCount; k-- > 0;)
            band.lineTo (lane.getX() + (float) k * step, valueToY (mins[k], centre, amplitude));
        band.closeSubPath();

        g.setColour (context.colour);
        g.fillPath (band);
        g.strokePath (band, juce::PathStrokeType (1.0f));
    }
}

void DrawSampleWaveformStrategy::paint (juce::Graphics& g, const WaveformDrawContext& context,
                                        const WaveformPreparedData& data) const
{
    if (! matches (context, data, data.values))
        return;

    for (uint32_t channel = 0; channel < data.channelCount; ++channel)
    {
        const auto& lane = context.lanes[channel];
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (lane.getSmallestIntegerContainer());

        const auto centre = lane.getY() + lane.getHeight() / 2.0f;
        const auto amplitude = lane.getHeight() / 2.0f * std::max (context.waveformScale, 0.0f);
        const auto step = data.columnCount >= 2 ? lane.getWidth() / (float) (data.columnCount - 1) : 0.0f;
        const auto* values = data.values.data() + (size_t) channel * data.columnCount;

        juce::Path line;
        line.preallocateSpace (3 * (int) data.columnCount + 3);
        line.startNewSubPath (lane.getX(), valueToY (values[0], centre, amplitude));
        for (uint32_t k = 1; k < data.columnCount; ++k)
            line.lineTo (lane.getX() + (float) k * step, valueToY (values[k], centre, amplitude));

        g.setColour (context.colour);
        g.strokePath (line, juce::PathStrokeType (1.0f));
    }
}
