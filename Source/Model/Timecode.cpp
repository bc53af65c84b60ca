/*
 * Converts timecode texts and frame numbers to sample positions, and sample positions back to
 * frames, with no shared state. Each conversion checks its rates first and answers empty for
 * unusable ones. The two frame conversions also pass their rounded result through one range check
 * before it becomes an integer.
 */
#include "Model/Timecode.h"

#include <cmath>

namespace Timecode
{
namespace
{
/** The integer a whole double holds, when an int64 conversion is defined for it. */
std::optional<int64_t> toInt64 (double whole)
{
    // The limit itself is refused while -2^63 is accepted, because the largest int64 is 2^63 - 1.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (! std::isfinite (whole) || whole < -limit || whole >= limit)
        return std::nullopt;
    return (int64_t) whole;
}
} // namespace

bool Rates::isValid() const noexcept
{
    // Written so that NaN rates are not valid either.
    return sampleRate > 0.0 && frameRate > 0.0 && std::isfinite (sampleRate) && std::isfinite (frameRate);
}

std::optional<int64_t> parseTimecodeToSamples (const juce::String& text, double sampleRate, double frameRate)
{
    // A non-finite rate would make the product below meaningless.
    if (! Rates {sampleRate, frameRate}.isValid())
        return std::nullopt;

    juce::String digits;
    for (auto c : text)
        if (c >= '0' && c <= '9')
            digits += juce::String::charToString (c);

    if (digits.isEmpty())
        return std::nullopt;

    // Extra leading digits are dropped: "101020304" reads as 01:02:03:04.
    if (digits.length() > 8)
        digits = digits.getLastCharacters (8);
    while (digits.length() < 8)
        digits = "0" + digits;

    const auto field = [&] (int index) { return digits.substring (index * 2, index * 2 + 2).getIntValue(); };
    // At 48000 Hz and 25 frames per second, "01:00:00:12" is 3600.48 seconds, so sample 172823040.
    const double seconds = field (0) * 3600.0 + field (1) * 60.0 + field (2) + field (3) / frameRate;
    const auto samples = (int64_t) std::llround (sampleRate * seconds);
    return samples < 0 ? 0 : samples;
}

std::optional<int64_t> parseTimecodeToSamples (const juce::String& text, const Rates& rates)
{
    return parseTimecodeToSamples (text, rates.sampleRate, rates.frameRate);
}

std::optional<int64_t> samplesToFrames (int64_t samples, const Rates& rates, FrameRounding rounding)
{
    if (! rates.isValid())
        return std::nullopt;
    // At the same rates sample 47999 lies at about frame 24.9995: frame 24 rounded down, 25 to the
    // nearest.
    const auto exact = rates.frameRate * (double) samples / rates.sampleRate;
    // std::round rounds halves away from zero.
    return toInt64 (rounding == FrameRounding::down ? std::floor (exact) : std::round (exact));
}

std::optional<int64_t> framesToSamples (int64_t frames, const Rates& rates)
{
    if (! rates.isValid())
        return std::nullopt;
    return toInt64 (std::round (rates.sampleRate * (double) frames / rates.frameRate));
}
} // namespace Timecode
