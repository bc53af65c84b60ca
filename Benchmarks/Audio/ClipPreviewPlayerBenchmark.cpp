#include "Audio/ClipPreviewPlayer.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"

#include "AllocationCounting.h"
#include "BenchmarkFiles.h"

#include <benchmark/benchmark.h>

// The file manager's preview player: one device callback of 512 stereo samples playing a
// stereo 48 kHz 24-bit file (goal: at most 10 % of the 512-sample period, 1.067 ms, so at
// most 107 µs; no allocation). Counters: period_share_percent, allocs_per_callback.

/** Drives the player's device callback without a device. */
class ClipPreviewPlayerTestAccess
{
public:
    static void process (ClipPreviewPlayer& player, juce::AudioBuffer<float>& out)
    {
        static_cast<juce::AudioIODeviceCallback&> (player).audioDeviceIOCallbackWithContext (
            nullptr, 0, out.getArrayOfWritePointers(), out.getNumChannels(), out.getNumSamples(), {});
    }
};

namespace
{
void BM_ClipPreviewPlayerCallback (benchmark::State& state)
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;
    const auto folder = benchsupport::makeTemporaryFolder ("brindlemoor-preview-bench");
    const auto file = folder.getChildFile ("preview.wav");
    const auto length = (int64_t) sampleRate * 600;
    if (! benchsupport::writeWav24 (file, 2, sampleRate, length, benchsupport::noise (3, 0.5f)))
    {
        state.SkipWithError ("could not write the file");
        return;
    }
    {
        const auto audio = AudioFile::get (file);
        const auto clip = AudioClip::create (audio, 0, 0, audio->getLengthInSamples());
        ClipPreviewPlayer player;
        player.setClip (clip.get());
        player.playRange (0, clip->getClipLength());
        juce::AudioBuffer<float> out (2, blockSize);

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
        const auto period = blockSize / sampleRate;
        state.counters["period_share_percent"] = 100.0 * seconds / (double) callbacks / period;
        state.counters["allocs_per_callback"] = (double) allocations / (double) callbacks;
    }
    folder.deleteRecursively();
}
BENCHMARK (BM_ClipPreviewPlayerCallback)->Unit (benchmark::kMicrosecond);
} // namespace
