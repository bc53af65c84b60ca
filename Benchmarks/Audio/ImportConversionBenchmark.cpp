#include "Audio/RateConvertedCopy.h"
#include "Audio/SampleRateConversionJob.h"

#include "BenchmarkFiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

// The import of a file at another rate than the project's: one hour of stereo 24-bit audio at
// 44.1 kHz read, converted to 48 kHz and written as the project's copy, as the import's
// conversion job does it (goal: at most 20 s on one core, and at most 64 MB more resident
// memory than before it: the file is streamed, never held whole).
//
//   taskset -c 0 build/release/Benchmarks/AudioBenchmarks --benchmark_filter=ImportConversion
//
// The source (about 950 MB) is generated once into BRINDLEMOOR_BENCH_DIR when that is set,
// else into a temporary folder; the copy (about 1 GB) is deleted after each run.
// Counters: seconds (wall time of the conversion), x_real_time (audio seconds per second),
// rss_growth_mb (the process's peak resident memory during the conversion, less what it held
// before: the peak is reset first), copy_mb (the copy's size).

namespace
{
constexpr double sourceRate = 44100.0;
constexpr double projectRate = 48000.0;
constexpr int64_t oneHour = (int64_t) sourceRate * 3600;

/** A "VmRSS" or "VmHWM" line of /proc/self/status, in kB; -1 when it cannot be read. */
long long statusKilobytes (const std::string& key)
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind (key + ":", 0) == 0)
            return std::stoll (line.substr (key.size() + 1));
    return -1;
}

/** Makes the peak resident size start again from the current one (Linux 4.0 on). */
bool resetPeakResident()
{
    std::ofstream clearRefs ("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.flush();
    return clearRefs.good();
}

class OneHourSource
{
public:
    static OneHourSource& get()
    {
        static OneHourSource instance;
        return instance;
    }

    ~OneHourSource()
    {
        if (ownsFolder)
            folder.deleteRecursively();
    }

    juce::String error;
    juce::File folder;
    juce::File source;

private:
    OneHourSource()
    {
        folder = benchsupport::mediaFolder ("brindlemoor-import-conversion-bench", ownsFolder);
        source = folder.getChildFile ("noise-1h-stereo-24bit-44k1.wav");
        if (! source.existsAsFile() &&
            ! benchsupport::writeWav24 (source, 2, sourceRate, oneHour, benchsupport::noise (17, 0.5f)))
            error = "could not write the one-hour source";
    }

    bool ownsFolder = false;
};
} // namespace

static void BM_ImportConversionOneHourStereo (benchmark::State& state)
{
    auto& media = OneHourSource::get();
    if (media.error.isNotEmpty())
    {
        state.SkipWithError (media.error.toRawUTF8());
        return;
    }
    const auto mediaFolder = media.folder.getChildFile ("Project/exports/Media/Audio Files");

    double seconds = 0.0;
    long long growthKb = 0;
    int64_t copyBytes = 0;
    for (auto _ : state)
    {
        const auto copy = rateConvertedCopy::getCopyFile (media.source, mediaFolder, projectRate);
        copy.deleteFile();
        const auto residentBefore = statusKilobytes ("VmRSS");
        if (! resetPeakResident() || residentBefore < 0)
        {
            state.SkipWithError ("the peak resident size cannot be reset here");
            return;
        }

        const auto start = std::chrono::steady_clock::now();
        const auto outcome = SampleRateConversionJob::convert (media.source, copy, projectRate);
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        growthKb = std::max (growthKb, statusKilobytes ("VmHWM") - residentBefore);

        if (outcome.kind != SampleRateConversionJob::Outcome::Kind::written)
        {
            state.SkipWithError (outcome.message.toRawUTF8());
            return;
        }
        copyBytes = copy.getSize();
        copy.deleteFile();
    }

    const auto runs = (double) state.iterations();
    state.counters["seconds"] = seconds / runs;
    state.counters["x_real_time"] = seconds > 0.0 ? 3600.0 * runs / seconds : 0.0;
    state.counters["rss_growth_mb"] = (double) growthKb / 1024.0;
    state.counters["copy_mb"] = (double) copyBytes / (1024.0 * 1024.0);
}
BENCHMARK (BM_ImportConversionOneHourStereo)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
