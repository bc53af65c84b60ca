/*
 * Turns playhead positions into points on a straight ramp that starts at the release. Each tick
 * works from the elapsed samples alone, not from the previous tick, so uneven ticks or a jump
 * backwards add no error. A computed point goes out before its value. The finished flag is the
 * only state that changes; once a tick at the end or a pause sets it, both calls do nothing.
 */
#include "Automation/TouchReleaseCurveProvider.h"

#include <algorithm>

namespace
{
constexpr double releaseGlideMilliseconds = 100.0;
constexpr double fallbackSampleRate = 44100.0;
} // namespace

TouchReleaseCurveProvider::TouchReleaseCurveProvider (juce::int64 releaseSample, float startValueIn,
                                                      float targetValueIn, double sampleRate,
                                                      const ParameterDefinition& definitionIn, PointFunction onPointIn,
                                                      ValueFunction onValueIn)
    : definition (&definitionIn), startValue (startValueIn), targetValue (targetValueIn),
      delta (targetValueIn - startValueIn),
      durationSamples (sampleRate > 0.0 ? (juce::int64) (sampleRate * releaseGlideMilliseconds / 1000.0)
                                        : msToSamples (releaseGlideMilliseconds, 0.0)),
      startSample (releaseSample), onPoint (std::move (onPointIn)), onValue (std::move (onValueIn))
{
}

void TouchReleaseCurveProvider::nextTick (juce::int64 currentSample)
{
    if (finished)
        return;

    const auto elapsed = currentSample - startSample;
    if (elapsed <= 0)
    {
        // The playhead jumped back before the release: hold the start value there.
        const auto value = clampValue (startValue);
        sendPoint (startSample, value);
        sendValue (value);
        return;
    }

    // Capping at the duration keeps a late tick from overshooting. At 48000 Hz the glide lasts
    // 4800 samples: from 0 to -6, 1200 elapsed gives t = 0.25 and -1.5, while 9000 elapsed counts
    // as 4800.
    const auto step = std::min (durationSamples, elapsed);
    // A positive rate below 10 Hz truncates the duration to 0; t = 1 then avoids dividing by zero
    // and lands on the target.
    const double t = durationSamples < 1 ? 1.0 : (double) step / (double) durationSamples;
    const auto value = clampValue (startValue + (float) (t * (double) delta));
    sendPoint (startSample + step, value);
    sendValue (value);

    if (step >= durationSamples)
    {
        finished = true;
        // The interpolated end may miss the target by rounding; the target has the last word.
        sendPoint (startSample + durationSamples, clampValue (targetValue));
    }
}

void TouchReleaseCurveProvider::finishTouchOnPause (juce::int64)
{
    if (finished)
        return;

    const auto target = clampValue (targetValue);
    // The same end position a full run of nextTick reaches, even if the playhead stopped earlier.
    sendPoint (startSample + durationSamples, target);
    sendValue (target);
    finished = true;
}

float TouchReleaseCurveProvider::clampValue (float value) const
{
    const auto& range = definition->range;
    // jlimit requires its lower limit not to exceed the upper one.
    if (range.start > range.end)
        return value;
    return juce::jlimit (range.start, range.end, value);
}

juce::int64 TouchReleaseCurveProvider::msToSamples (double milliseconds, double sampleRate)
{
    const auto rate = sampleRate > 0.0 ? sampleRate : fallbackSampleRate;
    return (juce::int64) (milliseconds * rate / 1000.0);
}

void TouchReleaseCurveProvider::sendPoint (juce::int64 sample, float value) const
{
    if (onPoint)
        onPoint (sample, value);
}

void TouchReleaseCurveProvider::sendValue (float value) const
{
    if (onValue)
        onValue (value);
}
