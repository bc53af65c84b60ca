// PeakFile::load and readBlocksForRange over any bytes at a peak file's path: the ranges a
// waveform painter asks for at every level, and some it never should.

#include "FuzzSupport.h"

#include "Model/PeakFile.h"

#include <limits>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = fuzz::scratchFolder().getChildFile ("fuzz.peak");
    if (! fuzz::writeInput (file, data, size))
        return 0;

    PeakFile peaks (file);
    if (! peaks.load())
        return 0;

    const auto length = peaks.getLength();
    std::vector<PeakFile::PeakBlock> blocks;

    for (const double zoom : {0.0, 1.0, 576.0, 5000.0, 1.0e9})
        peaks.getBestResolution (zoom);

    const uint64_t ranges[][2] = {
        {0, length},
        {0, 1},
        {length / 2, length + 1000},
        {length > 0 ? length - 1 : 0, std::numeric_limits<uint64_t>::max()},
        {std::numeric_limits<uint64_t>::max() - 1, std::numeric_limits<uint64_t>::max()},
    };
    for (const auto& level : peaks.getLevels())
        for (const auto& range : ranges)
            peaks.readBlocksForRange (level.samplesPerBlock, range[0], range[1], blocks);

    peaks.readBlocksForRange (3, 0, length, blocks); // no such level
    return 0;
}
