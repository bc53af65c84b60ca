#pragma once

#include <cstdint>
#include <optional>

// Conversion of interleaved PCM frames, as WAV and AIFF files store them, into separate float
// channels, giving exactly the values the framework's readers give: an integer sample s of B
// bits becomes (float) (s << (32 - B)) * 2^-31, and a float sample is copied bit for bit.
// One tight strided loop per channel straight from the file's bytes (a 24-bit sample is one
// 4-byte load and a shift), so that callers can convert from whatever holds the bytes: a
// mapping, or a buffer filled by reading the file. Any thread, including the render worker:
// pure, no allocation.

namespace sampleConversion
{
enum class Encoding : uint8_t
{
    int16,  ///< two's complement, 16 bits
    int24,  ///< two's complement, 24 bits packed in 3 bytes
    int32,  ///< two's complement, 32 bits
    float32 ///< IEEE 754 single precision
};

/** How the samples of one file are laid out: each frame holds one sample of every channel,
    in channel order, with no padding. */
struct PcmFormat
{
    Encoding encoding = Encoding::int16;
    bool bigEndian = false;
    int numChannels = 1;

    int getBytesPerSample() const noexcept;
    int getBytesPerFrame() const noexcept { return getBytesPerSample() * numChannels; }
};

/** The format for a reader's description of its samples, or nothing when the layout is not
    one of the four encodings above (8-bit and compressed data stay with the framework). */
std::optional<PcmFormat> formatFor (unsigned int bitsPerSample, bool usesFloatingPointData, bool bigEndian,
                                    int numChannels) noexcept;

/** Converts numFrames frames starting at frames into destinations[c][0, numFrames) for every
    channel c below both numDestinations and the format's channel count; null destinations
    are skipped and further destinations are left as they are. */
void toFloat (const void* frames, const PcmFormat& format, float* const* destinations, int numDestinations,
              int numFrames) noexcept;

/** The lowest and highest value of each channel c below numChannels (and the format's channel
    count, at most 64) over numFrames frames, exactly as toFloat's values would give them:
    found on the integers straight from the bytes (the conversion keeps their order, so only
    the two extremes are converted), eight 24-bit frames at a time where the processor
    allows. readableFrames (at least numFrames) says how many frames from `frames` may be
    read: a few bytes past the range let the last frames go eight at a time too. False,
    writing nothing, for float samples (NaN has no order) and empty ranges. */
bool extremes (const void* frames, const PcmFormat& format, float* lowest, float* highest, int numChannels,
               int numFrames, int readableFrames = 0) noexcept;
} // namespace sampleConversion
