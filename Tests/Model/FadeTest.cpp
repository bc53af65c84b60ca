/*
 * Pins down the gains of the four fade curves, the text tokens of the curve types and the default
 * values of a fade record. Tables fix single points with exact numbers, while loops over the
 * curves check the end points, positions outside the fade and curve values outside the enum. Gain
 * functions and tokens have to agree on such a value: both treat it as ExponentialOut.
 */
#include "Model/Fade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

// The gain law is fixed to the bit in single precision (powf / sinf / cosf and
// pi/2 = 1.5707964f), so the renderer, the painters and the offline render agree.
// Expected values are therefore compared exactly.

namespace
{
// Has to stay a float. A double here would turn x * halfPi into a double product, and the rounded
// argument of sinf and cosf could differ in its last bit.
constexpr float halfPi = 1.5707964f;

// One point on a curve: position x, from 0 at the start of the fade to 1 at its end, the exponent,
// and the gains expected when fading in and when fading out.
struct LawCase
{
    FadeCurveType curve;
    float x, exponent;
    float rising, falling;
};
} // namespace

TEST (FadeGainLaw, MatchesTheFormulasOfEachCurve)
{
    const auto lin = FadeCurveType::Linear;
    const auto expIn = FadeCurveType::ExponentialIn;
    const auto expOut = FadeCurveType::ExponentialOut;
    const auto power = FadeCurveType::ConstantPower;

    // At x = 0.5 with exponent 2, ExponentialIn rises to 0.5^2 = 0.25 and falls to 0.75;
    // ExponentialOut gives the same two gains swapped. Powers that are not exact in binary, such
    // as 0.3^1.7, are computed with powf, because a decimal literal might miss the last bit.
    const LawCase cases[] = {
        // Linear ignores the exponent.
        {lin, 0.25f, 2.0f, 0.25f, 0.75f},
        {lin, 0.7f, 9.0f, 0.7f, 1.0f - 0.7f},
        // ExponentialIn: x^p rising, 1 - x^p falling.
        {expIn, 0.5f, 2.0f, 0.25f, 0.75f},
        {expIn, 0.5f, 3.0f, 0.125f, 0.875f},
        {expIn, 0.3f, 1.7f, powf (0.3f, 1.7f), 1.0f - powf (0.3f, 1.7f)},
        {expIn, 0.64f, 0.5f, powf (0.64f, 0.5f), 1.0f - powf (0.64f, 0.5f)},
        // ExponentialOut: 1 - (1 - x)^p rising, (1 - x)^p falling.
        {expOut, 0.5f, 2.0f, 0.75f, 0.25f},
        {expOut, 0.25f, 3.0f, 1.0f - powf (0.75f, 3.0f), powf (0.75f, 3.0f)},
        {expOut, 0.3f, 1.7f, 1.0f - powf (1.0f - 0.3f, 1.7f), powf (1.0f - 0.3f, 1.7f)},
        // ConstantPower: sin / cos of x * pi/2, whatever the exponent.
        {power, 0.5f, 2.0f, sinf (0.5f * halfPi), cosf (0.5f * halfPi)},
        {power, 0.2f, 7.0f, sinf (0.2f * halfPi), cosf (0.2f * halfPi)},
        {power, 0.0f, 2.0f, 0.0f, 1.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (FadeCurveTypeToToken (c.curve) + " x=" + juce::String (c.x) + " p=" + juce::String (c.exponent));
        EXPECT_EQ (fadeRisingGain (c.curve, c.x, c.exponent), c.rising);
        EXPECT_EQ (fadeFallingGain (c.curve, c.x, c.exponent), c.falling);
    }
}

TEST (FadeGainLaw, ConstantPowerKeepsTheSumOfSquaresAtOne)
{
    for (int i = 0; i <= 100; ++i)
    {
        const auto x = (float) i / 100.0f;
        const auto rising = fadeRisingGain (FadeCurveType::ConstantPower, x, 2.0f);
        const auto falling = fadeFallingGain (FadeCurveType::ConstantPower, x, 2.0f);
        // The gains are the sine and cosine of one angle, so their squares add up to 1; at x = 0.5
        // both are about 0.7071 and each square is 0.5. Squares and sum are rounded in float,
        // hence the tolerance.
        EXPECT_NEAR (rising * rising + falling * falling, 1.0f, 1.0e-6f) << x;
    }
}

TEST (FadeGainLaw, EveryCurveRunsFromSilenceToUnityGain)
{
    for (auto curve : {FadeCurveType::Linear, FadeCurveType::ExponentialIn, FadeCurveType::ExponentialOut,
                       FadeCurveType::ConstantPower})
    {
        SCOPED_TRACE (FadeCurveTypeToToken (curve));
        EXPECT_EQ (fadeRisingGain (curve, 0.0f, 2.0f), 0.0f);
        // Exactly 1, not nearly, so the audio after a fade-in goes on at the same level without a
        // step.
        EXPECT_EQ (fadeRisingGain (curve, 1.0f, 2.0f), 1.0f);
        EXPECT_EQ (fadeFallingGain (curve, 0.0f, 2.0f), 1.0f);
        // cosf of the single-precision pi/2 is a hair below zero; the renderer clamps gains at 0.
        EXPECT_NEAR (fadeFallingGain (curve, 1.0f, 2.0f), 0.0f, 1.0e-7f);
    }
}

TEST (FadeGainLaw, PositionIsClampedIntoTheFade)
{
    // NaN compares false with every number, so it can slip through plain range checks. The law
    // counts it as position 0: silence when rising, unity when falling.
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    for (auto curve : {FadeCurveType::Linear, FadeCurveType::ExponentialIn, FadeCurveType::ExponentialOut,
                       FadeCurveType::ConstantPower})
    {
        SCOPED_TRACE (FadeCurveTypeToToken (curve));
        // The value at the nearer end of the fade is the expected result, not a literal. That also
        // suits the falling ConstantPower end, which is not exactly zero.
        EXPECT_EQ (fadeRisingGain (curve, -0.5f, 3.0f), fadeRisingGain (curve, 0.0f, 3.0f));
        EXPECT_EQ (fadeRisingGain (curve, 1.5f, 3.0f), fadeRisingGain (curve, 1.0f, 3.0f));
        EXPECT_EQ (fadeFallingGain (curve, -2.0f, 3.0f), fadeFallingGain (curve, 0.0f, 3.0f));
        EXPECT_EQ (fadeFallingGain (curve, 7.0f, 3.0f), fadeFallingGain (curve, 1.0f, 3.0f));
        EXPECT_EQ (fadeRisingGain (curve, nan, 3.0f), fadeRisingGain (curve, 0.0f, 3.0f));
        EXPECT_EQ (fadeFallingGain (curve, nan, 3.0f), fadeFallingGain (curve, 0.0f, 3.0f));
    }
}

TEST (FadeGainLaw, CurveValuesOutsideTheEnumSoundAsExponentialOut)
{
    // Valid values are 0 to 3, so -1 and 4 are the nearest misses on either side; the int32_t
    // limits are the farthest.
    for (int32_t value : {-1, 4, 17, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()})
    {
        const auto curve = (FadeCurveType) value;
        for (float x : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f})
        {
            SCOPED_TRACE ("value " + juce::String (value) + " x=" + juce::String (x));
            EXPECT_EQ (fadeRisingGain (curve, x, 2.5f), fadeRisingGain (FadeCurveType::ExponentialOut, x, 2.5f));
            EXPECT_EQ (fadeFallingGain (curve, x, 2.5f), fadeFallingGain (FadeCurveType::ExponentialOut, x, 2.5f));
        }
    }
    // The loop compares the law only with itself, so one literal anchors it: 1 - (1 - 0.5)^2 =
    // 0.75, where ExponentialIn would give 0.25.
    EXPECT_EQ (fadeRisingGain ((FadeCurveType) 9, 0.5f, 2.0f), 0.75f);
}

TEST (FadeCurveTypeTokens, RoundTripAndRejectUnknownTexts)
{
    // The spelling is part of the contract: a text stored under one spelling can no longer be read
    // once the token changes.
    const std::pair<FadeCurveType, const char*> tokens[] = {
        {FadeCurveType::Linear, "Linear"},
        {FadeCurveType::ExponentialIn, "ExponentialIn"},
        {FadeCurveType::ExponentialOut, "ExponentialOut"},
        {FadeCurveType::ConstantPower, "ConstantPower"},
    };
    for (const auto& [curve, token] : tokens)
    {
        EXPECT_EQ (FadeCurveTypeToToken (curve), token);
        EXPECT_EQ (FadeCurveTypeFromToken (token), curve);
    }

    // A value outside 0..3 is written as the curve it sounds as, so a reload plays the same.
    for (const auto outside : {(FadeCurveType) 4, (FadeCurveType) -1, (FadeCurveType) 1000})
    {
        // For example, 4 is written as "ExponentialOut" and read back as that enum value. The
        // number changes, but the gains at the tested positions do not.
        const auto written = FadeCurveTypeFromToken (FadeCurveTypeToToken (outside));
        ASSERT_TRUE (written.has_value());
        EXPECT_EQ (*written, FadeCurveType::ExponentialOut);
        for (const float x : {0.0f, 0.3f, 0.75f, 1.0f})
        {
            EXPECT_EQ (fadeRisingGain (*written, x, 3.0f), fadeRisingGain (outside, x, 3.0f));
            EXPECT_EQ (fadeFallingGain (*written, x, 3.0f), fadeFallingGain (outside, x, 3.0f));
        }
    }
    // Tokens are matched with case, and an empty or unknown text gives an empty optional, so the
    // choice of a fallback stays with the caller.
    EXPECT_FALSE (FadeCurveTypeFromToken ("linear").has_value());
    EXPECT_FALSE (FadeCurveTypeFromToken ("").has_value());
    EXPECT_FALSE (FadeCurveTypeFromToken ("S-Curve").has_value());
}

TEST (FadeRecord, StartsAsNoFadeAndCopiesAsAValue)
{
    const FadeIn in;
    // The zero length alone makes this no fade; curve and exponent already hold usable values for
    // when a length is set.
    EXPECT_EQ (in.lengthSamples, 0);
    EXPECT_EQ (in.curveType, FadeCurveType::Linear);
    EXPECT_EQ (in.curveExponent, 2.0f);
    EXPECT_EQ (sizeof (FadeCurveType), 4u);

    FadeOut out;
    out.lengthSamples = 300;
    out.curveType = FadeCurveType::ConstantPower;
    out.curveExponent = 3.5f;
    FadeOut copy = out;
    EXPECT_EQ (copy.lengthSamples, 300);
    EXPECT_EQ (copy.curveType, FadeCurveType::ConstantPower);
    EXPECT_EQ (copy.curveExponent, 3.5f);

    // Held and destroyed through the base (the sanitizer build checks the destructor chain).
    std::unique_ptr<Fade> owned = std::make_unique<FadeOut> (out);
    // Fade is polymorphic and the two directions are separate types, so code that holds only the
    // base can still tell a fade-out from a fade-in.
    EXPECT_NE (dynamic_cast<FadeOut*> (owned.get()), nullptr);
    EXPECT_EQ (dynamic_cast<FadeIn*> (owned.get()), nullptr);
}
