#include "Audio/OfflineRenderJob.h"
#include "Audio/WavAudioWriter.h"
#include "GeneratedSession.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"

#include "BenchmarkFiles.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <memory>
#include <vector>

// Offline flatten of a session through the job path: 64 stereo audio tracks without
// plug-ins, each holding four clips of one generated 24-bit stereo WAV over 10 s with fades
// at both ends, every track flattened by an OfflineRenderJob (TrackChainRenderer + 24-bit
// WavAudioWriter through its ".tmp" sibling) into a file of its own. The source's pages are
// read before timing (warm cache); the written files are deleted outside the timing.
//
// Counters (wall clock: the jobs run on threads of their own; the jobs' log lines are dropped):
//   x_real_time  session seconds flattened (all 64 tracks) per wall-clock second: the
//                multiple of real time of flattening the whole session
//   track_x_real_time  track seconds (64 per session second) per wall-clock second

namespace
{
constexpr int sampleRate = 48000;
constexpr int channels = 2;
constexpr int trackCount = 64;
constexpr int clipsPerTrack = 4;
constexpr int64_t sessionLength = (int64_t) sampleRate * 10;
constexpr int64_t fileLength = sessionLength + sampleRate * 2;

class FlattenMedia
{
public:
    static FlattenMedia& get()
    {
        static FlattenMedia instance;
        return instance;
    }

    ~FlattenMedia()
    {
        tracks.clear();
        audioFile.reset();
        folder.deleteRecursively();
    }

    bool isReady() const { return audioFile != nullptr && (int) tracks.size() == trackCount; }
    const std::vector<std::shared_ptr<AudioTrack>>& getTracks() const { return tracks; }
    juce::File getOutputFolder() const { return folder.getChildFile ("renders"); }

private:
    FlattenMedia()
    {
        folder = benchsupport::makeTemporaryFolder ("brindlemoor-flatten-bench");
        getOutputFolder().createDirectory();
        const auto wav = folder.getChildFile ("stereo-48k-24bit.wav");
        if (! benchsupport::writeWav24 (wav, channels, sampleRate, fileLength, benchsupport::noise (5, 0.25f)))
            return;

        audioFile = AudioFile::get (wav);
        if (audioFile == nullptr)
            return;

        // Warm pages: touch the whole mapped file once.
        benchmark::DoNotOptimize (audioFile->read (0, fileLength).getMagnitude (0, (int) fileLength));

        const auto clipLength = sessionLength / clipsPerTrack;
        for (int t = 0; t < trackCount; ++t)
        {
            auto track = std::make_shared<AudioTrack> ("Track " + juce::String (t + 1));
            std::vector<std::shared_ptr<AudioClip>> clips;
            for (int i = 0; i < clipsPerTrack; ++i)
            {
                // Each track reads the file at its own offsets.
                const auto fileStart = (t * 997 + i * clipLength) % (fileLength - clipLength);
                auto clip = AudioClip::create (audioFile, fileStart, i * clipLength, (i + 1) * clipLength);
                clip->setFadeInLength (480, FadeCurveType::Linear, 1.0f);
                clip->setFadeOutLength (480, FadeCurveType::Linear, 1.0f);
                clips.push_back (clip);
            }
            track->replaceClips (clips);
            tracks.push_back (track);
        }
    }

    juce::File folder;
    std::shared_ptr<AudioFile> audioFile;
    std::vector<std::shared_ptr<AudioTrack>> tracks;
};

std::unique_ptr<OfflineRenderJob> makeJob (const std::shared_ptr<AudioTrack>& track, int index)
{
    const auto output = FlattenMedia::get().getOutputFolder().getChildFile ("flat-" + juce::String (index) + ".wav");
    return std::make_unique<OfflineRenderJob> (std::make_unique<WavAudioWriter> (24), track, 0, sessionLength, true,
                                               std::vector<juce::AudioProcessor*> {}, (double) sampleRate, channels,
                                               output, nullptr);
}

using Clock = std::chrono::steady_clock;

/** The multiples of real time over the iterations' flattening time (renders' deletion
    excluded). */
void setCounters (benchmark::State& state, double flattenSeconds)
{
    const auto sessionSeconds = (double) state.iterations() * (double) sessionLength / sampleRate;
    if (flattenSeconds <= 0.0)
        return;
    state.counters["x_real_time"] = sessionSeconds / flattenSeconds;
    state.counters["track_x_real_time"] = sessionSeconds * trackCount / flattenSeconds;
}

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

void deleteRenders (benchmark::State& state)
{
    state.PauseTiming();
    FlattenMedia::get().getOutputFolder().deleteRecursively();
    FlattenMedia::get().getOutputFolder().createDirectory();
    state.ResumeTiming();
}

/** One job at a time, as the offline processor runs them. */
void BM_FlattenSessionOneJobAtATime (benchmark::State& state)
{
    const bench::DiscardingLogger logger;
    auto& media = FlattenMedia::get();
    if (! media.isReady())
        return state.SkipWithError ("could not prepare the benchmark session");

    double flattenSeconds = 0.0;
    for (auto _ : state)
    {
        const auto started = Clock::now();
        int index = 0;
        for (const auto& track : media.getTracks())
        {
            auto job = makeJob (track, index++);
            job->startThread();
            job->waitForThreadToExit (-1);
        }
        flattenSeconds += secondsSince (started);
        deleteRenders (state);
    }
    setCounters (state, flattenSeconds);
}
BENCHMARK (BM_FlattenSessionOneJobAtATime)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (3.0);

/** All 64 jobs at once. */
void BM_FlattenSessionAllJobsAtOnce (benchmark::State& state)
{
    const bench::DiscardingLogger logger;
    auto& media = FlattenMedia::get();
    if (! media.isReady())
        return state.SkipWithError ("could not prepare the benchmark session");

    double flattenSeconds = 0.0;
    for (auto _ : state)
    {
        const auto started = Clock::now();
        std::vector<std::unique_ptr<OfflineRenderJob>> jobs;
        int index = 0;
        for (const auto& track : media.getTracks())
            jobs.push_back (makeJob (track, index++));
        for (auto& job : jobs)
            job->startThread();
        for (auto& job : jobs)
            job->waitForThreadToExit (-1);
        jobs.clear();
        flattenSeconds += secondsSince (started);
        deleteRenders (state);
    }
    setCounters (state, flattenSeconds);
}
BENCHMARK (BM_FlattenSessionAllJobsAtOnce)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (3.0);
} // namespace
