#include "Audio/PluginCatalog.h"
#include "Audio/PluginSearchLocations.h"

#include <benchmark/benchmark.h>

#include <chrono>

// What a catalogue scan of the installed plug-ins costs: the VST3 search locations (on this
// machine /usr/lib/vst3, Debian's zam-plugins) plus the folder of the in-tree test plug-in.
// The first scan of a process loads every plug-in library it lists; later scans find them
// loaded. The pickers share one scan per process (PluginCatalog::getShared) when the first
// one costs 50 ms or more; this is the figure that decides.
//
//   build/release/Benchmarks/AudioBenchmarks --benchmark_filter=PluginCatalogScan
//
// Counters: first_scan_ms (the process's first scan, cold libraries), entries, and for the
// repeated form the mean wall time of a warm scan; scans_per_process is what the shared
// catalogue leaves after every owner asked for it.

namespace
{
void addTestPluginFolder()
{
#ifdef BRINDLEMOOR_TEST_PLUGIN_PATH
    PluginSearchLocations::addSearchLocation (juce::File (BRINDLEMOOR_TEST_PLUGIN_PATH).getParentDirectory());
#endif
}

void BM_PluginCatalogScanFirstInProcess (benchmark::State& state)
{
    addTestPluginFolder();
    double firstMs = 0.0;
    size_t entries = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto& shared = PluginCatalog::getShared();
        firstMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        entries = shared.getEntries().size();
        // Every further owner: no scan.
        for (int owner = 0; owner < 3; ++owner)
            benchmark::DoNotOptimize (PluginCatalog::getShared().getEntries().size());
    }
    state.counters["first_scan_ms"] = firstMs;
    state.counters["entries"] = (double) entries;
    state.counters["scans_per_process"] = PluginCatalog::getScanCount();
}
// One iteration: only the first call of a process scans.
BENCHMARK (BM_PluginCatalogScanFirstInProcess)->Iterations (1)->Unit (benchmark::kMillisecond);

void BM_PluginCatalogScanRepeated (benchmark::State& state)
{
    addTestPluginFolder();
    PluginCatalog catalog (PluginFileFormat::VST3);
    for (auto _ : state)
    {
        catalog.scan();
        benchmark::DoNotOptimize (catalog.getEntries().size());
    }
    state.counters["entries"] = (double) catalog.getEntries().size();
}
BENCHMARK (BM_PluginCatalogScanRepeated)->Unit (benchmark::kMillisecond);
} // namespace
