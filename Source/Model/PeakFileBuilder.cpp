#include "Model/PeakFileBuilder.h"

#include "Model/MappedSamples.h"
#include "Model/PeakFile.h"
#include "Model/Uuid.h"
#include "Platform/FileAccess.h"
#include "Platform/ThreadPriority.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
constexpr const char* peakTemporarySuffix = ".tmp";
constexpr int readChunkSamples = 32768; // 256 finest blocks
constexpr uint64_t minChunksPerWorker = 16; // about 11 s at 48 kHz: shorter files stay on one thread
constexpr uint64_t chunksPerBatch = 16;     // taken and written together: few, large writes
constexpr uint64_t maxWorkers = 4;

using PeakBlock = PeakFile::PeakBlock;

struct FreeMemory
{
    void operator() (void* memory) const noexcept { std::free (memory); }
};
using PeakBlocks = std::unique_ptr<PeakBlock[], FreeMemory>;

/** Room for count blocks, left as the allocator gives it: every block is written before it is
    read, and PeakBlock's member initialisers would otherwise zero the whole array first.
    Throws std::bad_alloc when there is no room, like the build's other allocations. */
PeakBlocks uninitialisedBlocks (size_t count)
{
    auto* blocks = static_cast<PeakBlock*> (std::malloc (std::max<size_t> (1, count) * sizeof (PeakBlock)));
    if (blocks == nullptr)
        throw std::bad_alloc();
    return PeakBlocks (blocks);
}

struct LevelLayout
{
    uint64_t dataOffset = 0;
    uint32_t samplesPerBlock = 0;
    uint32_t blockCount = 0;
};

/** The level table for the audio's shape, or false when a count does not fit the format. */
bool computeLayout (uint64_t length, uint64_t channels, std::array<LevelLayout, 3>& layout)
{
    uint64_t offset = PeakFile::headerSize + (uint64_t) PeakFileBuilder::levelSamplesPerBlock.size() * PeakFile::levelEntrySize;
    for (size_t i = 0; i < layout.size(); ++i)
    {
        const auto spb = PeakFileBuilder::levelSamplesPerBlock[i];
        const auto blocks = PeakFile::levelBlockCount (length, spb);
        if (blocks > std::numeric_limits<uint32_t>::max())
            return false;

        layout[i] = {offset, spb, (uint32_t) blocks};

        uint64_t bytes = 0;
        if (__builtin_mul_overflow (channels * PeakFile::bytesPerBlockAndChannel, blocks, &bytes) ||
            __builtin_add_overflow (offset, bytes, &offset))
            return false;
    }
    return true;
}

/** Where the scanners take their samples from: the reader, or, for a mapped reader whose
    samples sampleConversion covers, the same bytes converted without it, copied from the file
    (pread) when the file still holds what the reader mapped. Copying from the page cache costs
    far less than faulting the mapping in page by page, and both give the reader's values. */
struct SampleSource
{
    juce::AudioFormatReader& reader;
    std::optional<MappedSamples> mapped;
    std::unique_ptr<platform::ReadOnlyFile> file;

    explicit SampleSource (juce::AudioFormatReader& r) : reader (r)
    {
        if (auto* mappedReader = dynamic_cast<juce::MemoryMappedAudioFormatReader*> (&reader))
        {
            mapped = MappedSamples::of (*mappedReader);
            if (mapped.has_value())
                file = mapped->openMatchingFile (mappedReader->getFile());
        }
    }
};

/** Folds the finer level's blocks [0, finerCount) into coarser blocks [0, coarserCount):
    coarser block k takes the extremes of finer blocks [k * ratio, min(k * ratio + ratio,
    finerCount)), per channel. With the channel count fixed at compile time (mono, stereo),
    the channels of one step are folded side by side. */
template <size_t fixedChannels>
void foldBlocksOf (const PeakBlock* finer, uint64_t finerCount, PeakBlock* coarser, uint64_t coarserCount,
                   uint32_t ratio, size_t runtimeChannels) noexcept
{
    const auto channels = fixedChannels != 0 ? fixedChannels : runtimeChannels;
    for (uint64_t k = 0; k < coarserCount; ++k)
    {
        const auto from = k * ratio;
        const auto to = std::min<uint64_t> (from + ratio, finerCount);
        auto* const folded = coarser + (size_t) k * channels;
        for (size_t c = 0; c < channels; ++c)
            folded[c] = {std::numeric_limits<int16_t>::max(), std::numeric_limits<int16_t>::min()};
        for (auto j = from; j < to; ++j)
        {
            const auto* const step = finer + (size_t) j * channels;
            for (size_t c = 0; c < channels; ++c)
            {
                folded[c].min = std::min (folded[c].min, step[c].min);
                folded[c].max = std::max (folded[c].max, step[c].max);
            }
        }
    }
}

void foldBlocks (const PeakBlock* finer, uint64_t finerCount, PeakBlock* coarser, uint64_t coarserCount, uint32_t ratio,
                 size_t channels) noexcept
{
    if (channels == 2)
        foldBlocksOf<2> (finer, finerCount, coarser, coarserCount, ratio, channels);
    else if (channels == 1)
        foldBlocksOf<1> (finer, finerCount, coarser, coarserCount, ratio, channels);
    else
        foldBlocksOf<0> (finer, finerCount, coarser, coarserCount, ratio, channels);
}

/** The blocks as the file stores them: little-endian, in place. */
void toFileByteOrder (PeakBlock* blocks, size_t count) noexcept
{
    if constexpr (std::endian::native != std::endian::little)
        for (size_t i = 0; i < count; ++i)
            blocks[i] = {(int16_t) juce::ByteOrder::swap ((uint16_t) blocks[i].min),
                         (int16_t) juce::ByteOrder::swap ((uint16_t) blocks[i].max)};
}

bool writeBlocks (platform::ExclusivelyLockedFile& out, uint64_t offset, PeakBlock* blocks, size_t count) noexcept
{
    toFileByteOrder (blocks, count);
    return out.writeAt (offset, blocks, count * sizeof (PeakBlock));
}

/** Reads batches of consecutive chunks of the audio and writes the finest blocks they cover
    straight to the file, at their place, folding them into the second level's blocks on the
    way: the finest level is never held whole. Chunks start at multiples of the block size of
    both levels, so each chunk's blocks are its own and batches can be scanned in any order. */
class ChunkScanner
{
public:
    ChunkScanner (int numChannels, const SampleSource& sampleSource, const std::array<LevelLayout, 3>& levelLayout,
                  platform::ExclusivelyLockedFile& output, PeakBlock* secondLevel)
        : channels (numChannels), source (sampleSource), layout (levelLayout), out (output), second (secondLevel),
          chunk (numChannels, readChunkSamples),
          finest (uninitialisedBlocks ((size_t) numChannels * blocksPerChunk * chunksPerBatch)),
          lo ((size_t) numChannels), hi ((size_t) numChannels)
    {
        // The batch's blocks and the bytes of a read are written before they are read: not zeroed.
        // Page-aligned: the kernel copies into it at full speed (a destination a few bytes off
        // a cache line's start takes it markedly longer).
        if (source.file != nullptr)
        {
            const auto size = (size_t) readChunkSamples * (size_t) source.mapped->getFormat().getBytesPerFrame();
            bytes.reset (static_cast<uint8_t*> (
                std::aligned_alloc (readAlignment, (size + readAlignment - 1) / readAlignment * readAlignment)));
            if (bytes == nullptr)
                throw std::bad_alloc();
        }
        resetBlock();
    }

    /** Scans the chunks [firstChunk, endChunk) and writes their finest blocks. */
    bool scanBatch (uint64_t firstChunk, uint64_t endChunk, uint64_t length)
    {
        jassert (endChunk - firstChunk <= chunksPerBatch);
        size_t blocks = 0;
        for (auto k = firstChunk; k < endChunk; ++k)
            if (! scan ((int64_t) (k * readChunkSamples), length, blocks))
                return false;

        const auto first = firstChunk * blocksPerChunk;
        if (! writeBlocks (out, layout[0].dataOffset + first * (uint64_t) channels * PeakFile::bytesPerBlockAndChannel,
                           finest.get(), blocks * (size_t) channels))
            return false;

        // The device writes while the scan goes on, so the final sync has little left to wait for.
        unsyncedBytes += blocks * (size_t) channels * sizeof (PeakBlock);
        if (unsyncedBytes >= bytesBetweenWriteStarts)
        {
            out.startWritingToDisk();
            unsyncedBytes = 0;
        }
        return true;
    }

    static constexpr size_t blocksPerChunk = readChunkSamples / PeakFileBuilder::levelSamplesPerBlock[0];

private:
    /** Scans one chunk into the batch's blocks from `blocks` on, and advances it. */
    bool scan (int64_t chunkStart, uint64_t length, size_t& blocks)
    {
        constexpr auto spb = (int64_t) PeakFileBuilder::levelSamplesPerBlock[0];
        const auto n = (int) std::min<int64_t> (readChunkSamples, (int64_t) length - chunkStart);
        if (! read (chunkStart, n))
            return false;

        auto* const chunkBlocks = finest.get() + blocks * (size_t) channels;
        size_t blockIndex = 0;

        // Integer samples copied from the file are scanned as they are: only each block's
        // two extremes are converted to float, instead of every sample.
        const auto* const rawFrames = lastReadIsRaw ? bytes.get() : nullptr;
        const auto bytesPerFrame = rawFrames != nullptr ? (size_t) source.mapped->getFormat().getBytesPerFrame() : 0;

        // Chunks start on block boundaries: their whole blocks of raw samples go in one pass;
        // what is left (a file's last, partial block) goes run by run.
        int i = 0;
        if (rawFrames != nullptr)
        {
            const auto done =
                sampleConversion::extremesOfBlocks (rawFrames, source.mapped->getFormat(), blockLow.data(),
                                                    blockHigh.data(), channels, (int) spb, (int) (n / spb), n);
            PeakFile::quantise (blockLow.data(), blockHigh.data(), chunkBlocks, (size_t) done * (size_t) channels);
            blockIndex = (size_t) done;
            i = done * (int) spb;
        }

        // Runs end at the next absolute multiple of the block size or at the chunk's end.
        while (i < n)
        {
            const auto position = chunkStart + i;
            const auto runEnd = (int) std::min<int64_t> (n, i + (spb - position % spb));
            const auto runLength = runEnd - i;

            if (rawFrames != nullptr &&
                sampleConversion::extremes (rawFrames + (size_t) i * bytesPerFrame, source.mapped->getFormat(),
                                            runLow.data(), runHigh.data(), channels, runLength, n - i))
            {
                for (size_t c = 0; c < (size_t) channels; ++c)
                {
                    lo[c] = std::min (lo[c], runLow[c]);
                    hi[c] = std::max (hi[c], runHigh[c]);
                }
            }
            else
            {
                if (rawFrames != nullptr)
                    convertRawChunk (n);
                for (int c = 0; c < channels; ++c)
                {
                    const auto range =
                        juce::FloatVectorOperations::findMinAndMax (chunk.getReadPointer (c, i), runLength);
                    lo[(size_t) c] = std::min (lo[(size_t) c], range.getStart());
                    hi[(size_t) c] = std::max (hi[(size_t) c], range.getEnd());
                }
            }

            i = runEnd;
            const auto folded = chunkStart + i;
            if (folded % spb == 0 || folded == (int64_t) length)
            {
                for (size_t c = 0; c < (size_t) channels; ++c)
                    chunkBlocks[blockIndex * (size_t) channels + c] = {PeakFile::quantise (lo[c]),
                                                                       PeakFile::quantise (hi[c])};
                resetBlock();
                ++blockIndex;
            }
        }

        const auto ratio = layout[1].samplesPerBlock / layout[0].samplesPerBlock;
        const auto secondCount = (blockIndex + ratio - 1) / ratio;
        const auto secondFirst = (size_t) chunkStart / layout[1].samplesPerBlock;
        foldBlocks (chunkBlocks, blockIndex, second + secondFirst * (size_t) channels, secondCount, ratio,
                    (size_t) channels);
        blocks += blockIndex;
        return true;
    }

    bool read (int64_t start, int n)
    {
        lastReadIsRaw = false;
        auto* const* destinations = chunk.getArrayOfWritePointers();
        const auto& mapped = source.mapped;

        if (! mapped.has_value() || start + n > mapped->getMappedFrames())
            return source.reader.read (destinations, channels, start, n);

        const auto& format = mapped->getFormat();
        const auto bytesPerFrame = (uint64_t) format.getBytesPerFrame();
        if (source.file != nullptr &&
            source.file->readAt (mapped->getDataStartInFile() + (uint64_t) start * bytesPerFrame, bytes.get(),
                                 (size_t) n * bytesPerFrame))
        {
            // Converted only if a run needs the float values (convertRawChunk).
            lastReadIsRaw = true;
            rawConverted = false;
            return true;
        }
        mapped->read (destinations, channels, start, n);
        return true;
    }

    /** The float values of the raw bytes last read, made once per chunk on first need. */
    void convertRawChunk (int n)
    {
        if (rawConverted)
            return;
        sampleConversion::toFloat (bytes.get(), source.mapped->getFormat(), chunk.getArrayOfWritePointers(), channels,
                                   n);
        rawConverted = true;
    }

    void resetBlock()
    {
        std::fill (lo.begin(), lo.end(), std::numeric_limits<float>::max());
        std::fill (hi.begin(), hi.end(), std::numeric_limits<float>::lowest());
    }

    int channels;
    const SampleSource& source;
    const std::array<LevelLayout, 3>& layout;
    platform::ExclusivelyLockedFile& out;
    PeakBlock* second;
    juce::AudioBuffer<float> chunk;
    PeakBlocks finest; // one batch's blocks
    static constexpr size_t readAlignment = 4096;
    static constexpr size_t bytesBetweenWriteStarts = 1 << 20;
    size_t unsyncedBytes = 0; ///< written by this scanner since it last started the device writing
    std::unique_ptr<uint8_t[], FreeMemory> bytes;
    bool lastReadIsRaw = false; ///< the last chunk is in `bytes`, as the file stores it
    bool rawConverted = false;  ///< and `chunk` holds its float values too
    std::vector<float> lo, hi;
    std::vector<float> runLow = std::vector<float> ((size_t) channels),
                       runHigh = std::vector<float> ((size_t) channels);
    std::vector<float> blockLow = std::vector<float> ((size_t) channels * blocksPerChunk),
                       blockHigh = std::vector<float> ((size_t) channels * blocksPerChunk);
};

/** The finest level, read from the audio once and written to the file as it is scanned, and
    the second level folded from it (block-major, channel-interleaved).

    Converting the samples to float costs far more than reading them, so a long file read
    through a memory-mapped reader is scanned by a few threads taking batches of chunks in
    turn: such a reader copies from its mapping and changes nothing, so concurrent reads are
    safe. Any other reader is read by the calling thread alone. */
bool scanFinestLevel (juce::AudioFormatReader& reader, uint64_t length, int channels,
                      const std::array<LevelLayout, 3>& layout, platform::ExclusivelyLockedFile& out, PeakBlock* second)
{
    const auto chunkCount = length / readChunkSamples + (length % readChunkSamples != 0 ? 1 : 0);
    const SampleSource source (reader);
    const auto mapped = dynamic_cast<juce::MemoryMappedAudioFormatReader*> (&reader) != nullptr;
    // The cores this thread may run on, not the machine's: confined to one core (taskset, a
    // container's share), more threads would only take turns with this one.
    const auto cores = (uint64_t) platform::getCoresAvailableToCurrentThread();
    const auto workerCount =
        mapped ? (size_t) std::clamp<uint64_t> (chunkCount / minChunksPerWorker, 1, std::min (cores, maxWorkers)) : 1;

    // Allocated here, where a failure is a caught exception rather than a worker's termination.
    std::vector<std::unique_ptr<ChunkScanner>> scanners;
    for (size_t w = 0; w < workerCount; ++w)
        scanners.push_back (std::make_unique<ChunkScanner> (channels, source, layout, out, second));

    std::atomic<uint64_t> nextBatch {0};
    std::atomic<bool> failed {false};
    const auto work = [&] (ChunkScanner& scanner)
    {
        for (auto b = nextBatch++; b * chunksPerBatch < chunkCount && ! failed; b = nextBatch++)
            if (! scanner.scanBatch (b * chunksPerBatch, std::min (chunkCount, (b + 1) * chunksPerBatch), length))
                failed = true;
    };

    std::vector<std::thread> threads;
    for (size_t w = 1; w < workerCount; ++w)
    {
        try
        {
            threads.emplace_back (work, std::ref (*scanners[w]));
        }
        catch (const std::system_error&)
        {
            break; // fewer threads; the batches are shared out all the same
        }
    }
    work (*scanners[0]);
    for (auto& t : threads)
        t.join();

    return ! failed;
}

/** The header and the level table, as the file begins. */
std::array<uint8_t, PeakFile::headerSize + 3 * PeakFile::levelEntrySize>
    headerBytes (double sampleRate, bool flag, const std::array<LevelLayout, 3>& layout, uint64_t length,
                 uint32_t channels)
{
    std::array<uint8_t, PeakFile::headerSize + 3 * PeakFile::levelEntrySize> bytes {}; // reserved bytes stay 0
    const auto put = [&bytes] (size_t offset, uint64_t value, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            bytes[offset + i] = (uint8_t) (value >> (8 * i));
    };

    put (0, PeakFile::magic, 4);
    put (4, PeakFile::version, 2);
    put (6, PeakFile::headerSize, 2);
    put (8, PeakFile::roundSampleRate (sampleRate), 4);
    put (12, channels, 4);
    put (16, length, 8);
    put (24, PeakFileBuilder::levelSamplesPerBlock[0], 4);
    put (28, layout.size(), 4);
    put (32, flag ? 1 : 0, 1);
    put (40, PeakFile::headerSize, 8);

    for (size_t i = 0; i < layout.size(); ++i)
    {
        const auto entry = PeakFile::headerSize + i * PeakFile::levelEntrySize;
        put (entry, layout[i].dataOffset, 8);
        put (entry + 8, layout[i].samplesPerBlock, 4);
        put (entry + 12, layout[i].blockCount, 4);
    }
    return bytes;
}

bool writeFile (juce::AudioFormatReader& reader, platform::ExclusivelyLockedFile& out, bool flag,
                const std::array<LevelLayout, 3>& layout, uint64_t length, uint32_t channels)
{
    static_assert (PeakFileBuilder::levelSamplesPerBlock.size() == 3 &&
                       readChunkSamples % PeakFileBuilder::levelSamplesPerBlock[1] == 0 &&
                       PeakFileBuilder::levelSamplesPerBlock[1] % PeakFileBuilder::levelSamplesPerBlock[0] == 0 &&
                       PeakFileBuilder::levelSamplesPerBlock[2] % PeakFileBuilder::levelSamplesPerBlock[1] == 0,
                   "each chunk folds into whole blocks of the second level; each level refines the next");

    const auto header = headerBytes (reader.sampleRate, flag, layout, length, channels);
    if (! out.writeAt (0, header.data(), header.size()))
        return false;

    // Every block of the coarser levels is folded from the finer ones before it is written:
    // the arrays are not zeroed first.
    const auto secondCount = (size_t) layout[1].blockCount * channels;
    const auto second = uninitialisedBlocks (secondCount);
    if (! scanFinestLevel (reader, length, (int) channels, layout, out, second.get()))
        return false;

    const auto thirdCount = (size_t) layout[2].blockCount * channels;
    const auto third = uninitialisedBlocks (thirdCount);
    foldBlocks (second.get(), layout[1].blockCount, third.get(), layout[2].blockCount,
                layout[2].samplesPerBlock / layout[1].samplesPerBlock, channels);

    return writeBlocks (out, layout[1].dataOffset, second.get(), secondCount) &&
           writeBlocks (out, layout[2].dataOffset, third.get(), thirdCount);
}
} // namespace

//==============================================================================
int PeakFileBuilder::removeAbandonedTemporaryFiles (const juce::File& folder)
{
    int removed = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.peak.*" + juce::String (peakTemporarySuffix),
                                                             juce::File::findFiles))
    {
        const auto candidate = entry.getFile();
        // A build in progress holds its file's lock; one that can be locked was left by a
        // process that died while building.
        if (const auto lock = platform::ExclusivelyLockedFile::tryLock (candidate); lock != nullptr)
            if (candidate.deleteFile())
                ++removed;
    }
    return removed;
}

bool PeakFileBuilder::build (juce::AudioFormatReader& reader, const juce::File& file) const
{
    return build (reader, file, BuildOptions {});
}

bool PeakFileBuilder::build (juce::AudioFormatReader& reader, const juce::File& file, const BuildOptions& options) const
{
    if (options.sharedHandle != nullptr || reader.numChannels == 0 || reader.lengthInSamples <= 0)
        return false;

    const auto length = (uint64_t) reader.lengthInSamples;
    const auto channels = (uint32_t) reader.numChannels;

    // A mapped reader can only read its mapped section (a WAV whose data chunk claims more than
    // the file holds maps short): refuse up front rather than fail half-way.
    if (auto* mapped = dynamic_cast<juce::MemoryMappedAudioFormatReader*> (&reader))
        if (! mapped->getMappedSection().contains (juce::Range<juce::int64> (0, reader.lengthInSamples)))
            return false;

    std::array<LevelLayout, 3> layout;
    if (! computeLayout (length, channels, layout))
        return false;

    // Written beside the target under a name of its own, then renamed over it: readers that
    // have the old file mapped keep a whole file, and racing builders each replace it whole.
    // The lock tells removeAbandonedTemporaryFiles that this build is alive.
    const auto tempFile = file.getSiblingFile (file.getFileName() + "." + uuid::generate_uuid_v4() + peakTemporarySuffix);
    const auto tempLock = platform::ExclusivelyLockedFile::createAndLock (tempFile);
    if (tempLock == nullptr)
        return false;

    bool written = false;
    try
    {
        written = writeFile (reader, *tempLock, options.flag, layout, length, channels);
    }
    catch (const std::bad_alloc&)
    {
        written = false;
    }

    const auto& last = layout.back();
    const auto expectedSize =
        last.dataOffset + (uint64_t) channels * PeakFile::bytesPerBlockAndChannel * last.blockCount;

    // Synced before the rename: after a power loss the path holds the old file or the whole
    // new one, never a renamed file whose blocks never reached the disk.
    if (! written || (uint64_t) tempFile.getSize() != expectedSize || ! tempLock->syncToDisk() ||
        std::rename (tempFile.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
    {
        tempFile.deleteFile();
        return false;
    }
    return true;
}
