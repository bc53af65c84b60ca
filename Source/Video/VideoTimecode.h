#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** A frame count as "hh:mm:ss:ff" at the frame rate (30 when the rate is not positive):
    whole seconds by floor, the frame remainder to the nearest frame, shown as 0 when it
    reaches the rate's whole part. Any thread. */
juce::String formatFrameTimecode (int64_t frames, double frameRate);
