#include "Model/PeakFileBuilder.h"

#include "Model/MappedSamples.h"
#include "Model/PeakFile.h"
#include "Model/Uuid.h"
#include "Platform/FileAccess.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
constexpr const char* peakTemporarySuffix = ".tmp";
constexpr int readChunkSamples = 32768; // 256 finest blocks
constexpr int writeBufferBytes = 32768;
constexpr uint64_t minChunksPerWorker = 16; // about 11 s at 48 kHz: shorter files stay on one thread
constexpr uint64_t maxWorkers = 4;

using PeakBlock = PeakFile::PeakBlock;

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

/** Reads chunks of the audio and stores the finest blocks they cover. Chunks start at
    multiples of the block size, so each chunk's blocks are its own and chunks can be scanned
    in any order. */
class ChunkScanner
{
public:
    ChunkScanner (int numChannels, const SampleSource& sampleSource)
        : channels (numChannels), source (sampleSource), chunk (numChannels, readChunkSamples),
          lo ((size_t) numChannels), hi ((size_t) numChannels)
    {
        if (source.file != nullptr)
            bytes.resize ((size_t) readChunkSamples * (size_t) source.mapped->getFormat().getBytesPerFrame());
        resetBlock();
    }

    bool scan (int64_t chunkStart, uint64_t length, std::vector<PeakBlock>& blocks)
    {
        constexpr auto spb = (int64_t) PeakFileBuilder::levelSamplesPerBlock[0];
        const auto n = (int) std::min<int64_t> (readChunkSamples, (int64_t) length - chunkStart);
        if (! read (chunkStart, n))
            return false;

        auto blockIndex = (size_t) (chunkStart / spb);

        // Runs end at the next absolute multiple of the block size or at the chunk's end.
        for (int i = 0; i < n;)
        {
            const auto position = chunkStart + i;
            const auto runEnd = (int) std::min<int64_t> (n, i + (spb - position % spb));
            const auto runLength = runEnd - i;

            for (int c = 0; c < channels; ++c)
            {
                const auto range = juce::FloatVectorOperations::findMinAndMax (chunk.getReadPointer (c, i), runLength);
                lo[(size_t) c] = std::min (lo[(size_t) c], range.getStart());
                hi[(size_t) c] = std::max (hi[(size_t) c], range.getEnd());
            }

            i = runEnd;
            const auto folded = chunkStart + i;
            if (folded % spb == 0 || folded == (int64_t) length)
            {
                for (size_t c = 0; c < (size_t) channels; ++c)
                    blocks[blockIndex * (size_t) channels + c] = {PeakFile::quantise (lo[c]),
                                                                  PeakFile::quantise (hi[c])};
                resetBlock();
                ++blockIndex;
            }
        }
        return true;
    }

private:
    bool read (int64_t start, int n)
    {
        auto* const* destinations = chunk.getArrayOfWritePointers();
        const auto& mapped = source.mapped;

        if (! mapped.has_value() || start + n > mapped->getMappedFrames())
            return source.reader.read (destinations, channels, start, n);

        const auto& format = mapped->getFormat();
        const auto bytesPerFrame = (uint64_t) format.getBytesPerFrame();
        if (source.file != nullptr &&
            source.file->readAt (mapped->getDataStartInFile() + (uint64_t) start * bytesPerFrame, bytes.data(),
                                 (size_t) n * bytesPerFrame))
            sampleConversion::toFloat (bytes.data(), format, destinations, channels, n);
        else
            mapped->read (destinations, channels, start, n);
        return true;
    }

    void resetBlock()
    {
        std::fill (lo.begin(), lo.end(), std::numeric_limits<float>::max());
        std::fill (hi.begin(), hi.end(), std::numeric_limits<float>::lowest());
    }

    int channels;
    const SampleSource& source;
    juce::AudioBuffer<float> chunk;
    std::vector<uint8_t> bytes;
    std::vector<float> lo, hi;
};

/** The finest level, read from the audio once: block-major, channel-interleaved.

    Converting the samples to float costs far more than reading them, so a long file read
    through a memory-mapped reader is scanned by a few threads taking chunks in turn: such a
    reader copies from its mapping and changes nothing, so concurrent reads are safe. Any other
    reader is read by the calling thread alone. */
bool readFinestLevel (juce::AudioFormatReader& reader, uint64_t length, int channels, std::vector<PeakBlock>& blocks)
{
    const auto chunkCount = length / readChunkSamples + (length % readChunkSamples != 0 ? 1 : 0);
    const SampleSource source (reader);
    const auto mapped = dynamic_cast<juce::MemoryMappedAudioFormatReader*> (&reader) != nullptr;
    const auto cores = (uint64_t) std::max (1u, std::thread::hardware_concurrency());
    const auto workerCount =
        mapped ? (size_t) std::clamp<uint64_t> (chunkCount / minChunksPerWorker, 1, std::min (cores, maxWorkers)) : 1;

    // Allocated here, where a failure is a caught exception rather than a worker's termination.
    std::vector<std::unique_ptr<ChunkScanner>> scanners;
    for (size_t w = 0; w < workerCount; ++w)
        scanners.push_back (std::make_unique<ChunkScanner> (channels, source));

    std::atomic<uint64_t> nextChunk {0};
    std::atomic<bool> failed {false};
    const auto work = [&] (ChunkScanner& scanner)
    {
        for (auto k = nextChunk++; k < chunkCount && ! failed; k = nextChunk++)
            if (! scanner.scan ((int64_t) (k * readChunkSamples), length, blocks))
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
            break; // fewer threads; the chunks are shared out all the same
        }
    }
    work (*scanners[0]);
    for (auto& t : threads)
        t.join();

    return ! failed;
}

/** The next coarser level: each block folds `ratio` blocks of the finer one. */
std::vector<PeakBlock> deriveLevel (const std::vector<PeakBlock>& finer, uint32_t finerCount, uint32_t count,
                                    uint32_t ratio, size_t channels)
{
    std::vector<PeakBlock> coarser ((size_t) count * channels);
    for (uint64_t k = 0; k < count; ++k)
    {
        const auto from = k * ratio;
        const auto to = std::min<uint64_t> (from + ratio, finerCount);
        for (size_t c = 0; c < channels; ++c)
        {
            PeakBlock folded {std::numeric_limits<int16_t>::max(), std::numeric_limits<int16_t>::min()};
            for (auto j = from; j < to; ++j)
            {
                const auto& b = finer[(size_t) j * channels + c];
                folded.min = std::min (folded.min, b.min);
                folded.max = std::max (folded.max, b.max);
            }
            coarser[(size_t) k * channels + c] = folded;
        }
    }
    return coarser;
}

bool writeBlocks (juce::OutputStream& out, const std::vector<PeakBlock>& blocks)
{
    if constexpr (std::endian::native == std::endian::little)
        return out.write (blocks.data(), blocks.size() * sizeof (PeakBlock));

    for (const auto& b : blocks)
        if (! out.writeShort (b.min) || ! out.writeShort (b.max))
            return false;
    return true;
}

bool writeFile (juce::AudioFormatReader& reader, const juce::File& tempFile, bool flag,
                const std::array<LevelLayout, 3>& layout, uint64_t length, uint32_t channels)
{
    juce::FileOutputStream out (tempFile, writeBufferBytes);
    if (out.failedToOpen())
        return false;

    out.writeInt ((int) PeakFile::magic);
    out.writeShort ((short) PeakFile::version);
    out.writeShort ((short) PeakFile::headerSize);
    out.writeInt ((int) PeakFile::roundSampleRate (reader.sampleRate));
    out.writeInt ((int) channels);
    out.writeInt64 ((juce::int64) length);
    out.writeInt ((int) PeakFileBuilder::levelSamplesPerBlock[0]);
    out.writeInt ((int) layout.size());
    out.writeByte (flag ? 1 : 0);
    for (int i = 0; i < 7; ++i) // reserved bytes 33..39
        out.writeByte (0);
    out.writeInt64 ((juce::int64) PeakFile::headerSize);

    for (const auto& level : layout)
    {
        out.writeInt64 ((juce::int64) level.dataOffset);
        out.writeInt ((int) level.samplesPerBlock);
        out.writeInt ((int) level.blockCount);
    }

    std::vector<PeakBlock> finer ((size_t) layout[0].blockCount * channels);
    if (! readFinestLevel (reader, length, (int) channels, finer) || ! writeBlocks (out, finer))
        return false;

    for (size_t i = 1; i < layout.size(); ++i)
    {
        const auto& previous = layout[i - 1];
        const auto& level = layout[i];
        if (level.samplesPerBlock < previous.samplesPerBlock || level.samplesPerBlock % previous.samplesPerBlock != 0)
            return false;

        auto coarser = deriveLevel (finer, previous.blockCount, level.blockCount,
                                    level.samplesPerBlock / previous.samplesPerBlock, channels);
        if (! writeBlocks (out, coarser))
            return false;
        finer = std::move (coarser);
    }

    out.flush();
    return out.getStatus().wasOk();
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
        written = writeFile (reader, tempFile, options.flag, layout, length, channels);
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
