#include "Audio/GraphInstance.h"
#include "Audio/GraphManager.h"
#include "Audio/PluginRuntimeInstanceStore.h"
#include "Audio/PluginSearchLocations.h"
#include "Model/AudioTrack.h"
#include "Model/CreateTrackRequest.h"
#include "Model/Edit.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackLifecycleService.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// What copying the inserts' settings into the edit costs, at the scale of a post session:
// <inserts> stereo tracks each with one ZamCompX2, in a live graph. A save asks every
// plug-in for its state (BM_InsertStatesForASave); the check for unsaved changes before a
// quit asks only those that reported a change, here one (BM_InsertStatesForAnUnsavedCheck).
// Counter: plug-ins asked per iteration.

namespace
{
const juce::File compressor ("/usr/lib/vst3/ZamCompX2.vst3");

struct InsertedSession
{
    explicit InsertedSession (int inserts)
    {
        auto folder = edit->getTrackLifecycleService().ensureGroupFolderExists ("DIR");
        const auto path = compressor.getFullPathName();
        const PluginCatalogEntry entry {"VST3:" + path, "ZamCompX2", "Damien Zammit", path};
        for (int i = 0; i < inserts; ++i)
        {
            CreateTrackRequest request;
            request.type = TrackType::Audio;
            request.name = "Track " + juce::String (i);
            request.parentFolderId = folder->getId();
            auto track = edit->getTrackLifecycleService().createTrack (request);
            track->setFormat (ChannelsFormat::Stereo);
            track->getPlugins().append (entry, ChannelsFormat::Stereo);
        }
        graph = std::make_unique<GraphInstance> (edit, edit->getTransport());
        graph->build();
    }

    PluginRuntimeInstanceStore& store() { return *graph->getGraphManager()->getPluginRuntimeInstanceStore(); }

    std::shared_ptr<Edit> edit = std::make_shared<Edit>();
    std::unique_ptr<GraphInstance> graph;
};

void BM_InsertStatesForASave (benchmark::State& state)
{
    if (! compressor.exists())
    {
        state.SkipWithError ("zam-plugins is not installed");
        return;
    }
    InsertedSession session ((int) state.range (0));
    int asked = 0;
    for (auto _ : state)
        asked = session.store().storeStatesInto (*session.edit, false);
    state.counters["asked"] = asked;
}
BENCHMARK (BM_InsertStatesForASave)->Arg (100)->Arg (2000)->Unit (benchmark::kMillisecond);

void BM_InsertStatesForAnUnsavedCheck (benchmark::State& state)
{
    if (! compressor.exists())
    {
        state.SkipWithError ("zam-plugins is not installed");
        return;
    }
    InsertedSession session ((int) state.range (0));
    session.store().storeStatesInto (*session.edit, false);
    auto* moved = session.store().collectForStateCapture (false).front()->processor.get();
    int asked = 0;
    float value = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        value = value > 0.5f ? 0.25f : 0.75f;
        moved->getParameters()[3]->setValueNotifyingHost (value); // as its editor moves it
        state.ResumeTiming();
        asked = session.store().storeStatesInto (*session.edit, true);
    }
    state.counters["asked"] = asked;
}
BENCHMARK (BM_InsertStatesForAnUnsavedCheck)->Arg (100)->Arg (2000)->Unit (benchmark::kMillisecond);
} // namespace
