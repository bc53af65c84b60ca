#include "Model/Timecode.h"

#include <cmath>

namespace Timecode
{
std::optional<int64_t> parseTimecodeToSamples (const juce::String& text, double sampleRate, double frameRate)
{
    // A non-finite rate would make the product below meaningless.
    if (! (sampleRate > 0.0) || ! (frameRate > 0.0) || ! std::isfinite (sampleRate) || ! std::isfinite (frameRate))
        return std::nullopt;

    juce::String digits;
    for (auto c : text)
        if (c >= '0' && c <= '9')
            digits += juce::String::charToString (c);

    if (digits.isEmpty())
        return std::nullopt;

    if (digits.length() > 8)
        digits = digits.getLastCharacters (8);
    while (digits.length() < 8)
        digits = "0" + digits;

    const auto field = [&] (int index) { return digits.substring (index * 2, index * 2 + 2).getIntValue(); };
    const double seconds = field (0) * 3600.0 + field (1) * 60.0 + field (2) + field (3) / frameRate;
    const auto samples = (int64_t) std::llround (sampleRate * seconds);
    return samples < 0 ? 0 : samples;
}
} // namespace Timecode
