#include "Audio/GraphInstance.h"
#include "Audio/GraphManager.h"
#include "Audio/PluginRuntimeInstanceStore.h"
#include "Audio/Transport.h"
#include "GeneratedSession.h"
#include "Model/AudioTrack.h"
#include "Model/AuxBusTrack.h"
#include "Model/AuxBuses.h"
#include "Model/Edit.h"
#include "Model/TrackPluginInstance.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// BM_RenderHash/<tracks>: a fingerprint of what the live graph plays, for checking that a
// change to the render path leaves every sample as it was. The generated session (see
// GeneratedSession.h: clips, fades, crossfades, volume ramps, two sends per track to two aux
// buses) gets inserts: the in-tree test plug-in (gain 0.75) on every third track and on the
// "FX A" bus, ZamComp on every fifth track. 30 s from 0 are rendered block by block as the
// render worker does, and the label holds a 64-bit FNV-1a hash of every sample's bits, all
// channels, block after block, and the number of samples hashed. One iteration; the time
// is not the point. A plug-in that is missing is named in the label, since it changes the
// hash.

namespace
{
constexpr int hashBlockSize = 512;
constexpr int64_t hashedLength = (int64_t) bench::GeneratedSession::sampleRate * 30;

juce::String gainInsertId (int trackIndex)
{
    return "a" + juce::String (trackIndex);
}

/** Adds the inserts; returns what is missing (empty when every plug-in is there). */
std::string addHashInserts (const bench::GeneratedSession& session)
{
    const auto testPlugin = bench::GeneratedSession::findTestPlugin();
    const juce::File zamComp ("/usr/lib/vst3/ZamComp.vst3");
    std::string missing;
    if (! testPlugin.exists())
        missing += " no-test-plugin";
    if (! zamComp.exists())
        missing += " no-ZamComp";

    // Insert ids are hex: "a<n>" the test plug-in on track n, "c<n>" ZamComp, "b0" the bus's.
    int index = 0;
    for (const auto& track : session.getTracks())
    {
        if (index % 3 == 0 && testPlugin.exists() &&
            ! track->getPlugins().appendRestored (
                bench::GeneratedSession::makeInsert (gainInsertId (index), testPlugin, ChannelsFormat::Mono)))
            missing += " refused-a" + std::to_string (index);
        if (index % 5 == 0 && zamComp.exists() &&
            ! track->getPlugins().appendRestored (
                bench::GeneratedSession::makeInsert ("c" + juce::String (index), zamComp, ChannelsFormat::Mono)))
            missing += " refused-c" + std::to_string (index);
        ++index;
    }

    auto& auxBuses = session.getEdit()->getAuxBuses();
    if (! auxBuses.getFamilies().empty() && testPlugin.exists())
        for (const auto& bus : auxBuses.getConcreteTracksForFamily (auxBuses.getFamilies().front().id))
            if (! bus->getPlugins().appendRestored (
                    bench::GeneratedSession::makeInsert ("b0", testPlugin, bus->getFormat())))
                missing += " refused-b0";

    return missing;
}

/** Sets gain 0.75 on every test plug-in insert; returns how many it found. */
int setTestPluginGains (GraphManager& manager, int trackCount)
{
    auto* store = manager.getPluginRuntimeInstanceStore();
    if (store == nullptr)
        return 0;

    juce::StringArray ids ("b0");
    for (int index = 0; index < trackCount; index += 3)
        ids.add (gainInsertId (index));

    int set = 0;
    for (const auto& id : ids)
        if (auto* instance = store->get (id); instance != nullptr && instance->processor != nullptr)
            if (! instance->processor->getParameters().isEmpty())
            {
                instance->processor->getParameters()[0]->setValue (0.75f / 4.0f); // gain 0.75 of 0..4
                ++set;
            }
    return set;
}

struct Fnv1a
{
    uint64_t value = 1469598103934665603ull;

    void add (float sample) noexcept
    {
        auto bits = std::bit_cast<uint32_t> (sample);
        for (int i = 0; i < 4; ++i)
        {
            value ^= (bits & 0xffu);
            value *= 1099511628211ull;
            bits >>= 8;
        }
    }
};

void BM_RenderHash (benchmark::State& state)
{
    const bench::DiscardingLogger logger;
    const auto trackCount = (int) state.range (0);

    bench::GeneratedSession session (trackCount);
    if (session.getError().isNotEmpty())
        return state.SkipWithError (session.getError().toRawUTF8());
    const auto missing = addHashInserts (session);

    auto instance = session.buildGraph();
    auto* manager = instance->getGraphManager();
    const auto gainInserts = setTestPluginGains (*manager, trackCount);

    auto& transport = *session.getEdit()->getTransport();
    transport.playing = true;
    juce::AudioBuffer<float> buffer (manager->getOutputChannelCount(), hashBlockSize);
    juce::MidiBuffer midi;

    Fnv1a hash;
    int64_t hashed = 0;
    for (auto _ : state)
    {
        hash = {};
        hashed = 0;
        for (int64_t start = 0; start < hashedLength; start += hashBlockSize)
        {
            transport.position.store (start);
            buffer.clear();
            instance->prepareAutomationForBlock (start, hashBlockSize);
            instance->processBlock (buffer, midi);
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < hashBlockSize; ++i)
                    hash.add (buffer.getSample (channel, i));
            hashed += (int64_t) hashBlockSize * buffer.getNumChannels();
        }
    }

    char text[64];
    std::snprintf (text, sizeof (text), "%016llx", (unsigned long long) hash.value);
    state.SetLabel ("hash=" + std::string (text) + " samples=" + std::to_string (hashed) +
                    " gainInserts=" + std::to_string (gainInserts) + missing);
    instance->shutdown();
}

BENCHMARK (BM_RenderHash)->Arg (8)->Arg (32)->Arg (128)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
