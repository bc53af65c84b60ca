#pragma once

#include <juce_graphics/juce_graphics.h>

// The typefaces the interface draws its own text with, compiled into the program: Roboto
// in three weights, IBM Plex Mono Bold for timecodes and Nunito Sans for the track
// header's mute and solo toggles. Each helper loads its faces once, on its first call
// (thread-safe), and falls back to the framework's default font when a resource is missing.
// Any thread that paints or measures; after the first call a helper allocates nothing but
// the returned font.

namespace Fonts
{
enum Weight : int
{
    thin = 0,    ///< Roboto Thin
    regular = 1, ///< Roboto Regular; also any value outside 0..2
    bold = 2     ///< Roboto Bold
};

/** The Roboto face of the weight at that height (font height, not point size). */
juce::Font p (float height, Weight weight);

/** The heading font: Roboto of the weight at height 16. */
juce::Font h3 (Weight weight);

/** IBM Plex Mono Bold at that height (timecodes); p (height, bold) without the resource. */
juce::Font tc (float height);

/** Nunito Sans at that height, its Bold face for weight bold; p (height, weight) without
    the resource. */
juce::Font trackHeaderToggle (float height, Weight weight);

/** The Roboto resource of the weight; null when missing. */
juce::Typeface::Ptr loadRobotoTypeface (Weight weight);

/** The "IBMPlexMonoBold_ttf" resource; null when missing. */
juce::Typeface::Ptr loadTimecodeTypeface();

/** The Nunito Sans resource (the first of its names that gives data); null when missing. */
juce::Typeface::Ptr loadTrackHeaderToggleTypeface();

/** The bold Nunito Sans face ("NunitoSansBold_ttf"); null when missing. */
juce::Typeface::Ptr loadTrackHeaderToggleBoldTypeface();

//==============================================================================
// Implementation details, open to the tests.
namespace detail
{
/** Looks an embedded resource up by name; null (size 0) when there is none. */
using ResourceLookup = const char* (*) (const char* resourceName, int& sizeInBytes);

/** Replaces the lookup the loaders use and returns the previous one; tests make resources
    go missing with it. Faces already loaded by the font helpers stay as they are. */
ResourceLookup setResourceLookup (ResourceLookup lookup);

/** A font from the typeface at the height; the default font (bold for weight bold) when null. */
juce::Font fontFromTypeface (const juce::Typeface::Ptr& typeface, float height, Weight weight);

/** What tc gives for that face. */
juce::Font timecodeFontFrom (const juce::Typeface::Ptr& typeface, float height);

/** What trackHeaderToggle gives for those faces. */
juce::Font trackHeaderToggleFontFrom (const juce::Typeface::Ptr& regularFace, const juce::Typeface::Ptr& boldFace,
                                      float height, Weight weight);
} // namespace detail
} // namespace Fonts
