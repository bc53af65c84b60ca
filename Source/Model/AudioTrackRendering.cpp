#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/ClipCrossfadeContext.h"
#include "Model/ClipCrossfadeIndex.h"
#include "Model/ClipGainEnvelope.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define BRINDLEMOOR_RENDER_HAS_X86_FMA_PATH 1
#else
#define BRINDLEMOOR_RENDER_HAS_X86_FMA_PATH 0
#endif

// Everything in this file runs on the render worker (or an offline render thread) with the
// track's clip lock held: no allocation beyond the scratch buffer growing, no blocking, no
// logging, no file access.

namespace
{
/** Gains are evaluated at every 25th sample of a clip's span and ramped in between. */
constexpr int gainStep = 25;

/** Samples whose gains are ramped and mixed together; a multiple of gainStep, so that no
    ramp straddles two chunks. */
constexpr int gainChunk = 40 * gainStep;

bool sameBits (float a, float b) noexcept
{
    return std::bit_cast<uint32_t> (a) == std::bit_cast<uint32_t> (b);
}

/** True when the envelope yields the very same value at every session sample of
    [first, last]: every point that evaluation can reach there holds the same bits. */
bool isClipGainFlatOver (const ClipGainEnvelope& envelope, int64_t first, int64_t last) noexcept
{
    const auto& points = envelope.getInternalPoints();
    if (points.empty())
        return true;

    const auto relativeFirst = first - envelope.getClipStartSample();
    const auto relativeLast = last - envelope.getClipStartSample();
    const auto byOffset = [] (int64_t r, const ClipGainPoint& p) { return r < p.offset; };

    // From the point at or before the first sample to the point after the last one.
    auto low = std::upper_bound (points.begin(), points.end(), relativeFirst, byOffset);
    if (low != points.begin())
        --low;
    auto high = std::upper_bound (points.begin(), points.end(), relativeLast, byOffset);
    if (high == points.end())
        --high;

    const auto value = low->value;
    return std::all_of (low, high + 1, [value] (const ClipGainPoint& p) { return sameBits (p.value, value); });
}

bool isInsideCrossfade (const TrackCrossfade* crossfade, int64_t sessionSample) noexcept
{
    return crossfade != nullptr && crossfade->getLengthSamples() > 0 && sessionSample >= crossfade->getStartSample() &&
           sessionSample < crossfade->getEndSample();
}

/** The gain of one clip at the evaluated offsets of its span in one block. Where nothing
    but the clip gain applies and the clip gain cannot change over the span, the value is
    computed once and reused: the same bits evaluateClipRenderGain would give, without its
    powf for every 25 samples. */
class ClipSpanGain
{
public:
    ClipSpanGain (const AudioClip& c, const ClipCrossfadeContext& ctx, int64_t spanFirst, int numSamples,
                  bool applyGain) noexcept
        : clip (c), context (ctx), first (spanFirst), last (spanFirst + numSamples - 1), applyClipGain (applyGain),
          start (c.getSessionStartSample()), end (c.getSessionEndSample()),
          fadeInEnd (ctx.incoming == nullptr && c.getFadeIn().lengthSamples > 0 ? start + c.getFadeIn().lengthSamples
                                                                                : start),
          fadeOutStart (ctx.outgoing == nullptr && c.getFadeOut().lengthSamples > 0 &&
                                c.getClipLength() >= c.getFadeOut().lengthSamples
                            ? end - c.getFadeOut().lengthSamples
                            : end),
          clipGainFlat (! applyGain ||
                        isClipGainFlatOver (c.getClipGainEnvelope(), spanFirst, spanFirst + numSamples - 1))
    {
    }

    float at (int offset) noexcept
    {
        const auto s = first + offset;

        if (! clipGainFlat || ! isPlain (s))
            return evaluateClipRenderGain (clip, context, s, applyClipGain, &heldClipGains);

        if (! plainGainKnown)
        {
            plainGain = evaluateClipRenderGain (clip, context, s, applyClipGain);
            plainGainKnown = true;
        }
        return plainGain;
    }

    /** True when every sample of the span has the same gain: nothing but a clip gain that
        cannot change there applies over all of it. */
    bool isConstant() const noexcept
    {
        return clipGainFlat && isPlain (first) && isPlain (last) && ! overlapsCrossfade (context.incoming) &&
               ! overlapsCrossfade (context.outgoing);
    }

private:
    bool overlapsCrossfade (const TrackCrossfade* crossfade) const noexcept
    {
        return crossfade != nullptr && crossfade->getLengthSamples() > 0 && crossfade->getStartSample() <= last &&
               crossfade->getEndSample() > first;
    }

    /** Inside the clip's own range, outside its active fades and its crossfades: only the
        clip gain applies (every other factor is exactly 1). */
    bool isPlain (int64_t s) const noexcept
    {
        return s >= fadeInEnd && s >= start && s < fadeOutStart && s < end &&
               ! isInsideCrossfade (context.incoming, s) && ! isInsideCrossfade (context.outgoing, s);
    }

    const AudioClip& clip;
    const ClipCrossfadeContext& context;
    const int64_t first, last;
    const bool applyClipGain;
    const int64_t start, end, fadeInEnd, fadeOutStart;
    const bool clipGainFlat;
    bool plainGainKnown = false;
    float plainGain = 0.0f;
    HeldClipGains heldClipGains; ///< over the crossfades outside the clip's range
};

/** dest[i] = source[i] * gains[i] + dest[i], fused (one rounding per sample). */
void addFusedProductsPortable (float* dest, const float* source, const float* gains, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        dest[i] = std::fma (source[i], gains[i], dest[i]);
}

#if BRINDLEMOOR_RENDER_HAS_X86_FMA_PATH
// Baseline x86-64 has no fused multiply-add instruction, so std::fma above becomes a libm call
// per sample. CPUs that have one get this path: the same fused operation, so the same bits.
__attribute__ ((target ("avx,fma"))) void addFusedProductsAvxFma (float* dest, const float* source, const float* gains,
                                                                  int numSamples) noexcept
{
    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
        _mm256_storeu_ps (dest + i, _mm256_fmadd_ps (_mm256_loadu_ps (source + i), _mm256_loadu_ps (gains + i),
                                                     _mm256_loadu_ps (dest + i)));
    for (; i < numSamples; ++i)
        dest[i] = std::fma (source[i], gains[i], dest[i]);
}

// Decided once at start-up, before any render thread runs.
const bool cpuHasAvxFma = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") && __builtin_cpu_supports ("fma");
}();
#endif

/** dest[i] = source[i] * gain + dest[i], fused: the same as with a gain per sample that are all equal. */
void addFusedProductsPortable (float* dest, const float* source, float gain, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        dest[i] = std::fma (source[i], gain, dest[i]);
}

#if BRINDLEMOOR_RENDER_HAS_X86_FMA_PATH
__attribute__ ((target ("avx,fma"))) void addFusedProductsAvxFma (float* dest, const float* source, float gain,
                                                                  int numSamples) noexcept
{
    const auto gains = _mm256_set1_ps (gain);
    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
        _mm256_storeu_ps (dest + i, _mm256_fmadd_ps (_mm256_loadu_ps (source + i), gains, _mm256_loadu_ps (dest + i)));
    for (; i < numSamples; ++i)
        dest[i] = std::fma (source[i], gain, dest[i]);
}
#endif

void addFusedProducts (float* dest, const float* source, float gain, int numSamples) noexcept
{
#if BRINDLEMOOR_RENDER_HAS_X86_FMA_PATH
    if (cpuHasAvxFma)
        return addFusedProductsAvxFma (dest, source, gain, numSamples);
#endif
    addFusedProductsPortable (dest, source, gain, numSamples);
}

void addFusedProducts (float* dest, const float* source, const float* gains, int numSamples) noexcept
{
#if BRINDLEMOOR_RENDER_HAS_X86_FMA_PATH
    if (cpuHasAvxFma)
        return addFusedProductsAvxFma (dest, source, gains, numSamples);
#endif
    addFusedProductsPortable (dest, source, gains, numSamples);
}

/** The source samples of one clip's span: read in place where the thread's read-ahead holds
    them converted, or else read into the scratch buffer. Either way the same values. */
class ClipSpanSamples
{
public:
    ClipSpanSamples (const AudioClip& c, juce::AudioBuffer<float>& s, int64_t spanOffset, int spanLength)
        : clip (c), scratch (s), offset (spanOffset), length (spanLength)
    {
        if (clip.viewReadAhead (offset, length, view))
        {
            channels = view.numChannels;
            available = length;
            return;
        }

        // Positions before the clip's start read the source before the clip's source offset:
        // the handle an incoming crossfade plays.
        readRestIntoScratch (0);
        channels = scratch.getNumChannels();
        available = std::min (length, scratch.getNumSamples());
    }

    int getNumChannels() const noexcept { return channels; }
    int getNumSamples() const noexcept { return available; }

    /** Sets the channels' pointers to the samples from the position and returns how many
        follow there, at most count. */
    int at (int position, int count, const float** pointers)
    {
        if (! inScratch && (position < viewStart || position >= viewStart + view.numSamples))
        {
            // The view ends at the edge of a block read ahead: the next one starts there.
            if (clip.viewReadAhead (offset + position, length - position, view))
            {
                viewStart = position;
            }
            else
            {
                // The read failed: the rest from the source's mapping.
                readRestIntoScratch (position);
                jassert (scratch.getNumChannels() == channels);
            }
        }

        if (inScratch)
        {
            for (int c = 0; c < channels; ++c)
                pointers[c] =
                    scratch.getReadPointer (std::min (c, scratch.getNumChannels() - 1), position - scratchStart);
            return count;
        }

        for (int c = 0; c < channels; ++c)
            pointers[c] = view.channels[c] + (position - viewStart);
        return std::min (count, viewStart + view.numSamples - position);
    }

private:
    void readRestIntoScratch (int position)
    {
        clip.readInto (scratch, offset + position, length - position);
        inScratch = true;
        scratchStart = position;
    }

    const AudioClip& clip;
    juce::AudioBuffer<float>& scratch;
    const int64_t offset;
    const int length;
    AudioFile::SampleView view;
    int viewStart = 0;
    bool inScratch = false;
    int scratchStart = 0;
    int channels = 0;
    int available = 0;
};

/** Adds the part [first, first + numSamples) of one clip's span into the output, whose
    sample 0 is blockStart. */
void renderClipSpan (const AudioClip& clip, const ClipCrossfadeContext& context, juce::AudioBuffer<float>& output,
                     juce::AudioBuffer<float>& scratch, int64_t blockStart, int64_t first, int numSamples,
                     bool applyClipGain)
{
    ClipSpanSamples source (clip, scratch, first - clip.getSessionStartSample(), numSamples);

    const auto sourceChannels = source.getNumChannels();
    const auto n = std::min (numSamples, source.getNumSamples());
    if (sourceChannels == 0 || n <= 0)
        return;

    // A mono source feeds the first output channel only; a wider one feeds output channel
    // c from its channel c, its last channel standing in for the ones it lacks.
    const auto mappedOutputs = sourceChannels == 1 ? 1 : output.getNumChannels();
    const auto outputOffset = (int) (first - blockStart);

    ClipSpanGain gainAt (clip, context, first, n, applyClipGain);
    const float* sourcePointers[AudioFile::SampleView::maxChannels];

    // Each sample is one fused product, so where the source's pieces start changes nothing.
    const auto addSource = [&] (int from, int to, auto gains)
    {
        for (int position = from; position < to;)
        {
            const auto count = source.at (position, to - position, sourcePointers);
            for (int c = 0; c < mappedOutputs; ++c)
            {
                const auto* samples = sourcePointers[std::min (c, sourceChannels - 1)];
                auto* destination = output.getWritePointer (c, outputOffset + position);
                if constexpr (std::is_same_v<decltype (gains), float>)
                    addFusedProducts (destination, samples, gains, count);
                else
                    addFusedProducts (destination, samples, gains + (position - from), count);
            }
            position += count;
        }
    };

    // Mostly one gain over the whole span: the ramps below would give it to every sample.
    const auto firstGain = gainAt.at (0);
    if (gainAt.isConstant() && std::isfinite (firstGain))
        return addSource (0, n, firstGain);

    float gains[gainChunk];

    // Gains at offsets 0, 25, 50, ... and n - 1, linear in between: each ramp is built by
    // adding its step to a running value, and the last sample takes g(n - 1) itself.
    auto segmentStartGain = firstGain;

    for (int chunkStart = 0; chunkStart < n; chunkStart += gainChunk)
    {
        const auto chunkEnd = std::min (n, chunkStart + gainChunk);

        for (int i = chunkStart; i < chunkEnd;)
        {
            if (i == n - 1)
            {
                gains[i - chunkStart] = segmentStartGain;
                break;
            }

            const auto j = std::min (i + gainStep, n - 1);
            const auto segmentEndGain = gainAt.at (j);

            if (sameBits (segmentStartGain, segmentEndGain) && std::isfinite (segmentStartGain))
            {
                // A zero step leaves the running value as it is.
                std::fill (gains + (i - chunkStart), gains + (j - chunkStart), segmentStartGain);
            }
            else
            {
                const auto step = (segmentEndGain - segmentStartGain) / (float) (j - i);
                auto running = segmentStartGain;
                for (int k = i; k < j; ++k)
                {
                    gains[k - chunkStart] = running;
                    running += step;
                }
            }

            segmentStartGain = segmentEndGain;
            i = j;
        }

        addSource (chunkStart, chunkEnd, static_cast<const float*> (gains));
    }
}

/** Notes what a clip's render reads outside the buffers: the clip, its gain points, its
    crossfades and its file. */
void noteClipFootprint (AudioTrack::RenderFootprint& footprint, const AudioClip& clip,
                        const ClipCrossfadeContext& context) noexcept
{
    footprint.note (&clip, sizeof (AudioClip));
    const auto& points = clip.getClipGainEnvelope().getInternalPoints();
    if (! points.empty())
        footprint.note (points.data(), points.size() * sizeof (ClipGainPoint));
    if (context.incoming != nullptr)
        footprint.note (context.incoming, sizeof (TrackCrossfade));
    if (context.outgoing != nullptr)
        footprint.note (context.outgoing, sizeof (TrackCrossfade));
    if (const auto* file = clip.getAudioFile().get())
        footprint.note (file, sizeof (AudioFile));
}

/** Adds every clip of the list that sounds in [blockStart, blockStart + output samples)
    into the output, in list order (the order changes the sum only by rounding). Where the
    clips' sounding ranges are known, the clips a block does not reach are passed without
    reading them. footprint (may be null) notes each played clip's entries and memory. */
template <typename ContextAt>
void renderClipList (const std::vector<std::shared_ptr<AudioClip>>& clips,
                     const std::vector<std::pair<int64_t, int64_t>>* soundingRanges, ContextAt contextAt,
                     juce::AudioBuffer<float>& output, juce::AudioBuffer<float>& scratch, int64_t blockStart,
                     bool applyClipGain, AudioTrack::RenderFootprint* footprint)
{
    const auto blockEnd = blockStart + output.getNumSamples();

    for (size_t position = 0; position < clips.size(); ++position)
    {
        if (soundingRanges != nullptr && std::max ((*soundingRanges)[position].first, blockStart) >=
                                             std::min ((*soundingRanges)[position].second, blockEnd))
            continue;

        const auto* clipPointer = clips[position].get();
        if (clipPointer == nullptr)
            continue;

        const auto& clip = *clipPointer;
        const auto context = contextAt (position, clip);
        const auto [from, to] =
            soundingRanges != nullptr ? (*soundingRanges)[position] : AudioTrack::soundingRangeOf (clip, context);

        const auto first = std::max (from, blockStart);
        const auto last = std::min (to, blockEnd);
        if (last <= first)
            continue;

        if (footprint != nullptr)
        {
            footprint->note (&clips[position], sizeof (clips[position]));
            noteClipFootprint (*footprint, clip, context);
        }
        renderClipSpan (clip, context, output, scratch, blockStart, first, (int) (last - first), applyClipGain);
    }
}

[[gnu::noinline]] void renderWithCrossfadeIndex (const std::vector<std::shared_ptr<AudioClip>>& clips,
                                                 const std::vector<TrackCrossfade>& crossfades,
                                                 juce::AudioBuffer<float>& output, juce::AudioBuffer<float>& scratch,
                                                 int64_t blockStart, bool applyClipGain)
{
    const ClipCrossfadeIndex index (crossfades);
    renderClipList (clips, nullptr, [&index] (size_t, const AudioClip& clip) { return index.find (clip.getId()); },
                    output, scratch, blockStart, applyClipGain, nullptr);
}
} // namespace

//==============================================================================
void AudioTrack::RenderFootprint::note (const void* start, size_t bytes) noexcept
{
    if (count < maxSpans && start != nullptr && bytes > 0)
        spans[(size_t) count++] = {static_cast<const char*> (start), std::min (bytes, maxSpanBytes)};
}

void AudioTrack::RenderFootprint::prefetch() const noexcept
{
    constexpr uintptr_t line = 64;
    for (int i = 0; i < count; ++i)
    {
        const auto [start, bytes] = spans[(size_t) i];
        const auto first = reinterpret_cast<uintptr_t> (start) & ~(line - 1);
        const auto last = reinterpret_cast<uintptr_t> (start) + bytes - 1;
        for (auto address = first; address <= last; address += line)
            __builtin_prefetch (reinterpret_cast<const void*> (address));
    }
}

void AudioTrack::renderInto (juce::AudioBuffer<float>& output, juce::AudioBuffer<float>& scratch, int64_t blockStart,
                             bool applyClipGain, RenderFootprint* footprint) const
{
    // Render worker: one attempt at the lock, never a wait. A busy lock means an edit is
    // being made: this track is silent for this block.
    output.clear(); // nothing to do when the buffer is still marked clear
    if (footprint != nullptr)
        footprint->clear();

    const juce::SpinLock::ScopedTryLockType lock (clipsLock);
    if (! lock.isLocked())
        return;

    renderLocked (output, scratch, blockStart, applyClipGain, footprint);
}

void AudioTrack::renderInto (juce::AudioBuffer<float>& output, int64_t blockStart, bool applyClipGain) const
{
    juce::AudioBuffer<float> scratch;
    renderInto (output, scratch, blockStart, applyClipGain);
}

void AudioTrack::renderIntoWaitingForLock (juce::AudioBuffer<float>& output, juce::AudioBuffer<float>& scratch,
                                           int64_t blockStart, bool applyClipGain) const
{
    // Offline renders: a block must never be lost to an edit, so this one waits.
    output.clear();

    const juce::SpinLock::ScopedLockType lock (clipsLock);
    renderLocked (output, scratch, blockStart, applyClipGain, nullptr);
}

std::pair<int64_t, int64_t> AudioTrack::soundingRangeOf (const AudioClip& clip,
                                                         const ClipCrossfadeContext& context) noexcept
{
    // A clip in a crossfade also sounds over the part of the crossfade region outside its
    // own range.
    auto from = clip.getSessionStartSample();
    auto to = clip.getSessionEndSample();
    if (context.incoming != nullptr)
        from = std::min (from, context.incoming->getStartSample());
    if (context.outgoing != nullptr)
        to = std::max (to, context.outgoing->getEndSample());
    return {from, to};
}

void AudioTrack::renderLocked (juce::AudioBuffer<float>& output, juce::AudioBuffer<float>& scratch, int64_t blockStart,
                               bool applyClipGain, RenderFootprint* footprint) const
{
    if (output.getNumSamples() <= 0 || output.getNumChannels() <= 0)
        return;

    // The track's own tables first: every block searches them.
    if (footprint != nullptr)
    {
        footprint->note (&clips, sizeof (clips));
        footprint->note (&crossfadesByClipPosition, sizeof (crossfadesByClipPosition));
        footprint->note (&soundingRangeByClipPosition, sizeof (soundingRangeByClipPosition));
        footprint->note (soundingRangeByClipPosition.data(),
                         soundingRangeByClipPosition.size() * sizeof (soundingRangeByClipPosition[0]));
    }

    // The contexts and ranges found when the lists were installed; a list installed another
    // way is indexed here, once for the block, in a frame of its own: the index is 32 KB,
    // which every block of every track would otherwise set up on the stack.
    if (crossfadesByClipPosition.size() != clips.size())
        return renderWithCrossfadeIndex (clips, crossfades, output, scratch, blockStart, applyClipGain);

    const auto* ranges = soundingRangeByClipPosition.size() == clips.size() ? &soundingRangeByClipPosition : nullptr;
    renderClipList (
        clips, ranges,
        [this, footprint] (size_t position, const AudioClip&)
        {
            if (footprint != nullptr)
                footprint->note (&crossfadesByClipPosition[position], sizeof (ClipCrossfadeContext));
            return crossfadesByClipPosition[position];
        },
        output, scratch, blockStart, applyClipGain, footprint);
}
