/*
 * Chooses between the volume curve, a zero-centred law and a straight line, and applies the choice
 * in either direction. Both conversions must select the law by the same conditions, or a knob
 * would jump when its value is converted back. No state is kept between calls.
 */
#include "Gui/Components/Common/tools/RotaryValueMapper.h"

#include "Automation/VolumeDbCurve.h"
#include "Gui/Components/Common/ui/TextRenderer.h"

#include <cmath>

namespace rotary_value_mapper
{
namespace
{
constexpr float mapperTolerance = 1.0e-5f;

bool straddlesZero (float start, float end) { return start < 0.0f && 0.0f < end; }
} // namespace

bool isVolumeRange (const juce::NormalisableRange<float>& range)
{
    return std::abs (range.start - VolumeDbCurve::minDb) <= mapperTolerance
           && std::abs (range.end - VolumeDbCurve::maxDb) <= mapperTolerance;
}

bool usesVolumeDbCurve (ValueDomain domain, const juce::NormalisableRange<float>& range)
{
    return domain == ValueDomain::volumeDb && isVolumeRange (range);
}

float normalizedToReal (float normalized, ValueDomain domain, const juce::NormalisableRange<float>& range)
{
    const float n = juce::jlimit (0.0f, 1.0f, normalized);
    const float s = range.start, e = range.end;
    if (domain == ValueDomain::linear)
        return s + n * (e - s);
    if (usesVolumeDbCurve (domain, range))
        return VolumeDbCurve::normalizedToDb (n);
    // Each half of the travel covers one side of zero. For -60 to 12, position 0.25 gives -30 and
    // 0.75 gives 6.
    if (straddlesZero (s, e))
        return n < 0.5f ? s + 2.0f * n * (0.0f - s) : 2.0f * (n - 0.5f) * e;
    return s + n * (e - s);
}

float realToNormalized (float real, ValueDomain domain, const juce::NormalisableRange<float>& range)
{
    const float s = range.start, e = range.end;
    // The limits are sorted first because jlimit needs them in order, and a range may run
    // downwards.
    const float x = juce::jlimit (juce::jmin (s, e), juce::jmax (s, e), real);
    if (usesVolumeDbCurve (domain, range))
        return VolumeDbCurve::dbToNormalized (x);
    if (domain != ValueDomain::linear && straddlesZero (s, e))
        return x < 0.0f ? 0.5f * (x - s) / (0.0f - s) : 0.5f + 0.5f * x / e;
    // An empty range returns 0 instead of dividing by zero.
    return e != s ? (x - s) / (e - s) : 0.0f;
}

bool isZeroDisplayValue (float value) { return std::abs (value) <= mapperTolerance; }

juce::String formatValueToken (float value, ValueDomain domain, const juce::NormalisableRange<float>& range,
                               const DisplayOptions& options)
{
    // Tested on the unscaled value and ahead of the dB branch, so a configured zero text wins in
    // both domains.
    if (isZeroDisplayValue (value) && options.zeroText.has_value())
        return *options.zeroText;
    if (domain == ValueDomain::volumeDb)
        return ui::text_renderer::formatDbValueToken (value, range.start);

    const float scaled = value * options.displayScale;
    if (options.decimals <= 0)
        return juce::String (scaled);

    auto text = juce::String (scaled, options.decimals);
    if (text.containsChar ('.'))
    {
        // Stops at the point, so 12.50 becomes 12.5 and 100.0 becomes 100 rather than 1.
        while (text.endsWithChar ('0'))
            text = text.dropLastCharacters (1);
        if (text.endsWithChar ('.'))
            text = text.dropLastCharacters (1);
    }
    return text;
}
} // namespace rotary_value_mapper
