#include "Audio/ClipPreviewPlayer.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"

#include "../Tests/Audio/ReportingDevice.h"
#include "AllocationCounting.h"
#include "BenchmarkFiles.h"

#include <benchmark/benchmark.h>

#include <optional>

// The file manager's preview player: one device callback of 512 samples.
// - BM_ClipPreviewPlayerCallback: a stereo 48 kHz 24-bit file read sample for sample (goal:
//   at most 10 % of the 512-sample period, 1.067 ms, so at most 107 µs).
// - BM_ClipPreviewPlayerDownsampling/<file Hz>/<device Hz>/<channels>: a file above the
//   device's rate, band-limited and resampled to it (goal: at most 10 % of the period, which
//   is 10.7 ms at 48 kHz and 11.6 ms at 44.1 kHz).
// Neither allocates. Counters: period_share_percent, allocs_per_callback.

/** Drives the player's device callback without a device. */
class ClipPreviewPlayerTestAccess
{
public:
    static void process (ClipPreviewPlayer& player, juce::AudioBuffer<float>& out)
    {
        static_cast<juce::AudioIODeviceCallback&> (player).audioDeviceIOCallbackWithContext (
            nullptr, 0, out.getArrayOfWritePointers(), out.getNumChannels(), out.getNumSamples(), {});
    }

    static void deviceAboutToStart (ClipPreviewPlayer& player, juce::AudioIODevice& device)
    {
        static_cast<juce::AudioIODeviceCallback&> (player).audioDeviceAboutToStart (&device);
    }
};

namespace
{
constexpr int blockSize = 512;

/** Plays the file's whole length over and over, timing each callback alone. */
void timeCallbacks (benchmark::State& state, const juce::File& file, int numChannels, double deviceRate)
{
    const auto audio = AudioFile::get (file);
    const auto clip = AudioClip::create (audio, 0, 0, audio->getLengthInSamples());
    ClipPreviewPlayer player;
    std::optional<audiotest::ReportingDevice> device;
    if (deviceRate > 0.0)
    {
        device.emplace (deviceRate, blockSize);
        ClipPreviewPlayerTestAccess::deviceAboutToStart (player, *device);
    }
    player.setClip (clip.get());
    player.playRange (0, clip->getClipLength());
    juce::AudioBuffer<float> out (numChannels, blockSize);

    int64_t callbacks = 0, allocations = 0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        if (! player.isPlaying())
            player.playRange (0, clip->getClipLength());
        const auto before = benchsupport::allocationCount.load();
        benchsupport::countAllocations = true;
        const auto start = juce::Time::getHighResolutionTicks();
        ClipPreviewPlayerTestAccess::process (player, out);
        seconds += juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
        benchsupport::countAllocations = false;
        allocations += benchsupport::allocationCount.load() - before;
        ++callbacks;
        benchmark::DoNotOptimize (out.getReadPointer (0)[0]);
    }
    const auto rate = deviceRate > 0.0 ? deviceRate : audio->getFileSampleRate();
    state.counters["period_share_percent"] = 100.0 * seconds / (double) callbacks / (blockSize / rate);
    state.counters["allocs_per_callback"] = (double) allocations / (double) callbacks;
}

void BM_ClipPreviewPlayerCallback (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    const auto folder = benchsupport::makeTemporaryFolder ("brindlemoor-preview-bench");
    const auto file = folder.getChildFile ("preview.wav");
    if (benchsupport::writeWav24 (file, 2, sampleRate, (int64_t) sampleRate * 600, benchsupport::noise (3, 0.5f)))
        timeCallbacks (state, file, 2, 0.0);
    else
        state.SkipWithError ("could not write the file");
    folder.deleteRecursively();
}
BENCHMARK (BM_ClipPreviewPlayerCallback)->Unit (benchmark::kMicrosecond);

void BM_ClipPreviewPlayerDownsampling (benchmark::State& state)
{
    const auto fileRate = (double) state.range (0);
    const auto deviceRate = (double) state.range (1);
    const auto channels = (int) state.range (2);
    const auto folder = benchsupport::makeTemporaryFolder ("brindlemoor-preview-bench");
    const auto file = folder.getChildFile ("preview.wav");
    // Ten seconds: a restart of the range every 900 or so callbacks is part of the figure.
    if (benchsupport::writeWav24 (file, channels, fileRate, (int64_t) fileRate * 10, benchsupport::noise (5, 0.5f)))
        timeCallbacks (state, file, channels, deviceRate);
    else
        state.SkipWithError ("could not write the file");
    folder.deleteRecursively();
}
BENCHMARK (BM_ClipPreviewPlayerDownsampling)
    ->ArgNames ({"file", "device", "channels"})
    ->Args ({96000, 48000, 2})
    ->Args ({96000, 48000, 6})
    ->Args ({192000, 44100, 2})
    ->Args ({192000, 44100, 6})
    ->Unit (benchmark::kMicrosecond);
} // namespace
