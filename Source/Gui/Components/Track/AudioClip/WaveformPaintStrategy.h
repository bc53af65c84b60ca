#pragma once

#include "Gui/Components/Common/ui/FadeShapePainter.h"
#include "Gui/Components/Track/AudioClip/AudioClipPaintStrategy.h"
#include "Gui/Components/Common/ui/WaveformCoverageMask.h"
#include "Gui/Components/Track/AudioClip/WaveformDrawStrategy.h"
#include "Model/PeakFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <optional>
#include <vector>

/** Paints a clip's body, one waveform lane per channel scaled by what the listener hears
    (clip gain, fades, a crossfade half), the lane separators and the fade veils.

    Zoomed out to 128 samples per pixel or more it draws from the peak file only: a paint
    there never reads samples, so a long file at full width costs no more than its pixels.
    Without a usable peak level it draws the body, separators and veils and no waveform.
    Below 128 samples per pixel the visible samples are read once per paint.

    Over the waveform area, the body's tint, the waveform, the separators and the veils are
    composed in one layer (scratch memory kept between paints) and blended into the target
    once: the cost follows the area's pixels, however jagged the waveform.

    The clip's envelope and fades are read directly: the message thread makes every change to
    them, so a paint takes no lock the render worker waits for. Nothing is cached between
    paints. Message thread only.
*/
class WaveformPaintStrategy : public AudioClipPaintStrategy
{
public:
    /** Fills the buffer with length samples of the clip from offset (relative to the clip
        start). */
    using SampleReader = std::function<void (const AudioClip&, juce::AudioBuffer<float>& into, int64_t offset,
                                             int64_t length)>;

    /** The default reads through AudioClip::readInto; tests pass a reader that counts. */
    explicit WaveformPaintStrategy (SampleReader reader = {});

    void paint (juce::Graphics& g, const ClipContentLayout& layout, const AudioClip& clip, juce::Colour colour,
                float waveformScale, int64_t viewStart, int64_t viewEnd,
                const std::optional<ClipFadePaintPreview>& fadePreview, bool showFadeShading,
                const std::optional<ClipCrossfadeData>& crossfade) override;

    //==============================================================================
    /** The columns a paint draws, before drawing. */
    struct PreparedColumns
    {
        WaveformPreparedData data;
        bool zoomedOut = false;   ///< band (mins / maxs) rather than polyline (values)
        bool hasWaveform = false; ///< false: no waveform is drawn
    };

    /** What paint prepares for a clip whose visible part [visibleStart, visibleEnd) spans
        waveformWidth pixels. Empty data when nothing is visible. */
    PreparedColumns prepareColumns (const AudioClip& clip, float waveformWidth, int64_t viewStart, int64_t viewEnd,
                                    const std::optional<ClipFadePaintPreview>& fadePreview,
                                    const std::optional<ClipCrossfadeData>& crossfade) const;

    /** Channels drawn for the clip: the file's, else the peak file's, else what a read gives. */
    static uint32_t resolveChannelCount (const AudioClip& clip);

    /** One gain per column: clip gain, fade-in, fade-out and crossfade half at the session
        sample the column stands for. */
    static std::vector<float> computeColumnGains (const AudioClip& clip, int64_t visibleStart, int64_t visibleLength,
                                                  uint32_t columnCount,
                                                  const std::optional<ClipFadePaintPreview>& fadePreview,
                                                  const std::optional<ClipCrossfadeData>& crossfade);

    /** Reduces peak blocks (block-major, channel-interleaved, the first one being block
        M / R) to per-column minima and maxima for the file range [M, N); a column covering
        no returned block repeats the previous column. mins and maxs hold
        channelCount x columnCount values. */
    static void reducePeakBlocks (const std::vector<PeakFile::PeakBlock>& blocks, uint32_t channelCount, uint32_t R,
                                  uint64_t M, uint64_t N, uint32_t columnCount, std::vector<float>& mins,
                                  std::vector<float>& maxs);

private:
    //==============================================================================
    void prepareColumnsInto (PreparedColumns& prepared, const AudioClip& clip, float waveformWidth, int64_t viewStart,
                             int64_t viewEnd, const std::optional<ClipFadePaintPreview>& fadePreview,
                             const std::optional<ClipCrossfadeData>& crossfade) const;
    static void computeColumnGainsInto (std::vector<float>& gains, const AudioClip& clip, int64_t visibleStart,
                                        int64_t visibleLength, uint32_t columnCount,
                                        const std::optional<ClipFadePaintPreview>& fadePreview,
                                        const std::optional<ClipCrossfadeData>& crossfade);
    bool fillFromPeakFile (const AudioClip& clip, double samplesPerPixel, int64_t visibleStart, int64_t visibleEnd,
                           WaveformPreparedData& data) const;
    const juce::AudioBuffer<float>* readVisibleSamples (const AudioClip& clip, int64_t visibleStart,
                                                        int64_t visibleLength, uint32_t channelCount) const;
    /** g draws on the layer, whose begin gave the user space; the shading goes into the layer. */
    void paintFadeVeils (juce::Graphics& g, const ClipContentLayout& layout, const AudioClip& clip,
                         int64_t visibleStart, int64_t visibleEnd, const std::optional<ClipFadePaintPreview>& fadePreview,
                         bool showFadeShading) const;

    DrawMinMaxWaveformStrategy minMaxStrategy;
    DrawSampleWaveformStrategy sampleStrategy;
    FadeInShapePainter fadeInPainter;
    FadeOutShapePainter fadeOutPainter;
    FadeShapePainter::Style fadeStyle;
    SampleReader sampleReader;
    // Scratch memory reused from paint to paint (its content never is): no allocation once grown.
    mutable std::vector<PeakFile::PeakBlock> peakBlocks;
    mutable juce::AudioBuffer<float> samples;
    mutable std::vector<float> columnGains;
    mutable WaveformCoverageMask layer; ///< everything drawn over the waveform area, drawn at once
    PreparedColumns columns;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformPaintStrategy)
};
