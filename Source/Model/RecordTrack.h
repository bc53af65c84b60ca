#pragma once

#include "Model/AudioTrack.h"

#include <juce_core/juce_core.h>

/** An audio track meant for recording: the same clips and crossfades, type Record.

    Message thread only, as AudioTrack.
*/
class RecordTrack : public AudioTrack
{
public:
    /** An empty record track; the audio flag stays set. */
    explicit RecordTrack (const juce::String& name) : AudioTrack (name) { setType (TrackType::Record); }
    ~RecordTrack() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordTrack)
};
