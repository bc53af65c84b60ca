#include "Audio/SampleScrub.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #include <immintrin.h>
 #define BRINDLEMOOR_SCRUB_HAS_AVX2 1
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

#if BRINDLEMOOR_SCRUB_HAS_AVX2
/** The scan below sixteen samples at a time, on processors that have the instructions; it
    stops where fewer than sixteen remain and returns how far it got. found collects the
    lanes that need a scrub, peak the largest magnitude (both over what was scanned). */
template <bool flushDenormals, bool measure>
__attribute__ ((target ("avx2"))) int scanAvx2 (const float* samples, int numSamples, bool& found,
                                                float& peak) noexcept
{
    const auto mask = _mm256_set1_epi32 ((int) magnitudeMask);
    const auto largestFinite = _mm256_set1_epi32 ((int) infinityBits - 1);
    const auto flip = _mm256_set1_epi32 ((int) magnitudeMask);
    const auto denormalBelow = _mm256_set1_epi32 ((int) (smallestNormalBits - 1u + 0x80000000u));
    auto foundA = _mm256_setzero_si256();
    auto foundB = _mm256_setzero_si256();
    auto peakA = _mm256_setzero_ps();
    auto peakB = _mm256_setzero_ps();
    int i = 0;
    for (; i + 16 <= numSamples; i += 16)
    {
        const auto a = _mm256_and_si256 (_mm256_castps_si256 (_mm256_loadu_ps (samples + i)), mask);
        const auto b = _mm256_and_si256 (_mm256_castps_si256 (_mm256_loadu_ps (samples + i + 8)), mask);
        foundA = _mm256_or_si256 (foundA, _mm256_cmpgt_epi32 (a, largestFinite));
        foundB = _mm256_or_si256 (foundB, _mm256_cmpgt_epi32 (b, largestFinite));
        if constexpr (flushDenormals)
        {
            foundA = _mm256_or_si256 (foundA, _mm256_cmpgt_epi32 (denormalBelow, _mm256_add_epi32 (a, flip)));
            foundB = _mm256_or_si256 (foundB, _mm256_cmpgt_epi32 (denormalBelow, _mm256_add_epi32 (b, flip)));
        }
        if constexpr (measure)
        {
            peakA = _mm256_max_ps (peakA, _mm256_castsi256_ps (a));
            peakB = _mm256_max_ps (peakB, _mm256_castsi256_ps (b));
        }
    }
    found = _mm256_movemask_epi8 (_mm256_or_si256 (foundA, foundB)) != 0;
    if constexpr (measure)
    {
        const auto both = _mm256_max_ps (peakA, peakB);
        const auto half = _mm_max_ps (_mm256_castps256_ps128 (both), _mm256_extractf128_ps (both, 1));
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, half);
        peak = std::max ({lanes[0], lanes[1], lanes[2], lanes[3]});
    }
    return i;
}

// Decided once at start-up, before any render thread runs.
const bool cpuHasAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();
#endif

/** Read-only, eight samples at a time: whether the channel holds a sample the rule changes,
    and, when peak is not null, the largest magnitude in it (meaningful only when nothing
    needs a scrub). Every strip scans all its outputs each block, so the loop is kept to a
    few operations a lane: one compare finds infinities and NaNs, one finds denormals (as an
    unsigned range test of the magnitude minus one, done with signed compares by flipping
    the sign bit), and a max keeps the peak. */
bool channelNeedsScrub (const float* samples, int numSamples, const Rule& rule, float* peak) noexcept
{
    int i = 0;
    float largestMagnitude = 0.0f;
#if BRINDLEMOOR_SCRUB_HAS_AVX2
    if (cpuHasAvx2)
    {
        bool found = false;
        if (rule.flushDenormals)
            i = peak != nullptr ? scanAvx2<true, true> (samples, numSamples, found, largestMagnitude)
                                : scanAvx2<true, false> (samples, numSamples, found, largestMagnitude);
        else
            i = peak != nullptr ? scanAvx2<false, true> (samples, numSamples, found, largestMagnitude)
                                : scanAvx2<false, false> (samples, numSamples, found, largestMagnitude);
        if (found)
            return true;
    }
#endif
#if defined(__SSE2__)
    const auto mask = _mm_set1_epi32 ((int) magnitudeMask);
    const auto largestFinite = _mm_set1_epi32 ((int) infinityBits - 1);
    // m + 0x7fffffff is (m - 1) with its sign bit flipped: below this exactly for 0 < m < smallest normal.
    const auto flip = _mm_set1_epi32 ((int) magnitudeMask);
    const auto denormalBelow = _mm_set1_epi32 ((int) (smallestNormalBits - 1u + 0x80000000u));
    auto foundA = _mm_setzero_si128();
    auto foundB = _mm_setzero_si128();
    auto peakA = _mm_setzero_ps();
    auto peakB = _mm_setzero_ps();
    const auto scan = [&] (bool flushDenormals, bool measure)
    {
        for (; i + 8 <= numSamples; i += 8)
        {
            const auto a = _mm_and_si128 (_mm_castps_si128 (_mm_loadu_ps (samples + i)), mask);
            const auto b = _mm_and_si128 (_mm_castps_si128 (_mm_loadu_ps (samples + i + 4)), mask);
            foundA = _mm_or_si128 (foundA, _mm_cmpgt_epi32 (a, largestFinite));
            foundB = _mm_or_si128 (foundB, _mm_cmpgt_epi32 (b, largestFinite));
            if (flushDenormals)
            {
                foundA = _mm_or_si128 (foundA, _mm_cmplt_epi32 (_mm_add_epi32 (a, flip), denormalBelow));
                foundB = _mm_or_si128 (foundB, _mm_cmplt_epi32 (_mm_add_epi32 (b, flip), denormalBelow));
            }
            if (measure)
            {
                peakA = _mm_max_ps (peakA, _mm_castsi128_ps (a));
                peakB = _mm_max_ps (peakB, _mm_castsi128_ps (b));
            }
        }
    };
    // The branches are taken once, outside the loops.
    if (rule.flushDenormals)
        peak != nullptr ? scan (true, true) : scan (true, false);
    else
        peak != nullptr ? scan (false, true) : scan (false, false);
    if (_mm_movemask_epi8 (_mm_or_si128 (foundA, foundB)) != 0)
        return true;
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, _mm_max_ps (peakA, peakB));
    largestMagnitude = std::max ({largestMagnitude, lanes[0], lanes[1], lanes[2], lanes[3]});
#endif
    for (; i < numSamples; ++i)
    {
        if (rule.changes (samples[i]))
            return true;
        largestMagnitude = std::max (largestMagnitude, std::abs (samples[i]));
    }
    if (peak != nullptr)
        *peak = largestMagnitude;
    return false;
}

void scrub (juce::AudioBuffer<float>& buffer, int numChannels, const Rule& rule, std::span<float> peaks) noexcept
{
    const int channels = std::min (numChannels, buffer.getNumChannels());
    if (buffer.hasBeenCleared())
    {
        std::fill (peaks.begin(), peaks.begin() + std::clamp (channels, 0, (int) peaks.size()), 0.0f);
        return;
    }

    const int numSamples = buffer.getNumSamples();
    for (int channel = 0; channel < channels; ++channel)
    {
        float* peak = channel < (int) peaks.size() ? &peaks[(size_t) channel] : nullptr;
        if (! channelNeedsScrub (buffer.getReadPointer (channel), numSamples, rule, peak))
            continue;

        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = rule.apply (samples[i]);
        if (peak != nullptr)
            *peak = buffer.getMagnitude (channel, 0, numSamples);
    }
}
} // namespace

void scrubInvalid (juce::AudioBuffer<float>& buffer, int numChannels, Infinities infinities,
                   std::span<float> peaks) noexcept
{
    scrub (buffer, numChannels, Rule {infinities, false}, peaks);
}

void scrubForOutput (juce::AudioBuffer<float>& buffer, std::span<float> peaks) noexcept
{
    scrub (buffer, buffer.getNumChannels(), Rule {Infinities::clamp, true}, peaks);
}
} // namespace samplescrub
