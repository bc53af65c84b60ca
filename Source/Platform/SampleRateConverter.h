#pragma once

// Converting audio from one sample rate to another, block by block, with a resampler kept
// by others: the SoX resampler engine through FFmpeg's libswresample, at 28 bits of
// precision (SoX's "very high quality", a linear-phase filter), whose artefacts lie far below
// what 24-bit audio can hold. One implementation per platform (SampleRateConverter_ffmpeg.cpp
// on Linux).

#include <juce_core/juce_core.h>

#include <memory>

namespace platform
{
/** A stream of planar float audio at one rate in, the same audio at another rate out. The
    output is aligned with the input (output frame k is the input at time k / outputRate;
    the filter's delay is taken out) and holds, once drained, inputFrames * outputRate /
    inputRate frames, rounded. Memory stays the filter's and one block's, whatever the length
    of the stream.

    Construct, use and destroy on one thread at a time (any thread). */
class SampleRateConverter
{
public:
    /** A converter for the channel count (1 to 64) and the two rates (1 Hz to 1 MHz, whole
        hertz); empty, with the reason in error, when the library refuses them. */
    static std::unique_ptr<SampleRateConverter> create (int inputRate, int outputRate, int numChannels,
                                                        juce::String& error);
    ~SampleRateConverter();

    /** The most frames one call of process may give for that many input frames, what the
        filter holds already included; the same bound serves drain with 0. */
    int getMaxOutputFrames (int numInputFrames) const;

    /** Takes numInputFrames frames of every channel and writes the converted frames that are
        ready into output (room for outputCapacity frames, at least getMaxOutputFrames);
        returns how many, or -1 when the library failed. */
    int process (const float* const* input, int numInputFrames, float* const* output, int outputCapacity);

    /** After the last input: writes what the filter still holds; call until it returns 0.
        -1 when the library failed. */
    int drain (float* const* output, int outputCapacity);

    int getNumChannels() const noexcept { return numChannels; }

private:
    struct Context;
    SampleRateConverter (std::unique_ptr<Context> context, int numChannels);

    std::unique_ptr<Context> context;
    int numChannels = 0;

    JUCE_DECLARE_NON_COPYABLE (SampleRateConverter)
};
} // namespace platform
