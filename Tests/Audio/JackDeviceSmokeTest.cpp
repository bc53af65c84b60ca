#include "Audio/JackTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace std::chrono_literals;

namespace
{
constexpr int numChannels = 2;
constexpr int smokeBlockSize = 512;
constexpr double smokeSampleRate = 48000.0;
constexpr int patternLength = 48000; // one second

/** A ramp on channel 0 and a sine on channel 1, neither ever 0, so the first non-zero
    captured sample marks where the pattern starts. */
float patternSample (int channel, int sample)
{
    if (channel == 0)
        return 0.05f + 0.9f * (float) (sample % 480) / 480.0f;
    return 0.5f + 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * sample / 100.0);
}

/** Plays the pattern once from its first callback on, then silence. */
class PatternSource final : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        const auto start = played.load();
        for (int channel = 0; channel < numOutputs; ++channel)
        {
            if (outputs[channel] == nullptr)
                continue;
            for (int i = 0; i < numSamples; ++i)
                outputs[channel][i] = start + i < patternLength ? patternSample (channel, start + i) : 0.0f;
        }
        played.store (start + numSamples);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    bool waitUntilPlayed (int numSamples, std::chrono::milliseconds timeout) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (played.load() < numSamples)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for (2ms);
        }
        return true;
    }

private:
    std::atomic<int> played {0};
};

int firstNonZeroSample (const juce::AudioBuffer<float>& buffer, int channel)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample (channel, i) != 0.0f)
            return i;
    return -1;
}
} // namespace

TEST (JackDeviceSmoke, JuceJackDevicePlaysAPatternSampleExactly)
{
    if (! test::jackServerAvailable())
        GTEST_SKIP() << "No JACK test server: run the tests through scripts/test, which starts one";

    test::JackCaptureClient capture (numChannels, 10 * patternLength);
    ASSERT_TRUE (capture.getError().isEmpty()) << capture.getError();

    // Before the manager, so that a test that ends early closes the device before the
    // source it calls goes.
    PatternSource source;
    juce::AudioDeviceManager manager;
    ASSERT_EQ (test::openJackOutputDevice (manager, numChannels, smokeSampleRate, smokeBlockSize), juce::String());
    ASSERT_EQ (capture.connectToOutputsOf (test::juceJackClientName), juce::String());

    // The device already runs and outputs silence; the pattern starts with the callback,
    // after the capture is connected, so the capture holds all of it.
    manager.addAudioCallback (&source);
    ASSERT_TRUE (source.waitUntilPlayed (patternLength + 2 * smokeBlockSize, 10s));
    ASSERT_TRUE (capture.waitForRecordedSamples (capture.getNumRecordedSamples() + 2 * smokeBlockSize, 10s));
    manager.removeAudioCallback (&source);
    manager.closeAudioDevice();
    capture.stop();

    ASSERT_FALSE (capture.hasOverflowed());
    const auto recording = capture.getRecording();
    const auto start = firstNonZeroSample (recording, 0);
    ASSERT_GE (start, 0) << "the capture heard nothing";
    ASSERT_EQ (firstNonZeroSample (recording, 1), start) << "the channels are not aligned";
    ASSERT_LE (start + patternLength + smokeBlockSize, recording.getNumSamples());

    for (int channel = 0; channel < numChannels; ++channel)
    {
        int mismatches = 0;
        for (int i = 0; i < patternLength; ++i)
        {
            const auto captured = recording.getSample (channel, start + i);
            if (captured != patternSample (channel, i) && mismatches++ == 0)
                ADD_FAILURE() << "channel " << channel << " sample " << i << ": captured " << captured << ", played "
                              << patternSample (channel, i) << " (xruns: " << capture.getXrunCount() << ")";
        }
        EXPECT_EQ (mismatches, 0) << "channel " << channel;
        // After the pattern the callback plays silence.
        EXPECT_EQ (recording.getMagnitude (channel, start + patternLength, smokeBlockSize), 0.0f);
    }
}

// A device that takes long to open (a busy machine) leaves the capture all its capacity:
// the capture records from its connection, not from its start.
TEST (JackDeviceSmoke, TheCapturesCapacityCountsFromItsConnection)
{
    if (! test::jackServerAvailable())
        GTEST_SKIP() << "No JACK test server: run the tests through scripts/test, which starts one";

    constexpr int capacity = patternLength;
    test::JackCaptureClient capture (numChannels, capacity);
    ASSERT_TRUE (capture.getError().isEmpty()) << capture.getError();

    // The device plays for longer than the capture holds before the capture connects, as a
    // slow open would.
    PatternSource unheard;
    juce::AudioDeviceManager manager;
    ASSERT_EQ (test::openJackOutputDevice (manager, numChannels, smokeSampleRate, smokeBlockSize), juce::String());
    manager.addAudioCallback (&unheard);
    const auto played = unheard.waitUntilPlayed (capacity + 8 * smokeBlockSize, 10s);
    manager.removeAudioCallback (&unheard);
    ASSERT_TRUE (played) << "the device stopped calling";

    EXPECT_EQ (capture.connectToOutputsOf (test::juceJackClientName), juce::String());
    manager.closeAudioDevice();
}
