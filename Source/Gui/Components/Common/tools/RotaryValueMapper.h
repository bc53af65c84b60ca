#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// Conversion between a control's real value and its knob's normalised position for three
// kinds of range (linear, the volume fader law, ranges centred on zero), and the value as
// text. Only a range's start and end are used. Any thread.

namespace rotary_value_mapper
{
enum class ValueDomain : int
{
    linear = 0,  ///< start + n (end - start)
    volumeDb = 1 ///< the volume law on the volume range; elsewhere zero-centred or linear
};

struct DisplayOptions
{
    std::optional<juce::String> zeroText; ///< shown instead of the number when the value is 0
    juce::String unit { " dB" };          ///< appended by the knob
    float displayScale = 1.0f;            ///< the value is multiplied by it before formatting
    int decimals = 1;
};

/** The range from -144 to +12 dB (each end within 1e-5). */
bool isVolumeRange (const juce::NormalisableRange<float>& range);

/** Domain 1 on the volume range. */
bool usesVolumeDbCurve (ValueDomain domain, const juce::NormalisableRange<float>& range);

/** The real value of a knob position (clamped to 0..1 first). On a range straddling zero
    (domain 1, not the volume range) 0.5 is exactly 0 and each half is linear. */
float normalizedToReal (float normalized, ValueDomain domain, const juce::NormalisableRange<float>& range);

/** The knob position of a real value (clamped to the range first). */
float realToNormalized (float real, ValueDomain domain, const juce::NormalisableRange<float>& range);

/** |x| <= 1e-5. */
bool isZeroDisplayValue (float value);

/** The value as text: the zero text at 0 when set; dB text for domain 1; else the scaled
    number with the decimals, trailing zeros and point dropped. */
juce::String formatValueToken (float value, ValueDomain domain, const juce::NormalisableRange<float>& range,
                               const DisplayOptions& options);
} // namespace rotary_value_mapper
