#include "Gui/Windows/FileManager/ClipTimelineRuler.h"

#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Windows/FileManager/ClipViewRangeMapper.h"

#include <cmath>
#include <limits>

namespace
{
namespace ruler
{
    const juce::Colour background {0xff252129};
    const juce::Colour ticks {0xff8e8694};
    const juce::Colour bottomLine {0xff2a262e};
    constexpr double labelSpacingPixels = 80.0;
    constexpr float labelGapPixels = 4.0f; ///< the least room between one label's text and the next
    constexpr double epsilon = 0.000000001;
} // namespace ruler
} // namespace

ClipTimelineRuler::ClipTimelineRuler()
{
    setInterceptsMouseClicks (false, false);
}

void ClipTimelineRuler::setRange (int64_t start, int64_t end, double rate)
{
    if (end < start || ! (rate > 0.0))
        return;
    startSample = start;
    endSample = end;
    sampleRate = rate;
    repaint();
}

ClipTimelineRuler::Steps ClipTimelineRuler::computeSteps (double viewSeconds, int width)
{
    // The time that 80 px cover, rounded up to 1, 2 or 5 times a power of ten.
    const auto g = ruler::labelSpacingPixels / ((double) width / viewSeconds);
    const auto e = std::pow (10.0, std::floor (std::log10 (std::max (g, 0.000001))));
    const auto major = g / e >= 5.0 ? 5.0 * e : g / e >= 2.0 ? 2.0 * e : e;
    return {major, major / 2.0};
}

juce::String ClipTimelineRuler::formatLabel (double secondsSinceStart)
{
    const auto ms = (int64_t) std::llround (std::max (0.0, secondsSinceStart) * 1000.0);
    return juce::String::formatted ("%02d:%02d.%03d", (int) ((ms / 60000) % 60), (int) ((ms / 1000) % 60),
                                    (int) (ms % 1000));
}

void ClipTimelineRuler::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    g.fillAll (ruler::background);

    const ClipViewRangeMapper mapper (startSample, endSample, w);
    if (! (sampleRate > 0.0) || startSample >= endSample || w <= 0 || ! mapper.isValid())
        return;

    const auto startSeconds = (double) startSample / sampleRate;
    const auto endSeconds = (double) endSample / sampleRate;
    const auto steps = computeSteps (endSeconds - startSeconds, w);

    const auto font = Fonts::p (11.0f, Fonts::regular);
    g.setFont (font);
    g.setColour (ruler::ticks);
    // Major steps can stand closer than a label is wide: a label that would come closer than
    // the gap to the one before it is skipped.
    auto labelsEnd = -std::numeric_limits<float>::infinity();
    for (auto t = steps.minor * std::floor (startSeconds / steps.minor); t <= endSeconds + ruler::epsilon;
         t += steps.minor)
    {
        const auto x = std::floor (mapper.sampleToX ((int64_t) std::llround (t * sampleRate))) + 0.5f;
        if (x < 0.0f || x > (float) w)
            continue;
        const auto r = std::fmod (std::abs (t), steps.major);
        const bool major = r < ruler::epsilon || r > steps.major - ruler::epsilon;
        const auto labelX = (int) std::floor (x) + 3;
        // A major tick whose label is skipped is drawn short, as a minor one: at full height
        // it would strike through the label before it.
        if (! major || (float) labelX < labelsEnd + ruler::labelGapPixels)
        {
            g.drawLine (x, 0.6f * (float) h, x, (float) h, 1.0f);
            continue;
        }
        g.drawLine (x, 0.0f, x, (float) h, 1.0f);
        const auto label = formatLabel (t - startSeconds);
        g.drawText (label, labelX, 0, 90, h, juce::Justification::centredLeft, false);
        labelsEnd = (float) labelX + font.getStringWidthFloat (label);
    }

    g.setColour (ruler::bottomLine);
    g.drawLine (0.0f, (float) h - 0.5f, (float) w, (float) h - 0.5f, 1.0f);
}
