#pragma once

#include <cstdint>
#include <optional>

// The range every clip position, length and edit target stays in. Positions are counted
// in 64-bit integers but are also turned into doubles (seconds, pixels, view ranges) and
// added together (start plus length, position plus offset): within 2^53 a double still
// holds every sample exactly and no such sum of a few can overflow. A project loads only
// when its clips keep to this range, and a move or trim that would leave it is refused.
// Any thread, including the render worker: pure, no allocation.

namespace samplePositions
{
/** The furthest a sample position or length may lie from 0, either side: 2^53 samples
    (about 5,900 years at 48 kHz). */
constexpr int64_t maxMagnitude = int64_t {1} << 53;

/** True when the value lies within [-maxMagnitude, maxMagnitude]. */
constexpr bool isWithinBounds (int64_t sample) noexcept
{
    return sample >= -maxMagnitude && sample <= maxMagnitude;
}

/** a + b when the sum lies within the bounds; empty when it does not (or would overflow,
    whatever the operands). */
constexpr std::optional<int64_t> checkedAdd (int64_t a, int64_t b) noexcept
{
    int64_t sum = 0;
    if (__builtin_add_overflow (a, b, &sum) || ! isWithinBounds (sum))
        return std::nullopt;
    return sum;
}
} // namespace samplePositions
