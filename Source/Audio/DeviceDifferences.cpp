/*
 * Builds the sentences shown when the device's rate or output count differs from the project's; an
 * empty string means there is nothing to tell.
 */
#include "Audio/DeviceDifferences.h"

#include "Model/ProjectSettings.h"

#include <cmath>

namespace deviceDifferences
{
juce::String describeRate (double deviceRate, double projectRate)
{
    // A rate of zero or less counts as unknown, which also keeps the division below away from
    // zero. Rounding makes 44100.3 and 44100 the same rate.
    if (deviceRate <= 0.0 || projectRate <= 0.0 || std::round (deviceRate) == std::round (projectRate))
        return {};

    const auto fast = deviceRate > projectRate;
    // Relative to the project's rate: a 48000 device with a 44100 project gives 48000 / 44100 - 1
    // = 0.088, told as 8.8% fast.
    const auto percent = std::abs (deviceRate / projectRate - 1.0) * 100.0;
    const auto device = ProjectSettings::describeRate (deviceRate);
    const auto project = ProjectSettings::describeRate (projectRate);
    // A no-break space keeps the figure and its "%" on one line of the message.
    const auto percentText = juce::String (percent, 1) + juce::String::charToString (0x00a0) + "%";
    return "The audio device runs at " + device + " and this project at " + project + ", so it plays " + percentText +
           (fast ? " fast and high" : " slow and low") + ". Set the device to " + project + ", or make the project at " +
           device + ".";
}

juce::String describeOutputs (int deviceOutputs, ChannelsFormat projectFormat)
{
    const auto channels = getChannelCount (projectFormat);
    // Spare outputs need no message, so a stereo project on 8 outputs returns here.
    if (deviceOutputs >= channels)
        return {};

    const auto project = "this " + getChannelsFormatDisplayName (projectFormat) + " project";
    if (deviceOutputs <= 0)
        return "The audio device has no outputs; " + project + " is not heard.";
    if (deviceOutputs == 1)
        return "The audio device has 1 output; " + project + " plays its first channel.";
    return "The audio device has " + juce::String (deviceOutputs) + " outputs; " + project + " plays its first " +
           juce::String (deviceOutputs) + " channels.";
}
} // namespace deviceDifferences
