#pragma once

#include <cstdint>
#include <vector>

/** A linear-phase low-pass filter that band-limits a stream below half of a lower rate it is
    to be played at, and keeps every factor-th sample of what it filters (the factor being
    the whole part of the two rates' ratio, at most maxFactor): what the decimation and a
    following resampler would fold back into the lower rate's band is removed first.

    The filter is a Kaiser-windowed sinc: flat (within 0.0003 dB) up to 20 kHz, or 0.9 of the
    lower rate's half where that is less, and about stopbandDecibels down (89 dB at least)
    from that half upwards. Its length grows with the ratio; past maxTaps the flat band is narrowed instead,
    which happens only above a ratio of about 18. Its delay is taken out: output j is centred
    on input sample j * factor of the window it reads (see process).

    Threads: construction (which allocates everything) on any thread; design and process on
    one thread at a time, real-time safe: no allocation, no lock. */
class DecimatingLowPassFilter
{
public:
    /** The attenuation designed for, from the lower rate's half upwards, in dB. */
    static constexpr double stopbandDecibels = 90.0;
    /** Longest filter, in taps of the input rate. */
    static constexpr int maxTaps = 2047;
    /** Highest decimation: a higher ratio keeps every maxFactor-th sample, the resampler
        after it doing the rest. */
    static constexpr int maxFactor = 64;
    /** Most input samples one call of process reads. */
    static constexpr int maxInputSamples = 8192;

    DecimatingLowPassFilter();

    /** Designs the filter for a stream at inputRate to be played at outputRate (below
        inputRate; both positive). Nothing when it is designed for them already. */
    void design (double inputRate, double outputRate) noexcept;

    /** Input samples per output sample. */
    int getFactor() const noexcept { return factor; }
    /** Odd; the window of output j starts halfLength samples before its centre. */
    int getNumTaps() const noexcept { return numTaps; }
    int getHalfLength() const noexcept { return (numTaps - 1) / 2; }
    /** Most outputs one call of process makes. */
    int getMaxOutputsPerCall() const noexcept { return (maxInputSamples - numTaps) / factor + 1; }
    /** Input samples that count outputs read: (count - 1) * factor + taps. */
    int getWindowLength (int count) const noexcept { return (count - 1) * factor + numTaps; }

    /** Writes count outputs (at most getMaxOutputsPerCall): output j is the filter's value
        centred on window sample halfLength + j * factor. The window is numZerosBefore
        zeros, then the numInput samples of input, then zeros: a stream read up to its edges
        needs no copy. */
    void process (const float* input, int numZerosBefore, int numInput, float* output, int count) noexcept;

private:
    //==============================================================================
    double designedInputRate = 0.0, designedOutputRate = 0.0;
    int factor = 1;
    int numTaps = 1;
    /** Taps per phase: ceil (numTaps / factor). */
    int phaseLength = 1;
    /** The taps by phase: phase p, tap m at p * phaseLength + m is tap m * factor + p of the
        filter (0 past its end), so that each phase runs over contiguous samples. */
    std::vector<float> phaseTaps;
    /** The window split by phase in the same order (process only). */
    std::vector<float> phaseSamples;
};
