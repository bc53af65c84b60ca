#include "Automation/VolumeDbCurve.h"

#include <cmath>

namespace
{
// Single precision throughout, so that every caller (faders, lanes, clip gain, the
// audio thread) lands on bit-identical values for the same input.
constexpr float at48 = 0.097222224f; // 7/72, -48 dB
constexpr float at36 = 0.19444445f;  // 7/36, -36 dB
constexpr float at0 = 0.7777778f;    // 7/9, 0 dB
constexpr float top = 0.22222221f;   // 2/9, 0 dB to +12 dB
constexpr float mid = 0.5833334f;    // 7/12, -36 dB to 0 dB
} // namespace

float VolumeDbCurve::dbToNormalized (float db) noexcept
{
    if (std::isnan (db))
        return 0.0f;

    db = db < minDb ? minDb : (db > maxDb ? maxDb : db);

    if (db < -48.0f)
        return (db + 144.0f) / 96.0f * at48;
    if (db < -36.0f)
        return at48 + (db + 48.0f) / 12.0f * at48;
    if (db < 0.0f)
        return at36 + (db + 36.0f) / 36.0f * mid;
    return at0 + db / 12.0f * top;
}

float VolumeDbCurve::normalizedToDb (float normalized) noexcept
{
    if (std::isnan (normalized))
        return minDb;

    const float v = normalized < 0.0f ? 0.0f : (normalized > 1.0f ? 1.0f : normalized);

    // A value exactly on a breakpoint takes the upper piece.
    if (v < at48)
        return v / at48 * 96.0f - 144.0f;
    if (v < at36)
        return (v - at48) / at48 * 12.0f - 48.0f;
    if (v < at0)
        return (v - at36) / mid * 36.0f - 36.0f;
    return (v - at0) / top * 12.0f;
}

bool VolumeDbCurve::isStraightBetween (float a, float b) noexcept
{
    // The pieces as normalizedToDb picks them: [at48, at36), [at36, at0), [at0, 1].
    const auto pieceOf = [] (float v) { return v < at48 ? 0 : (v < at36 ? 1 : (v < at0 ? 2 : 3)); };
    if (! (a >= 0.0f && a <= 1.0f && b >= 0.0f && b <= 1.0f))
        return false;
    const auto piece = pieceOf (a);
    return piece != 0 && piece == pieceOf (b);
}
