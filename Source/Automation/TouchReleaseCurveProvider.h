#pragma once

#include "Automation/ParameterDefinition.h"

#include <juce_core/juce_core.h>

#include <functional>

// One touch release glide. Owned by the automation manager, which advances it from its
// timer and finishes it at a stop, always on the message thread under its data mutex.

/** The glide of a released Touch control (and of the latch auto-match): a straight line
    in plain parameter units from the value at release to a target value, over 100 ms of
    timeline. Each advance hands the point it reached to the point function (for the
    lane's pass) and the value to the value function (for what the audio side hears).

    Every value handed out is clamped into the definition's range (left unchanged when the
    range's start exceeds its end). The definition must outlive the glide.

    Not thread-safe; message thread only. */
class TouchReleaseCurveProvider
{
public:
    /** Receives a point of the glide: session sample, plain value. */
    using PointFunction = std::function<void (juce::int64 sample, float value)>;
    /** Receives the plain value the audio side should hear now. */
    using ValueFunction = std::function<void (float value)>;

    /** A glide released at releaseSample, lasting 100 ms at the sample rate (4410 samples
        when the rate is not above 0). */
    TouchReleaseCurveProvider (juce::int64 releaseSample, float startValue, float targetValue, double sampleRate,
                               const ParameterDefinition& definition, PointFunction onPoint, ValueFunction onValue);

    /** Advances the glide to the playhead: sends the point reached and its value. A playhead
        at or before the release sends the start value at the release sample. Reaching the
        end also sends the target as the final point and finishes the glide. A finished glide
        ignores the call. */
    void nextTick (juce::int64 currentSample);

    /** Completes the glide at once, wherever the playhead is (the sample is not used): sends
        the target as the final point at release + duration, then as the value. Nothing when
        already finished. */
    void finishTouchOnPause (juce::int64 sample);

    /** True once the final point has been sent. */
    bool isFinished() const noexcept { return finished; }

    /** The value clamped into the definition's range; unchanged when the range's start
        exceeds its end. */
    float clampValue (float value) const;

    /** Milliseconds to samples, truncated; 44100 Hz stands in for a rate not above 0. */
    static juce::int64 msToSamples (double milliseconds, double sampleRate);

private:
    //==============================================================================
    void sendPoint (juce::int64 sample, float value) const;
    void sendValue (float value) const;

    const ParameterDefinition* definition;
    float startValue;
    float targetValue;
    float delta;
    juce::int64 durationSamples;
    juce::int64 startSample;
    bool finished = false;
    PointFunction onPoint;
    ValueFunction onValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TouchReleaseCurveProvider)
};
