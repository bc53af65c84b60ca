#pragma once

#include <juce_core/juce_core.h>

// Description of one automatable parameter. A plain value, held by value everywhere;
// built on the message thread and read as an immutable copy from any thread.

/** One automatable parameter: its key within its owner, the name shown to the user, its
    plain-value range, its default and whether it is stepped. */
struct ParameterDefinition
{
    juce::String key;                     ///< parameter key within its owner, e.g. "native.volume"
    juce::String displayName;             ///< name shown to the user
    juce::NormalisableRange<float> range; ///< plain-value range (dB for volumes)
    float defaultValue = 0.0f;            ///< default in plain units
    bool isDiscrete = false;              ///< lanes hold each point's value until the next point
};
