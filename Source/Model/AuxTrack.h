#pragma once

#include "Model/Track.h"

#include <juce_core/juce_core.h>

/** A track without clips that mixes what is routed or sent to it.

    Message thread only.
*/
class AuxTrack : public Track
{
public:
    /** A track of type Aux. */
    explicit AuxTrack (const juce::String& name) : Track (name) { setType (TrackType::Aux); }
    ~AuxTrack() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuxTrack)
};
