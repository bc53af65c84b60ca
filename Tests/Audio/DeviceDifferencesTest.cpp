/*
 * Pins the exact wording of the messages about a device whose sample rate or output count does not
 * match the project's. Each test feeds a table of rows to one describe function and compares the
 * whole text, so a change of wording there must be made in the rows here too.
 */
#include "Audio/DeviceDifferences.h"

#include <gtest/gtest.h>

TEST (DeviceDifferences, WhatARateOtherThanTheProjectsDoesAndWhatToDo)
{
    struct Case
    {
        double device, project;
        const char* said; ///< empty: nothing
    };
    // The percentage is how far device / project lies from 1: 48000 / 44100 = 1.088 gives 8.8
    // fast, 22050 / 48000 = 0.459 gives 54.1 slow. It keeps one decimal even at 100.0, while the
    // rates drop trailing zeros.
    const Case cases[] {
        {48000.0, 44100.0,
         "The audio device runs at 48 kHz and this project at 44.1 kHz, so it plays 8.8"
         "\xc2\xa0% fast and high. Set the device to 44.1 kHz, or make the project at 48 kHz."},
        {44100.0, 48000.0,
         "The audio device runs at 44.1 kHz and this project at 48 kHz, so it plays 8.1"
         "\xc2\xa0% slow and low. Set the device to 48 kHz, or make the project at 44.1 kHz."},
        {22050.0, 48000.0,
         "The audio device runs at 22.05 kHz and this project at 48 kHz, so it plays 54.1"
         "\xc2\xa0% slow and low. Set the device to 48 kHz, or make the project at 22.05 kHz."},
        {96000.0, 48000.0,
         "The audio device runs at 96 kHz and this project at 48 kHz, so it plays 100.0"
         "\xc2\xa0% fast and high. Set the device to 48 kHz, or make the project at 96 kHz."},
        {48000.0, 48000.0, ""},
        {48000.2, 48000.0, ""}, // the same to the hertz
        {0.0, 48000.0, ""},     // not known
        {48000.0, 0.0, ""},
    };
    // The no-break space before the percent sign is two UTF-8 bytes, so the expected text must be
    // decoded with fromUTF8.
    for (const auto& c : cases)
        EXPECT_EQ (deviceDifferences::describeRate (c.device, c.project), juce::String::fromUTF8 (c.said))
            << c.device << " / " << c.project;
}

TEST (DeviceDifferences, TheChannelsADeviceWithTooFewOutputsPlays)
{
    struct Case
    {
        int outputs;
        ChannelsFormat format;
        const char* said; ///< empty: nothing
    };
    // A message is due only when the format has more channels than the device has outputs; one
    // output takes the singular and none has its own sentence.
    const Case cases[] {
        {2, ChannelsFormat::FiveOne, "The audio device has 2 outputs; this 5.1 project plays its first 2 channels."},
        {2, ChannelsFormat::Quad, "The audio device has 2 outputs; this Quad project plays its first 2 channels."},
        {6, ChannelsFormat::SevenOne, "The audio device has 6 outputs; this 7.1 project plays its first 6 channels."},
        {1, ChannelsFormat::Stereo, "The audio device has 1 output; this Stereo project plays its first channel."},
        {0, ChannelsFormat::Mono, "The audio device has no outputs; this Mono project is not heard."},
        {2, ChannelsFormat::Stereo, ""},
        {8, ChannelsFormat::FiveOne, ""},
        {1, ChannelsFormat::Mono, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ (deviceDifferences::describeOutputs (c.outputs, c.format), c.said) << c.outputs << " outputs";
}
