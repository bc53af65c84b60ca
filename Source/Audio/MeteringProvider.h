#pragma once

#include "Audio/MeteringTypes.h"

#include <juce_core/juce_core.h>

/** Per-track level snapshots for the meters of the track headers and the master meter.
    The audio engine hands one out; meters poll it from their refresh tick.
    Message thread only. */
class MeteringProvider
{
public:
    virtual ~MeteringProvider() = default;

    /** The levels of the last block rendered for that track at that tap; {0, all 0} when
        the track has no meter there or has never rendered. */
    virtual MeteringLevelSnapshot getTrackSnapshot (const juce::String& trackId, MeteringTapPoint tapPoint) const = 0;
};
