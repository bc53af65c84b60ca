#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

// Clip fades and the gain law shared by fades and crossfades.
// The enum, the token helpers and the gain functions: any thread; the gain functions are
// real-time safe (no allocation, no locks).

/** Shape of a fade or crossfade. Stored as 32 bits; a value outside 0..3 sounds as
    ExponentialOut. */
enum class FadeCurveType : int32_t
{
    Linear = 0,         ///< straight line
    ExponentialIn = 1,  ///< x^p rising, 1 - x^p falling
    ExponentialOut = 2, ///< 1 - (1 - x)^p rising, (1 - x)^p falling
    ConstantPower = 3   ///< sin / cos quarter wave: equal power across a crossfade
};

/** The persisted token ("Linear", "ExponentialIn", "ExponentialOut", "ConstantPower");
    "ExponentialOut", the curve it sounds as, for a value outside 0..3. */
juce::String FadeCurveTypeToToken (FadeCurveType type);

/** The curve whose token equals the text exactly (case-sensitive), else empty. */
std::optional<FadeCurveType> FadeCurveTypeFromToken (const juce::String& token);

/** The rising gain (fade-in, right side of a crossfade) at position x through the fade,
    with exponent p. x is clamped into [0, 1] (NaN counts as 0). Single precision with
    powf / sinf; the exponent is used as given, so callers decide what a non-positive
    exponent means. Any thread, real-time safe. */
float fadeRisingGain (FadeCurveType curve, float x, float exponent) noexcept;

/** The falling gain (fade-out, left side of a crossfade) at position x through the fade,
    with exponent p; same rules as fadeRisingGain. Any thread, real-time safe. */
float fadeFallingGain (FadeCurveType curve, float x, float exponent) noexcept;

/** One clip fade: its length, shape and exponent. A plain record; the clip that holds it
    validates changes (AudioClip::setFadeInLength / setFadeOutLength). Follows the thread
    rules of its clip. */
class Fade
{
public:
    Fade() = default;
    Fade (const Fade&) = default;
    Fade& operator= (const Fade&) = default;
    virtual ~Fade();

    int64_t lengthSamples = 0;                       ///< length in samples; 0 means no fade
    FadeCurveType curveType = FadeCurveType::Linear; ///< shape
    float curveExponent = 2.0f;                      ///< exponent p of the exponential shapes
};

/** The fade at a clip's start. */
class FadeIn : public Fade
{
public:
    FadeIn() = default;
    FadeIn (const FadeIn&) = default;
    FadeIn& operator= (const FadeIn&) = default;
    ~FadeIn() override;
};

/** The fade at a clip's end. */
class FadeOut : public Fade
{
public:
    FadeOut() = default;
    FadeOut (const FadeOut&) = default;
    FadeOut& operator= (const FadeOut&) = default;
    ~FadeOut() override;
};
