#include "GeneratedProjectFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>

#include <sys/resource.h>

// Save and open of a generated project at the scale of a post session: 500 tracks in
// folders, 50,000 clips with fades, clip gain points and crossfades, 100 automation lanes
// and 200 generated WAV files with their peak files. Run it on one core (taskset -c 0);
// the goal is under one second of CPU for each of save and open.
//
// Counters, per iteration: CPU and wall milliseconds of each phase (save: values, text,
// staging, commit; open: read, parse, build, resolve), the bytes of each bucket and the
// process's peak resident memory. The open without peak files deletes them first, so the
// open builds them again.

namespace
{
GeneratedProjectFolder& generated()
{
    static GeneratedProjectFolder instance (generatedproject::Shape {}, "ProjectSaveOpen");
    return instance;
}

/** Sums a phase over the iterations; reported as the mean by setPhaseCounters. */
void addPhase (std::map<std::string, double>& sums, const char* name, const PersistenceService::PhaseTimes::Phase& phase)
{
    sums[std::string (name) + "_cpu_ms"] += phase.cpuMs;
    sums[std::string (name) + "_wall_ms"] += phase.wallMs;
}

void setPhaseCounters (benchmark::State& state, const std::map<std::string, double>& sums)
{
    for (const auto& [name, sum] : sums)
        state.counters[name] = sum / (double) std::max<benchmark::IterationCount> (1, state.iterations());
}

void addBucketsAndMemory (benchmark::State& state, const PersistenceService::PhaseTimes& times)
{
    const char* names[] = {"session_core_bytes", "automation_bytes", "audio_bytes", "video_bytes"};
    for (size_t i = 0; i < times.bucketBytes.size(); ++i)
        state.counters[names[i]] = (double) times.bucketBytes[i];
    rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = (double) usage.ru_maxrss / 1024.0;
}

void BM_ProjectSave (benchmark::State& state)
{
    auto& project = generated();
    if (project.error.isNotEmpty())
    {
        state.SkipWithError (project.error.toRawUTF8());
        return;
    }
    std::map<std::string, double> sums;
    for (auto _ : state)
    {
        if (! project.service.saveEdit (*project.edit, project.root))
            state.SkipWithError ("save failed");
        const auto& times = project.service.getLastPhaseTimes();
        addPhase (sums, "values", times.values);
        addPhase (sums, "text", times.text);
        addPhase (sums, "staging", times.staging);
        addPhase (sums, "commit", times.commit);
    }
    setPhaseCounters (state, sums);
    addBucketsAndMemory (state, project.service.getLastPhaseTimes());
}
BENCHMARK (BM_ProjectSave)->Unit (benchmark::kMillisecond)->Iterations (5)->MeasureProcessCPUTime()->UseRealTime();

void runOpen (benchmark::State& state, bool withPeakFiles)
{
    auto& project = generated();
    if (project.error.isNotEmpty())
    {
        state.SkipWithError (project.error.toRawUTF8());
        return;
    }
    std::shared_ptr<Edit> edit;
    std::map<std::string, double> sums;
    for (auto _ : state)
    {
        // The previous edit is released, and the peak files deleted, outside the measured time.
        state.PauseTiming();
        edit.reset();
        if (! withPeakFiles)
            project.root.getChildFile ("cache/peak").deleteRecursively();
        state.ResumeTiming();

        edit = project.service.loadEdit (project.root);
        if (edit == nullptr)
            state.SkipWithError ("open failed");
        const auto& times = project.service.getLastPhaseTimes();
        addPhase (sums, "read", times.read);
        addPhase (sums, "parse", times.parse);
        addPhase (sums, "build", times.build);
        addPhase (sums, "resolve", times.resolve);
    }
    setPhaseCounters (state, sums);
    addBucketsAndMemory (state, project.service.getLastPhaseTimes());
}

void BM_ProjectOpen (benchmark::State& state)
{
    runOpen (state, true);
}
BENCHMARK (BM_ProjectOpen)->Unit (benchmark::kMillisecond)->Iterations (5)->MeasureProcessCPUTime()->UseRealTime();

void BM_ProjectOpenWithoutPeakFiles (benchmark::State& state)
{
    runOpen (state, false);
}
BENCHMARK (BM_ProjectOpenWithoutPeakFiles)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
} // namespace
