#pragma once

// The fader scale shared by track and send volumes, their automation lanes, the faders
// and clip gain: decibels from -144 to +12 mapped piecewise linearly onto 0..1, with
// most of the travel spent between -36 and 0 dB. Stateless; any thread, real-time safe.

/** Mapping between decibels and the normalised fader scale, through the breakpoints
    -144 dB = 0, -48 dB = 7/72, -36 dB = 7/36, 0 dB = 7/9 and +12 dB = 1. */
class VolumeDbCurve
{
public:
    /** The normalised value of a level in dB, clamped to [-144, +12] first. NaN gives 0. */
    static float dbToNormalized (float db) noexcept;

    /** The level in dB of a normalised value, clamped to [0, 1] first. NaN gives -144. */
    static float normalizedToDb (float normalized) noexcept;

    /** True when normalizedToDb follows one straight line from a to b (both in [0, 1]),
        one at most 125 dB per unit steep: a and b lie on the same piece, and not on the
        steep one below -48 dB, where a step of one float in the value moves the level by
        more than a ten-thousandth of a dB. A value on a breakpoint lies on the piece above. */
    static bool isStraightBetween (float a, float b) noexcept;

    /** The levels isStraightBetween vouches for lie within [-48, +12] dB. */
    static constexpr float lowestStraightDb = -48.0f;

    static constexpr float minDb = -144.0f;
    static constexpr float maxDb = 12.0f;
};
