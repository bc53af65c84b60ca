#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <optional>

// Records the clip view hands to its paint strategy. Plain data; message thread.

/** Where the parts of a clip view lie, in the view's coordinates. */
struct ClipContentLayout
{
    juce::Rectangle<float> bodyBounds;     ///< below the title: the tinted body
    juce::Rectangle<float> titleBounds;    ///< the title strip at the top
    juce::Rectangle<float> waveformBounds; ///< where the waveform lanes lie
    float titleFontSize = 0.0f;            ///< font size of the title text
};

/** Fade boundaries being dragged, in session samples; each overrides the stored fade. */
struct ClipFadePaintPreview
{
    std::optional<int64_t> fadeInEndSample;    ///< end of the fade-in being dragged
    std::optional<int64_t> fadeOutStartSample; ///< start of the fade-out being dragged

    bool operator== (const ClipFadePaintPreview&) const = default;
};
