#include "Model/Fade.h"

#include <cmath>

namespace
{
const char* const fadeCurveTokens[] = {"Linear", "ExponentialIn", "ExponentialOut", "ConstantPower"};

// pi/2 as the single-precision constant every fade, crossfade and painter shares, so the
// renderer and the views agree to the bit.
constexpr float halfPi = 1.5707964f;

float clampPosition (float x) noexcept
{
    // Written so that NaN lands on 0 instead of travelling into the gain.
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}
} // namespace

juce::String FadeCurveTypeToToken (FadeCurveType type)
{
    // Written as what it sounds like: the gain law plays a value outside 0..3 as
    // ExponentialOut, so a reload plays the same curve.
    const auto value = (int32_t) type;
    return value >= 0 && value <= 3 ? fadeCurveTokens[value] : fadeCurveTokens[(int) FadeCurveType::ExponentialOut];
}

std::optional<FadeCurveType> FadeCurveTypeFromToken (const juce::String& token)
{
    for (int32_t i = 0; i < 4; ++i)
        if (token == fadeCurveTokens[i])
            return (FadeCurveType) i;
    return std::nullopt;
}

float fadeRisingGain (FadeCurveType curve, float x, float exponent) noexcept
{
    x = clampPosition (x);

    switch (curve)
    {
        case FadeCurveType::Linear:
            return x;
        case FadeCurveType::ExponentialIn:
            return powf (x, exponent);
        case FadeCurveType::ConstantPower:
            return sinf (x * halfPi);
        case FadeCurveType::ExponentialOut:
        default:
            return 1.0f - powf (1.0f - x, exponent);
    }
}

float fadeFallingGain (FadeCurveType curve, float x, float exponent) noexcept
{
    x = clampPosition (x);

    switch (curve)
    {
        case FadeCurveType::Linear:
            return 1.0f - x;
        case FadeCurveType::ExponentialIn:
            return 1.0f - powf (x, exponent);
        case FadeCurveType::ConstantPower:
            return cosf (x * halfPi);
        case FadeCurveType::ExponentialOut:
        default:
            return powf (1.0f - x, exponent);
    }
}

Fade::~Fade() = default;
FadeIn::~FadeIn() = default;
FadeOut::~FadeOut() = default;
