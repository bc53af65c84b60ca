#pragma once

#include "Gui/Components/Common/ui/WaveformCoverageMask.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

/** Where and how prepared waveform columns are drawn. */
struct WaveformDrawContext
{
    juce::Rectangle<float> area;               ///< the whole waveform area
    std::vector<juce::Rectangle<float>> lanes; ///< one per channel
    juce::Colour colour { 0xff63a129 };        ///< replaced by the clip colour before drawing
    float waveformScale = 1.0f;                ///< vertical scale
    /** When set, the waveform is added to this layer, which the caller began over the lanes
        in the same colour and draws; otherwise the strategy draws into the context itself. */
    WaveformCoverageMask* layer = nullptr;
};

/** One value set per channel and column; index = channel x columnCount + column. The band
    path fills mins and maxs, the polyline path values. */
struct WaveformPreparedData
{
    uint32_t channelCount = 0;
    uint32_t columnCount = 0;
    std::vector<float> mins;
    std::vector<float> maxs;
    std::vector<float> values;
};

/** Draws prepared columns into their lanes. Message thread only, inside paint calls. */
class WaveformDrawStrategy
{
public:
    virtual ~WaveformDrawStrategy() = default;

    virtual void paint (juce::Graphics& g, const WaveformDrawContext& context, const WaveformPreparedData& data) const = 0;

    /** The y of a sample value in a lane: log-scaled so that quiet material stays visible;
        full scale reaches the lane edge, positive values go up. */
    static float valueToY (float value, float centre, float amplitude) noexcept;

protected:
    /** True when the lanes and the named vector match the data's counts. */
    static bool matches (const WaveformDrawContext& context, const WaveformPreparedData& data,
                         const std::vector<float>& values) noexcept;
};

/** A filled band between the column minima and maxima, outlined by a 1 px stroke: more than
    one sample per pixel. */
class DrawMinMaxWaveformStrategy : public WaveformDrawStrategy
{
public:
    void paint (juce::Graphics& g, const WaveformDrawContext& context, const WaveformPreparedData& data) const override;

private:
    // Scratch memory reused from paint to paint (its content never is).
    mutable WaveformCoverageMask mask;
    mutable std::vector<float> tops, bottoms;
};

/** A 1 px polyline through the column values: one sample per pixel or fewer. */
class DrawSampleWaveformStrategy : public WaveformDrawStrategy
{
public:
    void paint (juce::Graphics& g, const WaveformDrawContext& context, const WaveformPreparedData& data) const override;

private:
    // Scratch memory reused from paint to paint (its content never is).
    mutable WaveformCoverageMask mask;
    mutable std::vector<float> ys;
};
