/*
 * Resamples planar float audio through one libswresample context, which holds the filter's state
 * between calls. create checks the arguments, sets the context up and hands it to the converter;
 * process then feeds it block after block, and drain empties it after the last one. Both pass the
 * library one plane pointer per channel, from fixed arrays that the channel limit in create keeps
 * large enough.
 */
#include "Platform/SampleRateConverter.h"

#include "Platform/FFmpegLogs.h"

extern "C"
{
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <array>

namespace
{
constexpr int maxChannels = 64;
constexpr int maxRate = 1000000;
// SoX's "very high quality" precision; its engine, not swr's own, for its steeper filter.
constexpr double soxrPrecisionBits = 28.0;

juce::String describe (int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror (error, text, sizeof (text));
    return juce::String (text);
}

struct SwrFree
{
    // swr_free wants the pointer's address and sets it to null; here that is only the deleter's
    // own copy.
    void operator() (SwrContext* context) const { swr_free (&context); }
};
} // namespace

namespace platform
{
struct SampleRateConverter::Context
{
    std::unique_ptr<SwrContext, SwrFree> swr;
};

std::unique_ptr<SampleRateConverter> SampleRateConverter::create (int inputRate, int outputRate, int numChannels,
                                                                  juce::String& error)
{
    if (numChannels < 1 || numChannels > maxChannels)
    {
        error = "it has " + juce::String (numChannels) + " channels (at most " + juce::String (maxChannels) + ")";
        return nullptr;
    }
    if (inputRate < 1 || inputRate > maxRate || outputRate < 1 || outputRate > maxRate)
    {
        error = "a sample rate outside 1 Hz to 1 MHz";
        return nullptr;
    }

    quietFFmpegLogs();

    // The same layout in and out, of no particular order: every channel is resampled on its
    // own, never mixed into another.
    AVChannelLayout layout {};
    layout.order = AV_CHANNEL_ORDER_UNSPEC;
    layout.nb_channels = numChannels;

    SwrContext* raw = nullptr;
    if (const int made = swr_alloc_set_opts2 (&raw, &layout, AV_SAMPLE_FMT_FLTP, outputRate, &layout,
                                              AV_SAMPLE_FMT_FLTP, inputRate, 0, nullptr);
        made < 0 || raw == nullptr)
    {
        error = "the resampler could not be set up (" + describe (made) + ")";
        swr_free (&raw);
        return nullptr;
    }
    auto context = std::make_unique<Context>();
    context->swr.reset (raw);

    // Both options must be in place before swr_init, which builds the resampler from them. Each
    // step runs only if the one before succeeded, so set ends up holding the first error; on that
    // path context frees the handle as it goes out of scope.
    int set = av_opt_set (raw, "resampler", "soxr", 0);
    if (set >= 0)
        set = av_opt_set_double (raw, "precision", soxrPrecisionBits, 0);
    if (set >= 0)
        set = swr_init (raw);
    if (set < 0)
    {
        error = "the SoX resampler is not available (" + describe (set) + ")";
        return nullptr;
    }

    return std::unique_ptr<SampleRateConverter> (new SampleRateConverter (std::move (context), numChannels));
}

SampleRateConverter::SampleRateConverter (std::unique_ptr<Context> c, int channels)
    : context (std::move (c)), numChannels (channels)
{
}

SampleRateConverter::~SampleRateConverter() = default;

int SampleRateConverter::getMaxOutputFrames (int numInputFrames) const
{
    // A negative count is taken as no new frames, which leaves the bound on what is already held.
    return swr_get_out_samples (context->swr.get(), std::max (0, numInputFrames));
}

int SampleRateConverter::process (const float* const* input, int numInputFrames, float* const* output,
                                  int outputCapacity)
{
    if (numInputFrames < 0 || outputCapacity < 0)
        return -1;

    std::array<const uint8_t*, maxChannels> in {};
    std::array<uint8_t*, maxChannels> out {};
    for (int c = 0; c < numChannels; ++c)
    {
        // The library takes every sample format as byte pointers; with planar float each one still
        // points at one channel's floats.
        in[(size_t) c] = reinterpret_cast<const uint8_t*> (input[c]);
        out[(size_t) c] = reinterpret_cast<uint8_t*> (output[c]);
    }
    const int written = swr_convert (context->swr.get(), out.data(), outputCapacity, in.data(), numInputFrames);
    return written < 0 ? -1 : written;
}

int SampleRateConverter::drain (float* const* output, int outputCapacity)
{
    if (outputCapacity < 0)
        return -1;

    std::array<uint8_t*, maxChannels> out {};
    for (int c = 0; c < numChannels; ++c)
        out[(size_t) c] = reinterpret_cast<uint8_t*> (output[c]);
    // A null input with a count of 0 tells the library that the stream has ended, so it gives out
    // the frames it was holding back for the filter.
    const int written = swr_convert (context->swr.get(), out.data(), outputCapacity, nullptr, 0);
    return written < 0 ? -1 : written;
}
} // namespace platform
