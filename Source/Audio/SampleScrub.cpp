#include "Audio/SampleScrub.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace samplescrub
{
namespace
{
constexpr uint32_t magnitudeMask = 0x7fffffffu;
constexpr uint32_t infinityBits = 0x7f800000u;   // every infinity or NaN is at or above it
constexpr uint32_t smallestNormalBits = 0x00800000u; // a denormal lies strictly between 0 and it

struct Rule
{
    Infinities infinities;
    bool flushDenormals;

    bool changes (float sample) const noexcept
    {
        const auto magnitude = std::bit_cast<uint32_t> (sample) & magnitudeMask;
        return magnitude >= infinityBits || (flushDenormals && magnitude != 0 && magnitude < smallestNormalBits);
    }

    float apply (float sample) const noexcept
    {
        const auto magnitude = std::bit_cast<uint32_t> (sample) & magnitudeMask;
        if (magnitude > infinityBits)
            return 0.0f; // NaN
        if (magnitude == infinityBits)
            return infinities == Infinities::toZero ? 0.0f
                                                    : std::copysign (std::numeric_limits<float>::max(), sample);
        if (flushDenormals && magnitude < smallestNormalBits)
            return 0.0f;
        return sample;
    }
};

/** Read-only, four samples at a time: whether the channel holds a sample the rule changes. */
bool channelNeedsScrub (const float* samples, int numSamples, const Rule& rule) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const auto mask = _mm_set1_epi32 ((int) magnitudeMask);
    const auto invalidAbove = _mm_set1_epi32 ((int) infinityBits - 1);
    const auto zero = _mm_setzero_si128();
    const auto normalFrom = _mm_set1_epi32 ((int) smallestNormalBits);
    const auto denormalsCount = rule.flushDenormals ? _mm_set1_epi32 (-1) : zero;
    auto found = zero;
    // Magnitudes fit in 31 bits, so the signed comparisons order them right.
    for (; i + 4 <= numSamples; i += 4)
    {
        const auto bits = _mm_and_si128 (_mm_castps_si128 (_mm_loadu_ps (samples + i)), mask);
        const auto denormal = _mm_and_si128 (_mm_cmpgt_epi32 (bits, zero), _mm_cmplt_epi32 (bits, normalFrom));
        found = _mm_or_si128 (found, _mm_cmpgt_epi32 (bits, invalidAbove));
        found = _mm_or_si128 (found, _mm_and_si128 (denormal, denormalsCount));
    }
    if (_mm_movemask_epi8 (found) != 0)
        return true;
#endif
    for (; i < numSamples; ++i)
        if (rule.changes (samples[i]))
            return true;
    return false;
}

void scrub (juce::AudioBuffer<float>& buffer, int numChannels, const Rule& rule) noexcept
{
    if (buffer.hasBeenCleared())
        return;

    const int numSamples = buffer.getNumSamples();
    for (int channel = 0; channel < std::min (numChannels, buffer.getNumChannels()); ++channel)
    {
        if (! channelNeedsScrub (buffer.getReadPointer (channel), numSamples, rule))
            continue;

        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = rule.apply (samples[i]);
    }
}
} // namespace

void scrubInvalid (juce::AudioBuffer<float>& buffer, int numChannels, Infinities infinities) noexcept
{
    scrub (buffer, numChannels, Rule {infinities, false});
}

void scrubForOutput (juce::AudioBuffer<float>& buffer) noexcept
{
    scrub (buffer, buffer.getNumChannels(), Rule {Infinities::clamp, true});
}
} // namespace samplescrub
