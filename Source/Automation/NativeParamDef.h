#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The static table of native track parameters. Built once on first use (thread-safe)
// and never changed; any thread.

/** One row of the native parameter table. */
struct NativeParamDef
{
    juce::String key;         ///< one of NativeParameterKeys
    juce::String displayName; ///< "Volume", "Pan", "Width" or "Mute"
    float rangeStart = 0.0f;  ///< plain range start (dB for volume)
    float rangeEnd = 1.0f;    ///< plain range end
    float defaultValue = 0.0f;
};

/** The rows for volume, pan, width and mute, in that order. */
const std::vector<NativeParamDef>& allNativeParamDefs();

/** The row of a native key, or null for any other key (send volume keys included). */
const NativeParamDef* findNativeParamDef (const juce::String& key);
