#pragma once

#include "Gui/Components/Track/AudioClip/ClipContentLayout.h"
#include "Model/Fade.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <optional>

class AudioClip;

/** The half of a track crossfade that applies to one clip, in session samples:
    [startSample, endSample), rising when fadesIn, falling otherwise. */
struct ClipCrossfadeData
{
    int64_t startSample = 0;
    int64_t endSample = 0;
    bool fadesIn = false;
    FadeCurveType curve = FadeCurveType::Linear;
    float exponent = 2.0f;
};

/** Paints the inside of a clip view (body, waveform, fade veils). Message thread only, inside
    paint calls. */
class AudioClipPaintStrategy
{
public:
    virtual ~AudioClipPaintStrategy() = default;

    /** Paints the clip over the layout; viewStart and viewEnd are the visible timeline range
        in session samples. */
    virtual void paint (juce::Graphics& g, const ClipContentLayout& layout, const AudioClip& clip, juce::Colour colour,
                        float waveformScale, int64_t viewStart, int64_t viewEnd,
                        const std::optional<ClipFadePaintPreview>& fadePreview, bool showFadeShading,
                        const std::optional<ClipCrossfadeData>& crossfade) = 0;
};
