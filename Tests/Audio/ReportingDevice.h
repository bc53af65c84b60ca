#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// A device that plays nothing: it only reports a rate, a block size and two outputs, as a
// device that is starting does, for the code that reads them in audioDeviceAboutToStart.
// Test thread.

namespace audiotest
{
class ReportingDevice final : public juce::AudioIODevice
{
public:
    explicit ReportingDevice (double rateToReport, int blockSizeToReport = 512)
        : AudioIODevice ("Reporting", "Test"), rate (rateToReport), size (blockSizeToReport)
    {
    }

    juce::StringArray getOutputChannelNames() override { return {"1", "2"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return {rate}; }
    juce::Array<int> getAvailableBufferSizes() override { return {size}; }
    int getDefaultBufferSize() override { return size; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return size; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    double rate;
    int size;
};
} // namespace audiotest
