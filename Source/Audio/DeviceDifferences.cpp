#include "Audio/DeviceDifferences.h"

#include <cmath>
#include <iterator>

namespace
{
/** 44100 -> "44.1", 48000 -> "48", 22050 -> "22.05". */
juce::String kilohertz (double rate)
{
    auto text = juce::String (rate / 1000.0, 3);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text;
}

juce::String formatName (ChannelsFormat format)
{
    static const char* const names[] = {"Mono", "Stereo", "LCR", "Quad", "5.0", "5.1", "7.0", "7.1"};
    const auto value = (int) format;
    return value >= 0 && value < (int) std::size (names) ? names[value] : "Mono";
}
} // namespace

namespace deviceDifferences
{
juce::String describeRate (double deviceRate, double projectRate)
{
    if (deviceRate <= 0.0 || projectRate <= 0.0 || std::round (deviceRate) == std::round (projectRate))
        return {};

    const auto fast = deviceRate > projectRate;
    const auto percent = std::abs (deviceRate / projectRate - 1.0) * 100.0;
    return "The audio device runs at " + kilohertz (deviceRate) + " kHz and this project at " +
           kilohertz (projectRate) + " kHz, so it plays " + juce::String (percent, 1) + " % " +
           (fast ? "fast and high" : "slow and low") + ". Set the device to " + kilohertz (projectRate) +
           " kHz, or make the project at " + kilohertz (deviceRate) + " kHz.";
}

juce::String describeOutputs (int deviceOutputs, ChannelsFormat projectFormat)
{
    const auto channels = getChannelCount (projectFormat);
    if (deviceOutputs >= channels)
        return {};

    const auto project = "this " + formatName (projectFormat) + " project";
    if (deviceOutputs <= 0)
        return "The audio device has no outputs; " + project + " is not heard.";
    if (deviceOutputs == 1)
        return "The audio device has 1 output; " + project + " plays its first channel.";
    return "The audio device has " + juce::String (deviceOutputs) + " outputs; " + project + " plays its first " +
           juce::String (deviceOutputs) + " channels.";
}
} // namespace deviceDifferences
