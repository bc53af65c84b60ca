#pragma once

#include "Model/ChannelsFormat.h"

#include <juce_core/juce_core.h>

// What a user is told when the audio device does not match the project. The device keeps
// its own rate, so a project at another rate plays fast and high or slow and low, and it
// plays as many of the project's channels as it has outputs. Any thread.

namespace deviceDifferences
{
/** What playing at the device's rate does to a project at its own rate, and what to do
    about it; empty when the two rates are the same to the hertz or either is unknown. */
juce::String describeRate (double deviceRate, double projectRate);

/** Which of the project's channels a device with that many outputs plays; empty when it has
    an output for every channel of the format. */
juce::String describeOutputs (int deviceOutputs, ChannelsFormat projectFormat);
} // namespace deviceDifferences
