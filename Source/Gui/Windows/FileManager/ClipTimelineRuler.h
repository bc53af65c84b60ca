#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/** The time ruler above the clip extractor's waveform: ticks and "mm:ss.mmm" labels of the
    time since the view start, the major step chosen so that labels stand about 80 px apart.
    A label that would come within 4 px of the one before it is skipped, and its tick drawn
    short. Message thread only. */
class ClipTimelineRuler : public juce::Component
{
public:
    ClipTimelineRuler();

    /** Stores the range and repaints; ignored when end < start or the rate is not above 0. */
    void setRange (int64_t start, int64_t end, double sampleRate);

    int64_t getStartSample() const noexcept { return startSample; }
    int64_t getEndSample() const noexcept { return endSample; }
    double getSampleRate() const noexcept { return sampleRate; }

    /** The major and minor tick steps in seconds for a view of the seconds over the width. */
    struct Steps
    {
        double major = 0.0;
        double minor = 0.0;
    };
    static Steps computeSteps (double viewSeconds, int width);

    /** The label of a time since the view start: "%02d:%02d.%03d", minutes modulo 60. */
    static juce::String formatLabel (double secondsSinceStart);

    void paint (juce::Graphics& g) override;

private:
    int64_t startSample = 0;
    int64_t endSample = 0;
    double sampleRate = 48000.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipTimelineRuler)
};
