#pragma once

#include "Automation/TrackParameterPolicy.h"

#include <juce_core/juce_core.h>

#include <vector>

// Definitions of the native parameters of tracks, from the native parameter table and
// the track parameter policy. Stateless; message thread in practice, safe from any thread.

/** Builds the definitions of native track parameters. */
struct NativeParameterProvider
{
    /** What the provider returns; the edit copies each field into the ParameterDefinition
        it registers. */
    struct ParameterDefinition
    {
        juce::String key;                     ///< native key, empty for an unknown key
        juce::String displayName;             ///< name shown to the user
        juce::NormalisableRange<float> range; ///< plain range: interval 0, skew 1, no conversion functions
        float defaultValue = 0.0f;            ///< default in plain units
        bool isDiscrete = false;              ///< true only for "native.mute"
    };

    /** The definition of one native key from the table. An unknown key gives an empty key
        and name, range 0..1, default 0, not discrete. */
    static ParameterDefinition makeDefinition (const juce::String& key);

    /** The definitions of all native parameters of the track, in the order of the policy. */
    static std::vector<ParameterDefinition> getTrackParameters (const TrackParameterContext& context);

    /** The key of the track's first native parameter ("native.volume"), empty when the
        track has none. */
    static juce::String getDefaultTrackParameterKey (const TrackParameterContext& context);
};
