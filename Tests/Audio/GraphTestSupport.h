#pragma once

// A small edit with tracks in a group folder, clips on generated WAV files, and a graph
// instance driven offline: automation preparation and block processing called directly,
// as the render worker would.

#include "Audio/GraphInstance.h"
#include "Audio/GraphManager.h"
#include "Audio/PlaybackRenderScope.h"
#include "Audio/PluginRuntimeInstanceStore.h"
#include "Audio/PluginSearchLocations.h"
#include "Audio/Transport.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/EditTestSupport.h"
#include "Model/TrackPluginInstance.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <sstream>

namespace graphtest
{
/** An insert of the plug-in bundle (formats as given). */
inline TrackPluginInstance makeInsert (const juce::String& instanceId, const juce::File& bundle,
                                       ChannelsFormat input = ChannelsFormat::Stereo,
                                       ChannelsFormat output = ChannelsFormat::Stereo)
{
    const auto path = bundle.getFullPathName();
    return TrackPluginInstance (
        instanceId, PluginCatalogEntry {"VST3:" + path, bundle.getFileNameWithoutExtension(), "Maker", path}, input,
        output);
}

/** Collects what the framework writes to std::cerr (its debug output, assertion lines
    included) while it lives. */
class CerrCapture
{
public:
    CerrCapture() : previous (std::cerr.rdbuf (captured.rdbuf())) {}
    ~CerrCapture() { std::cerr.rdbuf (previous); }

    std::string text() const { return captured.str(); }

private:
    std::stringstream captured;
    std::streambuf* previous;
};

/** The framework's assertion lines in the text, except the parameter-id length checks the
    native parameter tree's long ids trigger (juce_AudioProcessor.cpp:460 and :471). */
inline std::string pluginAssertions (const std::string& text)
{
    std::string result;
    std::istringstream lines (text);
    for (std::string line; std::getline (lines, line);)
        if (line.find ("JUCE Assertion failure") != std::string::npos &&
            line.find ("juce_AudioProcessor.cpp:460") == std::string::npos &&
            line.find ("juce_AudioProcessor.cpp:471") == std::string::npos)
            result += line + "\n";
    return result;
}

/** An edit built through the lifecycle service, WAV fixtures in a temporary folder and a
    graph instance over them. */
class GraphFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { PluginSearchLocations::addSearchLocation (test::getTestPluginFolder()); }

    void TearDown() override
    {
        instance.reset();
        edit.reset();
    }

    /** A 1 s file of numChannels channels whose channel c holds valueOf (c) everywhere. */
    std::shared_ptr<AudioFile> constantFile (const juce::String& name, int numChannels,
                                             const std::function<float (int)>& valueOf, int64_t length = 48000)
    {
        const auto file = folder.getChildFile (name + ".wav");
        EXPECT_TRUE (test::writeFloatWavFile (file, numChannels, length, 48000.0,
                                              [&] (int channel, juce::int64) { return valueOf (channel); }));
        return AudioFile::get (file);
    }

    /** An audio track of the format (its native parameters made for it) as the parent's
        last child, with one clip [0, 48000) on a constant file (every channel at value);
        no clip when value is 0. Its output is left empty: it feeds its parent. */
    std::shared_ptr<AudioTrack> addAudioTrack (const juce::String& name, const std::shared_ptr<Track>& parent,
                                               ChannelsFormat format, float value)
    {
        auto track = std::make_shared<AudioTrack> (name);
        track->setFormat (format);
        EXPECT_TRUE (edit->getTrackLifecycleService().addExistingTrack (track, parent->getId())) << name;

        if (value != 0.0f)
            addClip (*track, constantFile (name, getChannelCount (format), [value] (int) { return value; }));
        return track;
    }

    static void addClip (AudioTrack& track, const std::shared_ptr<AudioFile>& file, int64_t start = 0)
    {
        auto clips = track.getClips();
        clips.push_back (AudioClip::create (file, 0, start, start + file->getLengthInSamples()));
        track.replaceClips (std::move (clips));
    }

    void build()
    {
        instance = std::make_unique<GraphInstance> (edit, edit->getTransport());
        instance->build();
    }

    GraphManager& manager() { return *instance->getGraphManager(); }

    /** The block at start as the render worker makes it for the device: inside a playback
        scope (track sources read at start, strips follow their automation whether or not
        the transport plays), automation first, then the graph. */
    juce::AudioBuffer<float> renderPlayedBlock (int64_t start = 0, int numSamples = 512)
    {
        const PlaybackRenderScope playback (start);
        return renderOutsidePlayback (start, numSamples);
    }

    /** One block outside the device's playback path, as a tool would ask for it: automation
        is prepared for start, but track sources read at the transport's position, and strips
        use their raw values unless the transport plays. */
    juce::AudioBuffer<float> renderOutsidePlayback (int64_t start = 0, int numSamples = 512)
    {
        juce::AudioBuffer<float> buffer (manager().getOutputChannelCount(), numSamples);
        buffer.clear();
        juce::MidiBuffer midi;
        instance->prepareAutomationForBlock (start, numSamples);
        instance->processBlock (buffer, midi);
        return buffer;
    }

    /** The processor of a runtime plug-in, or null. */
    juce::AudioPluginInstance* processorOf (const juce::String& instanceId)
    {
        auto* runtime = manager().getPluginRuntimeInstanceStore()->get (instanceId);
        return runtime != nullptr ? runtime->processor.get() : nullptr;
    }

    test::TemporaryFolder folder;
    std::shared_ptr<Edit> edit = std::make_shared<Edit>();
    std::unique_ptr<GraphInstance> instance;
};

/** Every sample of the channel equals the value within the tolerance. */
inline ::testing::AssertionResult channelIs (const juce::AudioBuffer<float>& buffer, int channel, float value,
                                             float tolerance = 1.0e-6f)
{
    if (channel >= buffer.getNumChannels())
        return ::testing::AssertionFailure() << "no channel " << channel;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto sample = buffer.getSample (channel, i);
        if (std::abs (sample - value) > tolerance)
            return ::testing::AssertionFailure()
                   << "channel " << channel << " sample " << i << " is " << sample << ", expected " << value;
    }
    return ::testing::AssertionSuccess();
}
} // namespace graphtest
