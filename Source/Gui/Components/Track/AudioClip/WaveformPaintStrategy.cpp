/*
 * Paints the part of an audio clip that lies in the view: tinted body, outline, waveform, lane
 * separators and fade veils. Columns are prepared first, from the peak file when zoomed far out
 * and from read samples otherwise, and multiplied by the clip gain, fades and crossfade. A draw
 * strategy then adds them to a layer, separators and veils go on top, and the layer is drawn once.
 * Columns, gains, peak blocks, samples and layer are kept and overwritten from paint to paint, so
 * one instance can handle only one paint at a time.
 */
#include "Gui/Components/Track/AudioClip/WaveformPaintStrategy.h"

#include "Gui/Components/Common/ui/ClipRoundedRect.h"
#include "Gui/Components/Track/AudioClip/WaveformLaneLayout.h"
#include "Model/AudioClip.h"
#include "Model/ClipCrossfadeContext.h"
#include "Model/PeakFileBuilder.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The fade boundaries a paint uses: a dragged boundary wins over the stored fade. */
struct WaveformFadeBounds
{
    // Both boundaries are session samples, and an empty one means that the clip has no such fade.
    std::optional<int64_t> fadeInEnd;
    bool fadeInFromPreview = false;
    std::optional<int64_t> fadeOutStart;
    bool fadeOutFromPreview = false;
};

// The column gains and the veils both take their boundaries from here, so they agree during a
// drag. Each side is decided on its own: dragging the fade-in leaves the stored fade-out in force.
// A clip at 1000 with a fade-in of 200 gives 1200, while a preview at 1300 gives 1300 and sets the
// flag. A dragged position is passed on unchecked, so the callers have to handle one outside the
// clip.
WaveformFadeBounds findWaveformFadeBounds (const AudioClip& clip, const std::optional<ClipFadePaintPreview>& preview)
{
    WaveformFadeBounds bounds;
    if (preview && preview->fadeInEndSample)
    {
        bounds.fadeInEnd = preview->fadeInEndSample;
        bounds.fadeInFromPreview = true;
    }
    else if (clip.getFadeIn().lengthSamples > 0)
    {
        bounds.fadeInEnd = clip.getSessionStartSample() + clip.getFadeIn().lengthSamples;
    }

    if (preview && preview->fadeOutStartSample)
    {
        bounds.fadeOutStart = preview->fadeOutStartSample;
        bounds.fadeOutFromPreview = true;
    }
    else if (clip.getFadeOut().lengthSamples > 0)
        bounds.fadeOutStart = clip.getSessionEndSample() - clip.getFadeOut().lengthSamples;
    return bounds;
}

// The division is done in double because float can't hold large sample positions exactly. The end
// must lie after the start; the result is not clamped to 0 to 1.
float positionInSpan (int64_t position, int64_t start, int64_t end) noexcept
{
    return (float) ((double) (position - start) / (double) (end - start));
}
} // namespace

WaveformPaintStrategy::WaveformPaintStrategy (SampleReader reader) : sampleReader (std::move (reader))
{
    // With alpha 0 the fill is fully transparent; the darkening of a fade comes from the separate
    // shading step in paintFadeVeils.
    fadeStyle.fillColour = juce::Colour (0xffe0dde3).withAlpha ((juce::uint8) 0);
    fadeStyle.outlineColour = juce::Colour (0xff8e8694);
    fadeStyle.curveColour = juce::Colour (0xffe0dde3);
    fadeStyle.cornerRadius = 8.0f;
    fadeStyle.outlineThickness = 1.0f;
    fadeStyle.curveThickness = 1.0f;
    fadeStyle.pointCount = 24;

    // Calling an empty std::function throws, so a missing reader is replaced here once and
    // readVisibleSamples can call it without a test. The offset a reader gets counts from the
    // clip's start, not from the session's.
    if (! sampleReader)
        sampleReader = [] (const AudioClip& clip, juce::AudioBuffer<float>& into, int64_t offset, int64_t length)
        { clip.readInto (into, offset, length); };
}

//==============================================================================
uint32_t WaveformPaintStrategy::resolveChannelCount (const AudioClip& clip)
{
    // The file's own count comes first, then that of a valid peak file, then the fallbacks below.
    // The result is at least 1 on every path, so lanes and columns can be laid out even for a clip
    // without a file.
    const auto& file = clip.getAudioFile();
    if (file != nullptr && file->getChannelCount() > 0)
        return file->getChannelCount();

    if (file != nullptr)
        if (const auto peaks = file->getPeakFile();
            peaks != nullptr && peaks->isValid() && peaks->getChannelCount() > 0)
            return peaks->getChannelCount();

    // What a read would give, without reading: one silent channel without a file, the
    // format's channels for a file that reads as silence.
    if (file == nullptr)
        return 1;
    return (uint32_t) std::max (1, getChannelCount (file->getFormat()));
}

// Returns the gains in a new vector; the paint path calls computeColumnGainsInto instead, to reuse
// the memory of the last paint.
std::vector<float> WaveformPaintStrategy::computeColumnGains (const AudioClip& clip, int64_t visibleStart,
                                                              int64_t visibleLength, uint32_t columnCount,
                                                              const std::optional<ClipFadePaintPreview>& fadePreview,
                                                              const std::optional<ClipCrossfadeData>& crossfade)
{
    std::vector<float> gains;
    computeColumnGainsInto (gains, clip, visibleStart, visibleLength, columnCount, fadePreview, crossfade);
    return gains;
}

// Gives one gain per column, valid for all channels: the clip gain at the column's centre,
// multiplied by the factor of each fade or crossfade that covers that sample. Where a fade and a
// crossfade overlap, both factors apply.
void WaveformPaintStrategy::computeColumnGainsInto (std::vector<float>& gains, const AudioClip& clip,
                                                    int64_t visibleStart, int64_t visibleLength, uint32_t columnCount,
                                                    const std::optional<ClipFadePaintPreview>& fadePreview,
                                                    const std::optional<ClipCrossfadeData>& crossfade)
{
    const auto clipStart = clip.getSessionStartSample();
    const auto clipEnd = clip.getSessionEndSample();
    const auto fades = findWaveformFadeBounds (clip, fadePreview);
    const auto& fadeIn = clip.getFadeIn();
    const auto& fadeOut = clip.getFadeOut();

    // The factors are the ones the track renders with (exponents not above 0 included), so
    // that what is drawn is what plays; a dragged boundary stands in for the stored length.
    const auto fadeOfLength = [] (const Fade& shape, int64_t length)
    {
        // The copy keeps the stored curve and exponent; only the length follows the boundary in
        // use.
        Fade fade (shape);
        fade.lengthSamples = length;
        return fade;
    };
    std::optional<Fade> fadeInSpan, fadeOutSpan, crossfadeSpan;
    // A span shorter than one sample stays empty, so a fade-in dragged onto or before the clip's
    // start changes no gain and no zero or negative length reaches the fade functions.
    if (fades.fadeInEnd && *fades.fadeInEnd - clipStart >= 1)
        fadeInSpan = fadeOfLength (fadeIn, *fades.fadeInEnd - clipStart);
    if (fades.fadeOutStart && clipEnd - *fades.fadeOutStart >= 1)
        fadeOutSpan = fadeOfLength (fadeOut, clipEnd - *fades.fadeOutStart);
    if (crossfade && crossfade->endSample - crossfade->startSample >= 1)
    {
        // The crossfade is put into a Fade so that the same two factor functions can evaluate it.
        crossfadeSpan.emplace();
        crossfadeSpan->lengthSamples = crossfade->endSample - crossfade->startSample;
        crossfadeSpan->curveType = crossfade->curve;
        crossfadeSpan->curveExponent = crossfade->exponent;
    }

    gains.resize (columnCount);
    for (uint32_t i = 0; i < columnCount; ++i)
    {
        // Half a column is added to sample the centre: with 1000 visible samples in 10 columns,
        // column 0 reads at 50 and column 9 at 950. The position therefore stays before the
        // visible end.
        const auto u = visibleStart + (int64_t) (((double) i + 0.5) / (double) columnCount * (double) visibleLength);
        auto gain = clip.getClipGainLinearAtSessionSample (u);

        // The boundary itself no longer belongs to the fade-in: the sample at fadeInEnd keeps its
        // full gain.
        if (fadeInSpan && u < *fades.fadeInEnd)
            gain *= evaluateFadeInFactor (*fadeInSpan, u - clipStart);

        // A fade-out is evaluated by the distance left to its end. For a clip ending at 5000 with
        // the fade starting at 4000, sample 4750 passes a length of 1000 and 250 left.
        if (fadeOutSpan && u >= *fades.fadeOutStart)
            gain *= evaluateFadeOutFactor (*fadeOutSpan, fadeOutSpan->lengthSamples, clipEnd - u);

        // The crossfade covers its start but not its end, and fadesIn tells which side of it this
        // clip is on.
        if (crossfadeSpan && crossfade->startSample <= u && u < crossfade->endSample)
            gain *= crossfade->fadesIn ? evaluateFadeInFactor (*crossfadeSpan, u - crossfade->startSample)
                                       : evaluateFadeOutFactor (*crossfadeSpan, crossfadeSpan->lengthSamples,
                                                                crossfade->endSample - u);
        gains[i] = gain;
    }
}

// Reduces peak blocks to one minimum and maximum per channel and column for the file samples from
// M up to, but not including, N. The blocks are interleaved by channel and start with the one that
// holds M. The caller has to size mins and maxs to channels x columns beforehand; arguments that
// fail the first test leave both untouched.
void WaveformPaintStrategy::reducePeakBlocks (const std::vector<PeakFile::PeakBlock>& blocks, uint32_t channelCount,
                                              uint32_t R, uint64_t M, uint64_t N, uint32_t columnCount,
                                              std::vector<float>& mins, std::vector<float>& maxs)
{
    if (channelCount == 0 || R == 0 || N <= M || columnCount == 0)
        return;

    // Block numbers are first computed from the start of the file; subtracting this one turns them
    // into positions in the vector.
    const auto firstBlock = M / R;
    const auto blockCount = (uint64_t) blocks.size() / channelCount;
    const auto span = (double) (N - M);
    // Brings stored peaks to the range of samples: -32768 becomes -1 and 16384 becomes 0.5.
    constexpr float scale = 1.0f / 32768.0f;

    for (uint32_t channel = 0; channel < channelCount; ++channel)
    {
        // A column that finds no block repeats the one before it, or stays at 0 when there is none
        // yet. Starting again for each channel keeps one channel's last peak out of the next.
        float previousMin = 0.0f, previousMax = 0.0f;
        for (uint32_t k = 0; k < columnCount; ++k)
        {
            const auto a = (uint64_t) std::floor ((double) k / columnCount * span);
            const auto b = (uint64_t) std::floor ((double) (k + 1) / columnCount * span);
            // The start is rounded down and the end up, so partly covered blocks count too. With R
            // 256 and M 1000, a column from 300 to 600 covers file samples 1300 to 1599, which are
            // blocks 5 and 6 of the file and, as the vector starts at block 3, entries 2 and 3.
            // Taking at least a + 1 as the end gives a column one sample even when there are more
            // columns than samples.
            const auto from = std::min ((M + a) / R - firstBlock, blockCount);
            const auto to = std::min ((M + std::max (b, a + 1) + R - 1) / R - firstBlock, blockCount);

            if (from < to)
            {
                // The limits start reversed so that the first block replaces both.
                float low = 1.0f, high = -1.0f;
                for (auto block = from; block < to; ++block)
                {
                    const auto& peak = blocks[(size_t) (block * channelCount + channel)];
                    low = std::min (low, (float) peak.min * scale);
                    high = std::max (high, (float) peak.max * scale);
                }
                previousMin = low;
                previousMax = high;
            }
            const auto index = (size_t) channel * columnCount + k;
            mins[index] = previousMin;
            maxs[index] = previousMax;
        }
    }
}

// Fills the minima and maxima from the peak file. On false the columns keep the zeros the caller
// put there, because every test comes before reducePeakBlocks writes. The channel counts must be
// equal since the interleaved blocks are indexed with data.channelCount.
bool WaveformPaintStrategy::fillFromPeakFile (const AudioClip& clip, double samplesPerPixel, int64_t visibleStart,
                                              int64_t visibleEnd, WaveformPreparedData& data) const
{
    const auto& file = clip.getAudioFile();
    if (file == nullptr)
        return false;
    const auto peaks = file->getPeakFile();
    if (peaks == nullptr || ! peaks->isValid() || peaks->getChannelCount() != data.channelCount)
        return false;

    const auto R = peaks->getBestResolution (samplesPerPixel);
    if (R == 0)
        return false;

    const auto clipStart = clip.getSessionStartSample();
    // Session positions become file positions here: a clip at session sample 10000 that starts at
    // file sample 500 and is visible from 12000 gives M 2500.
    const auto M = clip.getFileStartSample() + (visibleStart - clipStart);
    auto N = clip.getFileStartSample() + (visibleEnd - clipStart);
    if (peaks->getLength() > 0)
        N = std::min (N, (int64_t) peaks->getLength());
    // A negative M has to be turned away before the casts below, which would make it a huge
    // unsigned position.
    if (M < 0 || M >= N)
        return false;

    if (! peaks->readBlocksForRange (R, (uint64_t) M, (uint64_t) N, peakBlocks))
        return false;

    reducePeakBlocks (peakBlocks, data.channelCount, R, (uint64_t) M, (uint64_t) N, data.columnCount, data.mins,
                      data.maxs);
    return true;
}

// Reads the visible range into the shared sample buffer. The returned pointer refers to that
// buffer, so the next read overwrites what it points at. It is null when no samples came back or
// there are fewer channels than asked for, so callers may index every channel below channelCount.
const juce::AudioBuffer<float>* WaveformPaintStrategy::readVisibleSamples (const AudioClip& clip, int64_t visibleStart,
                                                                           int64_t visibleLength,
                                                                           uint32_t channelCount) const
{
    sampleReader (clip, samples, visibleStart - clip.getSessionStartSample(), visibleLength);
    if (samples.getNumSamples() <= 0 || (uint32_t) samples.getNumChannels() < channelCount)
        return nullptr;
    return &samples;
}

// Returns the columns in a new object, whereas paint hands its kept one to prepareColumnsInto.
WaveformPaintStrategy::PreparedColumns
WaveformPaintStrategy::prepareColumns (const AudioClip& clip, float waveformWidth, int64_t viewStart, int64_t viewEnd,
                                       const std::optional<ClipFadePaintPreview>& fadePreview,
                                       const std::optional<ClipCrossfadeData>& crossfade) const
{
    PreparedColumns prepared;
    prepareColumnsInto (prepared, clip, waveformWidth, viewStart, viewEnd, fadePreview, crossfade);
    return prepared;
}

// Chooses the source by zoom. Over 800 px, 400 visible samples are 0.5 per pixel and give
// interpolated values, 48000 are 60 per pixel and give a band from read samples, and 480000 are
// 600 per pixel and give a band from the peak file. If the source yields nothing, hasWaveform
// stays false and the columns hold zeros.
void WaveformPaintStrategy::prepareColumnsInto (PreparedColumns& prepared, const AudioClip& clip, float waveformWidth,
                                                int64_t viewStart, int64_t viewEnd,
                                                const std::optional<ClipFadePaintPreview>& fadePreview,
                                                const std::optional<ClipCrossfadeData>& crossfade) const
{
    // Every field is set again: the vectors keep their memory from paint to paint.
    prepared.zoomedOut = false;
    prepared.hasWaveform = false;
    prepared.data.channelCount = 0;
    prepared.data.columnCount = 0;
    prepared.data.mins.clear();
    prepared.data.maxs.clear();
    prepared.data.values.clear();
    const auto visibleStart = std::max (clip.getSessionStartSample(), viewStart);
    const auto visibleEnd = std::min (clip.getSessionEndSample(), viewEnd);
    const auto visibleLength = visibleEnd - visibleStart;
    // When the clip is out of view, the channel and column counts stay 0 and no gains are
    // computed.
    if (visibleLength <= 0)
        return;

    auto& data = prepared.data;
    data.channelCount = resolveChannelCount (clip);
    // One column per whole pixel and at least one: a width of 300.7 gives 300. The gains and the
    // reduction divide by this count, so it must not be 0.
    data.columnCount = (uint32_t) std::max (1.0f, std::floor (waveformWidth));
    const auto valueCount = (size_t) data.channelCount * data.columnCount;
    auto& gains = columnGains;
    computeColumnGainsInto (gains, clip, visibleStart, visibleLength, data.columnCount, fadePreview, crossfade);
    const auto samplesPerPixel = (double) visibleLength / std::max ((double) waveformWidth, 1.0);

    const auto applyGains = [&] (std::vector<float>& values)
    {
        // The channels follow one another in the vector, so the remainder is the column: with 100
        // columns, value 250 is column 50 of channel 2.
        for (size_t i = 0; i < values.size(); ++i)
            values[i] *= gains[i % data.columnCount];
    };

    if (samplesPerPixel > 1.0)
    {
        prepared.zoomedOut = true;
        data.mins.assign (valueCount, 0.0f);
        data.maxs.assign (valueCount, 0.0f);

        // From 128 samples per pixel on, only the peak file is drawn: reading the samples
        // there would cost the whole visible range per paint.
        if (std::llround (samplesPerPixel) >= (long long) PeakFileBuilder::getMinSamplesPerBlock())
        {
            // If the peak file can't supply the range, the waveform is left out; this branch does
            // not fall back to reading samples.
            prepared.hasWaveform = fillFromPeakFile (clip, samplesPerPixel, visibleStart, visibleEnd, data);
        }
        else if (const auto buffer = readVisibleSamples (clip, visibleStart, visibleLength, data.channelCount))
        {
            prepared.hasWaveform = true;
            // The columns are spread over the samples actually delivered, not over the length
            // requested. With 1000 samples and 300 columns q is about 3.33, so column 1 starts at
            // sample 3 and takes 3.
            const auto L = buffer->getNumSamples();
            const auto q = (float) L / (float) data.columnCount;
            for (uint32_t channel = 0; channel < data.channelCount; ++channel)
            {
                const auto* samples = buffer->getReadPointer ((int) channel);
                for (uint32_t k = 0; k < data.columnCount; ++k)
                {
                    auto start = (int) std::floor (q * (float) k);
                    auto count = std::max ((int) std::floor (q * (float) (k + 1)) - start, 1);
                    // Together with the minimum count of 1 above, these two limits keep each range
                    // non-empty and inside the buffer, whatever the float rounding gave.
                    start = std::min (start, L - 1);
                    count = std::min (count, L - start);
                    const auto range = juce::FloatVectorOperations::findMinAndMax (samples + start, count);
                    const auto index = (size_t) channel * data.columnCount + k;
                    data.mins[index] = range.getStart();
                    data.maxs[index] = range.getEnd();
                }
            }
        }
        applyGains (data.mins);
        applyGains (data.maxs);
        return;
    }

    data.values.assign (valueCount, 0.0f);
    if (const auto buffer = readVisibleSamples (clip, visibleStart, visibleLength, data.channelCount))
    {
        prepared.hasWaveform = true;
        const auto L = buffer->getNumSamples();
        for (uint32_t channel = 0; channel < data.channelCount; ++channel)
        {
            const auto* samples = buffer->getReadPointer ((int) channel);
            for (uint32_t k = 0; k < data.columnCount; ++k)
            {
                // A single sample or a single column uses the first sample, which also keeps the
                // divisor below from being 0.
                auto value = samples[0];
                if (L > 1 && data.columnCount > 1)
                {
                    // The first column falls on the first sample and the last on the last, with
                    // linear interpolation between: for 5 samples and 9 columns, column 3 lies at
                    // 1.5, halfway between samples 1 and 2. The limit on i1 is needed at the last
                    // column, where i0 is already the last sample.
                    const auto p = (double) k / (double) (data.columnCount - 1) * (double) (L - 1);
                    const auto i0 = (int) std::floor (p);
                    const auto i1 = std::min (i0 + 1, L - 1);
                    value = samples[i0] + (samples[i1] - samples[i0]) * (float) (p - i0);
                }
                data.values[(size_t) channel * data.columnCount + k] = value;
            }
        }
    }
    applyGains (data.values);
}

//==============================================================================
void WaveformPaintStrategy::paint (juce::Graphics& g, const ClipContentLayout& layout, const AudioClip& clip,
                                   juce::Colour colour, float waveformScale, int64_t viewStart, int64_t viewEnd,
                                   const std::optional<ClipFadePaintPreview>& fadePreview, bool showFadeShading,
                                   const std::optional<ClipCrossfadeData>& crossfade)
{
    const auto clipStart = clip.getSessionStartSample();
    const auto clipEnd = clip.getSessionEndSample();
    const auto visibleStart = std::max (clipStart, viewStart);
    const auto visibleEnd = std::min (clipEnd, viewEnd);
    const auto& body = layout.bodyBounds;
    const auto& waveform = layout.waveformBounds;
    // Nothing at all is drawn, body and outline included, when the clip is out of view or either
    // area is empty.
    if (visibleEnd - visibleStart <= 0 || body.getWidth() <= 0.0f || body.getHeight() <= 0.0f ||
        waveform.getWidth() <= 0.0f || waveform.getHeight() <= 0.0f)
        return;

    prepareColumnsInto (columns, clip, waveform.getWidth(), viewStart, viewEnd, fadePreview, crossfade);
    const auto& prepared = columns;
    // The same whole-pixel rectangle is cut out of the body fill and later given to the layer, so
    // the two tinted parts meet without a gap or a doubly tinted strip.
    const auto waveformPixels = waveform.getSmallestIntegerContainer();

    // Rounded only where the clip itself ends inside the view. Over the waveform area the
    // body's tint is drawn as the backdrop of the layer below.
    const auto roundLeft = clipStart >= viewStart;
    // A clip from 0 to 1000 in a view from 500 to 2000 is square on the left, where it goes on
    // outside the view, and round on the right.
    const auto roundRight = clipEnd <= viewEnd;
    const auto bodyShape = ClipRoundedRect::create (body, 8.0f, roundLeft, roundRight);
    const auto tint = colour.withAlpha (0.2f);
    {
        // The inner scope restores the clip region before the outline is stroked; otherwise the
        // outline would be missing wherever it crosses the waveform area.
        juce::Graphics::ScopedSaveState aroundWaveform (g);
        g.excludeClipRegion (waveformPixels);
        g.setColour (tint);
        g.fillPath (bodyShape);
    }
    g.setColour (colour);
    // Moving the path in by half a pixel keeps the 1 px stroke inside the body, and the radius
    // shrinks with it from 8 to 7.5.
    const juce::Rectangle<float> outline (body.getX() + 0.5f, body.getY() + 0.5f,
                                          std::max (body.getWidth() - 1.0f, 0.0f),
                                          std::max (body.getHeight() - 1.0f, 0.0f));
    ClipRoundedRect::stroke (g, outline, 7.5f, roundLeft, roundRight, 1.0f);

    juce::Graphics::ScopedSaveState saved (g);
    // This clips the layer to the rounded body, so that neither waveform nor veils show outside
    // its corners.
    g.reduceClipRegion (bodyShape);
    g.reduceClipRegion (waveformPixels);

    // The body's tint under the waveform, the waveform, the separators and the veils are drawn
    // in this order into one layer, which is then drawn once.
    if (! layer.begin (g, waveformPixels, colour, tint))
        return;

    WaveformDrawContext context;
    context.area = waveform;
    context.lanes = WaveformLaneLayout::buildLanes (waveform, prepared.data.channelCount);
    context.colour = colour;
    context.waveformScale = waveformScale;
    // With the layer set, the strategy only adds its coverage; the drawing is left to the end of
    // this method.
    context.layer = &layer;
    // Without a waveform the tint, the separators and the veils still appear.
    if (prepared.hasWaveform)
    {
        const WaveformDrawStrategy& strategy =
            prepared.zoomedOut ? (const WaveformDrawStrategy&) minMaxStrategy : sampleStrategy;
        strategy.paint (g, context, prepared.data);
    }

    {
        // The layer is rendered only after the strategy has added to it, so what follows lies on
        // top of the waveform. The transform lets the separators and veils keep using the
        // component's coordinates on the layer's image.
        juce::Graphics over (layer.render());
        over.addTransform (layer.getUserToImage());
        if (context.lanes.size() >= 2)
        {
            over.setColour (colour.withAlpha (0.35f));
            const auto& first = context.lanes.front();
            // The loop starts at the second lane because each separator runs along a lane's top:
            // two 40 px lanes from y 0 get one line, at y 40.
            for (size_t i = 1; i < context.lanes.size(); ++i)
                over.fillRect (
                    juce::Rectangle<float> (first.getX(), context.lanes[i].getY(), first.getWidth(), 1.0f));
        }
        paintFadeVeils (over, layout, clip, visibleStart, visibleEnd, fadePreview, showFadeShading);
    }
    layer.draw (g);
}

// Draws the fade curves through the given Graphics but shades the shared layer directly, so it has
// to run after the layer has been rendered and before it is drawn.
void WaveformPaintStrategy::paintFadeVeils (juce::Graphics& g, const ClipContentLayout& layout, const AudioClip& clip,
                                            int64_t visibleStart, int64_t visibleEnd,
                                            const std::optional<ClipFadePaintPreview>& fadePreview,
                                            bool showFadeShading) const
{
    const auto& area = layout.waveformBounds;
    const auto clipStart = clip.getSessionStartSample();
    const auto clipEnd = clip.getSessionEndSample();
    const auto visibleLength = visibleEnd - visibleStart;
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f || clipEnd <= clipStart || visibleLength <= 0)
        return;

    const auto fades = findWaveformFadeBounds (clip, fadePreview);
    // Overlapping fades, or a fade-in dragged beyond the clip, show no veil at all.
    if (fades.fadeInEnd && fades.fadeOutStart && *fades.fadeInEnd > *fades.fadeOutStart)
        return;
    if (fades.fadeInEnd && (*fades.fadeInEnd < clipStart || *fades.fadeInEnd > clipEnd))
        return;

    // Maps a session sample to x across the visible range: with 1000 to 3000 shown over 400 px
    // from x 0, sample 1500 lands at 100.
    const auto xOf = [&] (int64_t s)
    { return area.getX() + (float) ((double) (s - visibleStart) / (double) visibleLength) * area.getWidth(); };
    const juce::Colour shade (0xff0d0b0e);

    // One veil over the visible part [a, b] of the fade [fadeStart, fadeEnd]; the shading
    // darkens towards the silent end of the fade.
    const auto paintVeil = [&] (const FadeShapePainter& painter, const FadeShapePainter::Shape& shape,
                                int64_t fadeStart, int64_t fadeEnd, int64_t a, int64_t b, bool shaded, bool rising)
    {
        // A fade wholly outside the view arrives with b at or before a and is dropped here. This
        // also keeps the divisor in positionInSpan above 0, since a and b lie within the fade.
        const auto x0 = xOf (a), x1 = xOf (b);
        if (b <= a || x1 <= x0)
            return;

        const juce::Rectangle<float> span (x0, area.getY(), x1 - x0, area.getHeight());
        // The two positions tell the painter which part of the curve is in view: a fade from 0 to
        // 1000 seen from 250 on is passed as 0.25 to 1.
        painter.paint (g, span, shape, positionInSpan (a, fadeStart, fadeEnd), positionInSpan (b, fadeStart, fadeEnd),
                       fadeStyle);
        if (shaded)
            layer.shadeHorizontally (span, shade, rising ? 1.0f : 0.0f, rising ? 0.0f : 1.0f);
    };

    if (fades.fadeInEnd)
    {
        const auto F = *fades.fadeInEnd;
        const auto& fadeIn = clip.getFadeIn();
        // The curve comes from the stored fade even during a drag; only the boundary follows the
        // pointer, and the shading is left out until the stored boundary is used again.
        paintVeil (
            fadeInPainter,
            [c = fadeIn.curveType, e = fadeIn.curveExponent] (float t) { return fadeRisingGain (c, t, e); }, clipStart,
            F, std::max (visibleStart, clipStart), std::min (F, visibleEnd),
            showFadeShading && ! fades.fadeInFromPreview, true);
    }

    // A fade-out start outside the clip drops only this veil, whereas the earlier test on the
    // fade-in ends the method for both.
    if (fades.fadeOutStart && *fades.fadeOutStart >= clipStart && *fades.fadeOutStart <= clipEnd)
    {
        const auto S = *fades.fadeOutStart;
        const auto& fadeOut = clip.getFadeOut();
        paintVeil (
            fadeOutPainter,
            [c = fadeOut.curveType, e = fadeOut.curveExponent] (float t) { return fadeFallingGain (c, t, e); }, S,
            clipEnd, std::max (visibleStart, S), std::min (clipEnd, visibleEnd),
            showFadeShading && ! fades.fadeOutFromPreview, false);
    }
}
