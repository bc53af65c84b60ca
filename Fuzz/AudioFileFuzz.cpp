// AudioFile::get and read over any bytes at an audio file's path: WAV, AIFF and FLAC seeds
// and whatever the mutations make of them. The file's peaks are built too, so the peak
// builder reads the same audio.

#include "FuzzSupport.h"

#include "Model/AudioFile.h"
#include "Model/PeakCacheManager.h"
#include "Model/PeakFile.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace
{
void installPeakFolder()
{
    const auto peaks = fuzz::scratchFolder().getChildFile ("peaks");
    peaks.createDirectory();
    PeakCacheManager::get().setResolvePeakStorageTargetFn (
        [peaks] (const juce::File&, const std::optional<juce::String>&)
        { return std::optional<PeakCacheManager::PeakStorageTarget> ({peaks.getChildFile ("audio.peak"), "fuzz"}); });
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    spdlog::set_level (spdlog::level::off); // unreadable files are logged; not needed here
    installPeakFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = fuzz::scratchFolder().getChildFile ("audio.wav");
    if (! fuzz::writeInput (file, data, size))
        return 0;

    const auto audio = AudioFile::get (file);
    if (audio == nullptr)
        return 0;

    const auto length = audio->getLengthInSamples();
    const auto count = (int64_t) std::min<int64_t> (length + 8, 4096);

    // Reads across the start, the end and the middle of the file, both read paths.
    const auto whole = audio->read (-4, count);
    juce::AudioBuffer<float> buffer;
    audio->readInto (buffer, length / 2, std::min<int64_t> (count, 512));
    audio->readInto (buffer, std::max<int64_t> (0, length - 3), 16);

    if (const auto peaks = audio->getPeakFile())
    {
        std::vector<PeakFile::PeakBlock> blocks;
        for (const auto& level : peaks->getLevels())
            peaks->readBlocksForRange (level.samplesPerBlock, 0, (uint64_t) length, blocks);
    }
    return 0;
}
