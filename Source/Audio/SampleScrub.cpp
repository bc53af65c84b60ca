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

/** Read-only, eight samples at a time: whether the channel holds a sample the rule changes.
    Every strip scans all its outputs each block, so the loop is kept to a few operations a
    lane: one compare finds infinities and NaNs, one finds denormals (as an unsigned range
    test of the magnitude minus one, done with signed compares by flipping the sign bit). */
bool channelNeedsScrub (const float* samples, int numSamples, const Rule& rule) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const auto mask = _mm_set1_epi32 ((int) magnitudeMask);
    const auto largestFinite = _mm_set1_epi32 ((int) infinityBits - 1);
    // m + 0x7fffffff is (m - 1) with its sign bit flipped: below this exactly for 0 < m < smallest normal.
    const auto flip = _mm_set1_epi32 ((int) magnitudeMask);
    const auto denormalBelow = _mm_set1_epi32 ((int) (smallestNormalBits - 1u + 0x80000000u));
    auto foundA = _mm_setzero_si128();
    auto foundB = _mm_setzero_si128();
    if (rule.flushDenormals)
    {
        for (; i + 8 <= numSamples; i += 8)
        {
            const auto a = _mm_and_si128 (_mm_castps_si128 (_mm_loadu_ps (samples + i)), mask);
            const auto b = _mm_and_si128 (_mm_castps_si128 (_mm_loadu_ps (samples + i + 4)), mask);
            foundA = _mm_or_si128 (foundA, _mm_cmpgt_epi32 (a, largestFinite));
            foundB = _mm_or_si128 (foundB, _mm_cmpgt_epi32 (b, largestFinite));
            foundA = _mm_or_si128 (foundA, _mm_cmplt_epi32 (_mm_add_epi32 (a, flip), denormalBelow));
            foundB = _mm_or_si128 (foundB, _mm_cmplt_epi32 (_mm_add_epi32 (b, flip), denormalBelow));
        }
    }
    else
    {
        for (; i + 8 <= numSamples; i += 8)
        {
            const auto a = _mm_and_si128 (_mm_castps_si128 (_mm_loadu_ps (samples + i)), mask);
            const auto b = _mm_and_si128 (_mm_castps_si128 (_mm_loadu_ps (samples + i + 4)), mask);
            foundA = _mm_or_si128 (foundA, _mm_cmpgt_epi32 (a, largestFinite));
            foundB = _mm_or_si128 (foundB, _mm_cmpgt_epi32 (b, largestFinite));
        }
    }
    if (_mm_movemask_epi8 (_mm_or_si128 (foundA, foundB)) != 0)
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
