#include "GeneratedProjectFolder.h"

#include <benchmark/benchmark.h>

#include <map>

#include <sys/resource.h>

// Open of projects with many tracks: 1,000, 10,000 and 100,000 tracks (7 group folders and
// 21 folders holding audio tracks, one one-second clip on each audio track), saved once
// and then opened. The open must grow linearly with the track count.
//
// Counters: the open's phases (CPU and wall milliseconds of read, parse, build, resolve) and
// the process's peak resident memory. The peak is the process's, so it is the figure of one
// size only when that size runs alone: --benchmark_filter='BM_ProjectOpenTracks/100000'.

namespace
{
/** The shape of a project of that many tracks, each with one clip and no lanes. */
generatedproject::Shape tracksShape (int tracks)
{
    generatedproject::Shape shape;
    shape.tracks = tracks;
    shape.clips = tracks;
    shape.lanes = 0;
    shape.files = 4;
    return shape;
}

void BM_ProjectOpenTracks (benchmark::State& state)
{
    // Made and removed within the run, not kept in a static: a service destroyed after the
    // framework's own statics at exit would touch what they freed.
    GeneratedProjectFolder project (tracksShape ((int) state.range (0)), "ProjectOpenTracks");
    if (project.error.isNotEmpty())
    {
        state.SkipWithError (project.error.toRawUTF8());
        return;
    }
    project.edit.reset(); // only the opened edit is held while the opens are measured
    std::shared_ptr<Edit> edit;
    std::map<std::string, double> sums;
    for (auto _ : state)
    {
        // The previous edit is released outside the measured time.
        state.PauseTiming();
        edit.reset();
        state.ResumeTiming();

        edit = project.service.loadEdit (project.root);
        if (edit == nullptr || (int) edit->getTracks().size() != project.shape.tracks)
            state.SkipWithError ("open failed");
        const auto& times = project.service.getLastPhaseTimes();
        for (const auto& [name, phase] : {std::pair {"read", times.read}, std::pair {"parse", times.parse},
                                          std::pair {"build", times.build}, std::pair {"resolve", times.resolve}})
        {
            sums[std::string (name) + "_cpu_ms"] += phase.cpuMs;
            sums[std::string (name) + "_wall_ms"] += phase.wallMs;
        }
    }
    for (const auto& [name, sum] : sums)
        state.counters[name] = sum / (double) std::max<benchmark::IterationCount> (1, state.iterations());
    state.counters["tracks"] = (double) project.shape.tracks;
    rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = (double) usage.ru_maxrss / 1024.0;
}
BENCHMARK (BM_ProjectOpenTracks)
    ->Arg (1000)
    ->Arg (10000)
    ->Arg (100000)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (2)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
} // namespace
