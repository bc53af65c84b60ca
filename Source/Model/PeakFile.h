#pragma once

#include "Platform/FileAccess.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

/** Reader of a ".peak" waveform file: per channel, the minimum and maximum sample value
    of every block of a few block sizes ("levels"), as 16-bit integers.

    Layout (every integer little-endian):
    - header, 48 bytes: magic "KAEP" (0x5045414B), version 1, header size 48, sample rate,
      channel count, length in samples, finest samples per block, level count, flag byte,
      reserved bytes, level table offset;
    - level table: one 16-byte `LevelInfo` per level {data offset, samples per block,
      block count};
    - level data: block count x channel count `PeakBlock` records, block-major.

    Files come from project folders that may have been made elsewhere, so `load` accepts a
    file only when every offset and count of the header and level table is consistent with
    the file's size, and `readBlocksForRange` checks its arithmetic against the mapping.

    `open` and `load`: any thread (one thread per object). Once loaded the object is
    immutable; its getters and `readBlocksForRange` are const and lock-free, any thread.
*/
class PeakFile
{
public:
    /** One entry of the level table. */
    struct LevelInfo
    {
        uint64_t dataOffset = 0;      ///< byte offset of the level's first block
        uint32_t samplesPerBlock = 0; ///< samples summarised by one block
        uint32_t blockCount = 0;      ///< number of blocks (per channel)
    };

    /** One channel's extremes over one block, quantised to [-32767, 32767]. */
    struct PeakBlock
    {
        int16_t min = 0; ///< quantised minimum
        int16_t max = 0; ///< quantised maximum

        bool operator== (const PeakBlock&) const = default;
    };

    //==============================================================================
    static constexpr uint32_t magic = 0x5045414B;
    static constexpr uint16_t version = 1;
    static constexpr uint16_t headerSize = 48;
    static constexpr uint32_t levelEntrySize = 16;
    static constexpr uint32_t bytesPerBlockAndChannel = 4;

    /** Quantises one sample extreme: round(clamp(v, -1, 1) x 32767), halves away from
        zero; NaN gives 0. */
    static int16_t quantise (float value) noexcept;

    /** blocks[i] = {quantise (lowest[i]), quantise (highest[i])} for i below count, the same
        values several blocks at a time: a peak build quantises millions of extremes. */
    static void quantise (const float* lowest, const float* highest, PeakBlock* blocks, size_t count) noexcept;

    /** A sample rate as the header stores it and AudioFile reports it: rounded to the
        nearest integer, halves away from zero; 0 for NaN, infinite, non-positive and
        out-of-range rates. The two must agree for a peak file to be reused. */
    static uint32_t roundSampleRate (double rate) noexcept;

    /** Blocks of samplesPerBlock (not 0) that cover the first sampleCount samples:
        ceil(sampleCount / samplesPerBlock). */
    static constexpr uint64_t blocksCovering (uint64_t sampleCount, uint32_t samplesPerBlock) noexcept
    {
        return sampleCount / samplesPerBlock + (sampleCount % samplesPerBlock != 0 ? 1 : 0);
    }

    /** The block count of a level of samplesPerBlock (not 0) for audio of that length: at
        least one block, so an empty file still has a level to read. Writers and readers
        must agree on it for a peak file to be reused. */
    static constexpr uint64_t levelBlockCount (uint64_t length, uint32_t samplesPerBlock) noexcept
    {
        const auto blocks = blocksCovering (length, samplesPerBlock);
        return blocks > 0 ? blocks : 1;
    }

    //==============================================================================
    /** A loaded reader of the file, or empty when it does not load. */
    static std::shared_ptr<PeakFile> open (const juce::File& file);

    /** An unloaded reader; call load(). */
    explicit PeakFile (const juce::File& file);
    ~PeakFile();

    /** Maps the file read-only (replacing an earlier mapping) and parses its header and level
        table. False, with no levels, when the file is missing, is not a regular file (a FIFO
        at the path is refused, never waited on), cannot be mapped, or its header or level
        table is malformed or inconsistent with the file's size. */
    bool load();

    /** True when a mapping exists and there is at least one level. */
    bool isValid() const noexcept;

    /** The samples per block of the level to draw with at the given zoom: the level closest to
        max(samplesPerPixel, 1), the earlier level on ties; 0 without levels. */
    uint32_t getBestResolution (double samplesPerPixel) const noexcept;

    /** Reads the blocks of the level with exactly samplesPerBlock that cover
        [startSample, min(endSample, length)), block-major and channel-interleaved, into out.
        False (and out emptied) when there is no such level, the range is empty or outside
        the file, or the blocks would lie beyond the mapped file. */
    bool readBlocksForRange (uint32_t samplesPerBlock, uint64_t startSample, uint64_t endSample,
                             std::vector<PeakBlock>& out) const;

    //==============================================================================
    const juce::File& getFile() const noexcept { return file; }
    const std::vector<LevelInfo>& getLevels() const noexcept { return levels; }
    uint32_t getSampleRate() const noexcept { return sampleRate; }
    uint32_t getChannelCount() const noexcept { return channelCount; }
    uint64_t getLength() const noexcept { return length; }
    uint32_t getFinestSamplesPerBlock() const noexcept { return finestSamplesPerBlock; }

private:
    //==============================================================================
    bool parse();
    void reset() noexcept;

    juce::File file;
    std::unique_ptr<platform::ReadOnlyFileMapping> map;
    std::vector<LevelInfo> levels;
    uint32_t sampleRate = 0;
    uint32_t channelCount = 0;
    uint64_t length = 0;
    uint32_t finestSamplesPerBlock = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeakFile)
};
