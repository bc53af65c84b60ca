/*
 * Turns prepared columns into y positions and adds them lane by lane to a coverage mask, as a band
 * between minima and maxima or as a line through single values. Both paints check the counts first
 * and then pick the target: the caller's layer when the context has one, otherwise their own mask,
 * which has to be begun before the lanes are added and drawn after them. The scratch vectors and
 * masks are changed inside const methods, so one object serves one paint at a time.
 */
#include "Gui/Components/Track/AudioClip/WaveformDrawStrategy.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Calls add (channel, lane clip, lane, centre, amplitude) for each channel. */
template <typename Add>
void forEachLane (const WaveformDrawContext& context, uint32_t channelCount, Add&& add)
{
    for (uint32_t channel = 0; channel < channelCount; ++channel)
    {
        const auto& lane = context.lanes[channel];
        const auto centre = lane.getY() + lane.getHeight() / 2.0f;
        // A negative scale counts as 0 and flattens the waveform onto the centre instead of
        // turning it upside down. A 40 px lane at scale 1 has an amplitude of 20.
        const auto amplitude = lane.getHeight() / 2.0f * std::max (context.waveformScale, 0.0f);
        add (channel, lane.getSmallestIntegerContainer(), lane, centre, amplitude);
    }
}

/** The smallest integer rectangle holding every lane. */
juce::Rectangle<int> lanesContainer (const WaveformDrawContext& context, uint32_t channelCount)
{
    juce::Rectangle<int> all;
    for (uint32_t channel = 0; channel < channelCount; ++channel)
        all = channel == 0 ? context.lanes[channel].getSmallestIntegerContainer()
                           : all.getUnion (context.lanes[channel].getSmallestIntegerContainer());
    return all;
}
} // namespace

float WaveformDrawStrategy::valueToY (float value, float centre, float amplitude) noexcept
{
    // The sign is taken off first because the logarithm works on the magnitude. A value of 0.1
    // gives log10 (1.9), about 0.28 of the amplitude, and 1.0 gives exactly 1; larger values are
    // not clamped.
    const auto sign = value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
    return centre - sign * std::log10 (1.0f + 9.0f * std::abs (value)) * amplitude;
}

bool WaveformDrawStrategy::matches (const WaveformDrawContext& context, const WaveformPreparedData& data,
                                    const std::vector<float>& values) noexcept
{
    // The paints index the vectors through raw pointers, so a vector shorter than channels x
    // columns would be read past its end without this check.
    const auto expected = (size_t) data.channelCount * data.columnCount;
    return data.channelCount > 0 && data.columnCount >= 1 && context.lanes.size() == data.channelCount &&
           values.size() == expected;
}

void DrawMinMaxWaveformStrategy::paint (juce::Graphics& g, const WaveformDrawContext& context,
                                        const WaveformPreparedData& data) const
{
    if (! matches (context, data, data.mins) || data.maxs.size() != data.mins.size())
        return;
    auto& target = context.layer != nullptr ? *context.layer : mask;
    if (context.layer == nullptr && ! mask.begin (g, lanesContainer (context, data.channelCount), context.colour, {}))
        return;

    tops.resize (data.columnCount);
    bottoms.resize (data.columnCount);
    forEachLane (context, data.channelCount,
                 [&] (uint32_t channel, juce::Rectangle<int> clip, const juce::Rectangle<float>& lane, float centre,
                      float amplitude)
                 {
                     const auto* mins = data.mins.data() + (size_t) channel * data.columnCount;
                     const auto* maxs = data.maxs.data() + (size_t) channel * data.columnCount;
                     for (uint32_t k = 0; k < data.columnCount; ++k)
                     {
                         // y grows downwards, so the maximum gives the top of the band.
                         tops[k] = valueToY (maxs[k], centre, amplitude);
                         bottoms[k] = valueToY (mins[k], centre, amplitude);
                     }
                     target.addBand (clip, lane.getX(), lane.getWidth() / (float) data.columnCount, tops.data(),
                                   bottoms.data(), data.columnCount);
                 });
    if (context.layer == nullptr)
        mask.draw (g);
}

void DrawSampleWaveformStrategy::paint (juce::Graphics& g, const WaveformDrawContext& context,
                                        const WaveformPreparedData& data) const
{
    if (! matches (context, data, data.values))
        return;
    auto& target = context.layer != nullptr ? *context.layer : mask;
    if (context.layer == nullptr && ! mask.begin (g, lanesContainer (context, data.channelCount), context.colour, {}))
        return;

    ys.resize (data.columnCount);
    forEachLane (context, data.channelCount,
                 [&] (uint32_t channel, juce::Rectangle<int> clip, const juce::Rectangle<float>& lane, float centre,
                      float amplitude)
                 {
                     const auto* values = data.values.data() + (size_t) channel * data.columnCount;
                     for (uint32_t k = 0; k < data.columnCount; ++k)
                         ys[k] = valueToY (values[k], centre, amplitude);
                     // The first and last points sit on the lane's two sides, so n points leave n
                     // - 1 gaps: 5 points over 100 px are 25 px apart. A single point gets step 0,
                     // which avoids a division by zero.
                     const auto step = data.columnCount >= 2 ? lane.getWidth() / (float) (data.columnCount - 1) : 0.0f;
                     target.addLine (clip, lane.getX(), step, ys.data(), data.columnCount);
                 });
    if (context.layer == nullptr)
        mask.draw (g);
}
