#pragma once

#include <juce_graphics/juce_graphics.h>

// The kit strokes 1 px outlines on bounds moved by half a pixel and made one pixel smaller,
// so that the lines fall on whole pixels. Any thread.

/** r moved 0.5 right and down, width and height reduced by 1 (not below 0). */
inline juce::Rectangle<float> outlineBounds (juce::Rectangle<float> r) noexcept
{
    return { r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f), juce::jmax (0.0f, r.getHeight() - 1.0f) };
}

inline juce::Rectangle<float> outlineBounds (juce::Rectangle<int> r) noexcept { return outlineBounds (r.toFloat()); }
