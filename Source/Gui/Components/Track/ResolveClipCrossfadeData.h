#pragma once

#include "Gui/Components/Track/AudioClip/AudioClipPaintStrategy.h"

#include <juce_core/juce_core.h>

#include <optional>

class AudioTrack;

/** The half of a crossfade that the clip takes part in, as its view paints it: for the
    crossfade's right clip the rising half [cut, cut + half), for its left clip the falling
    half [cut - half, cut), with the crossfade's curve and exponent. Empty without a track
    or when the clip takes part in no crossfade. The body of a clip view's
    crossfadeDataProvider. Message thread only. */
std::optional<ClipCrossfadeData> resolveClipCrossfadeData (const AudioTrack* track, const juce::String& clipId);
