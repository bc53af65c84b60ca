/*
 * Hosts VST3 plugins through JUCE and pushes one 512-sample block through each. A bundle is
 * scanned, its first plugin type is created, prepared, run and then released. One test checks
 * exact gain and offset arithmetic on the test plugin, the other checks that an installed mono
 * plugin yields finite samples.
 */
#include "TestPluginCountersAccess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
std::unique_ptr<juce::AudioPluginInstance> instantiate (const juce::File& bundle, double rate, int block)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    // A bundle with no plugin types yields null, so callers assert on the pointer before using it.
    if (found.isEmpty())
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*found[0], rate, block, error);
}

} // namespace

TEST (VST3Hosting, InTreeTestPluginAppliesGainAndOffsetExactly)
{
    auto plugin = instantiate (test::getTestPluginBundle(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    auto* counters = test::findTestPluginCounters();
    ASSERT_NE (counters, nullptr);

    auto& params = plugin->getParameters();
    ASSERT_GE (params.size(), 2);
    // setValue takes a normalised value: 0.5 / 4.0 = 0.125 stands for gain 0.5, and 0.625 for
    // offset 0.25.
    params[0]->setValue (0.5f / 4.0f); // gain 0.5
    params[1]->setValue (0.625f);      // offset 0.25

    plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);
    EXPECT_EQ (plugin->getLatencySamples(), 32);

    juce::AudioBuffer<float> buffer (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            buffer.setSample (ch, i, (float) i / 512.0f);

    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);

    // Input and output are compared at the same index despite the reported latency. Sample 256
    // goes from 0.5 to 0.5 * 0.5 + 0.25 = 0.5.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_FLOAT_EQ (buffer.getSample (ch, i), (float) i / 512.0f * 0.5f + 0.25f) << ch << " " << i;

    EXPECT_GE (counters->processBlockCount.load(), 1);
    EXPECT_GE (counters->parameterSetCount[0].load(), 1);
    plugin->releaseResources();
}

TEST (VST3Hosting, ThirdPartyMonoPluginProcessesABlock)
{
    const juce::File zamComp ("/usr/lib/vst3/ZamComp.vst3");
    ASSERT_TRUE (zamComp.exists()) << "zam-plugins is not installed";

    auto plugin = instantiate (zamComp, 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 1);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 1);

    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (1, 512);
    for (int i = 0; i < 512; ++i)
        buffer.setSample (0, i, 0.1f * std::sin ((float) i * 0.05f));

    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);

    // No exact output is assumed here, only that no sample is NaN or infinite.
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
    plugin->releaseResources();
}
