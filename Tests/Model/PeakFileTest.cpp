/*
 * Checks peak files, which hold the minimum and maximum of each block of audio at three block
 * sizes, from the quantising of one value up to the cache that decides between reuse and rebuild.
 * Tests write a generated WAV, build its peak file with PeakFileBuilder, then look at the result
 * through PeakFile or as raw bytes. A slow sample-by-sample calculation serves as the reference
 * for the block values. The cache tests go through the shared PeakCacheManager, whose resolver
 * function must be set before a request and cleared afterwards, because it outlives the test that
 * set it. Other tests cover damaged headers, racing builders, leftover temporary files and the
 * exact bytes on disk.
 */
#include "Model/PeakFile.h"
#include "Model/PeakCacheManager.h"
#include "Model/PeakFileBuilder.h"
#include "Platform/FileAccess.h"
#include "TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <limits>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using PeakBlock = PeakFile::PeakBlock;

// Returns null when the file cannot be opened as a WAV. Mapping is a separate step after creation;
// without it the reader exists but has no samples to give.
std::unique_ptr<juce::MemoryMappedAudioFormatReader> openReader (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader (wav.createMemoryMappedReader (file));
    if (reader != nullptr)
        reader->mapEntireFile();
    return reader;
}

// A missing file gives an empty block, so comparisons of size or content fail instead of passing
// by accident.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// Goes from the highest byte down, shifting by 8 each time: the bytes 80 BB 00 00 give 0xBB80 =
// 48000. The uint8_t cast keeps a byte of 0x80 or more from being sign-extended over the bits
// already gathered. The caller must keep offset + size inside the block.
uint64_t readLE (const juce::MemoryBlock& block, size_t offset, int size)
{
    uint64_t value = 0;
    for (int i = size; --i >= 0;)
        value = (value << 8) | (uint8_t) block[offset + (size_t) i];
    return value;
}

// The inverse of readLE. Only the low size bytes of the value are stored and the block does not
// grow, so offset + size must already lie inside it.
void writeLE (juce::MemoryBlock& block, size_t offset, int size, uint64_t value)
{
    for (int i = 0; i < size; ++i)
        block[offset + (size_t) i] = (char) (uint8_t) (value >> (8 * i));
}

// The cache tests set and compare file times a millisecond apart through std::filesystem, which
// takes its own path type.
std::filesystem::path fsPath (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toStdString());
}

/** The peak blocks of a level computed the slow way, from every sample the reader gives. */
std::vector<PeakBlock> referenceBlocks (juce::AudioFormatReader& reader, uint32_t samplesPerBlock)
{
    const auto length = (int) reader.lengthInSamples;
    const auto channels = (int) reader.numChannels;
    juce::AudioBuffer<float> all (channels, length);
    reader.read (&all, 0, length, 0, true, true);

    // Rounds up, and an empty file still has one block: 129 samples at 128 per block give (129 +
    // 127) / 128 = 2.
    const auto blocks = std::max (1, (length + (int) samplesPerBlock - 1) / (int) samplesPerBlock);
    std::vector<PeakBlock> result;
    // Blocks run on the outside and channels on the inside, the same interleaving that
    // readBlocksForRange returns, so the two vectors can be compared directly.
    for (int k = 0; k < blocks; ++k)
        for (int c = 0; c < channels; ++c)
        {
            // Starting at the opposite extremes lets the first sample replace both. Starting at 0
            // would give a wrong minimum for a block that is entirely positive.
            auto lo = std::numeric_limits<float>::max();
            auto hi = std::numeric_limits<float>::lowest();
            // The upper bound stops at the file's length, since the last block may be partial.
            for (int i = k * (int) samplesPerBlock; i < std::min (length, (k + 1) * (int) samplesPerBlock); ++i)
            {
                lo = std::min (lo, all.getSample (c, i));
                hi = std::max (hi, all.getSample (c, i));
            }
            result.push_back ({PeakFile::quantise (lo), PeakFile::quantise (hi)});
        }
    return result;
}

/** Writes the bytes as the whole file; unlike File::replaceWithData, an empty block leaves an
    empty file rather than none. */
bool writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // deleteFile also succeeds when there is nothing to delete, so this works whether or not the
    // file was there before.
    if (bytes.isEmpty())
        return file.deleteFile() && file.create().wasOk();
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

// Looks in this folder alone, not in its subfolders. Tests expect 0 after builds, whether these
// succeeded or were refused.
int countTemporaryFiles (const juce::File& folder)
{
    return (int) folder.findChildFiles (juce::File::findFiles, false, "*.tmp").size();
}

class PeakFileTest : public ::testing::Test
{
protected:
    // valueAt receives the channel and the frame index. The check is non-fatal because a fatal
    // assertion cannot be used in a function that returns a value.
    juce::File writeAudio (const juce::String& name, int channels, juce::int64 length,
                           const std::function<float (int, juce::int64)>& valueAt)
    {
        auto file = folder.getChildFile (name);
        EXPECT_TRUE (test::writeFloatWavFile (file, channels, length, 48000.0, valueAt));
        return file;
    }

    /** Builds the peak file of a WAV with default options; true on success. */
    static bool buildPeaks (const juce::File& audio, const juce::File& peak)
    {
        const auto reader = openReader (audio);
        return reader != nullptr && PeakFileBuilder().build (*reader, peak);
    }

    // GoogleTest constructs a new fixture for each test, so file names need to differ only within
    // one test.
    test::TemporaryFolder folder;
};

//==============================================================================
TEST (PeakFileQuantise, ClampsRoundsHalvesAwayFromZeroAndZeroesNaN)
{
    // The scale is 32767 for both signs, so -1.0 is stored as -32767 and not -32768. Infinities
    // clamp like any value beyond the range. NaN compares false with everything, so it needs its
    // own rule, and that rule gives 0.
    const struct
    {
        float value;
        int16_t stored;
    } cases[] = {
        {0.0f, 0},
        {1.0f, 32767},
        {-1.0f, -32767},
        {1.5f, 32767},
        {-1.5f, -32767},
        {0.5f, 16384},   // 16383.5
        {-0.5f, -16384}, // -16383.5
        {0.25f, 8192},   // 8191.75
        {std::numeric_limits<float>::infinity(), 32767},
        {-std::numeric_limits<float>::infinity(), -32767},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ (PeakFile::quantise (c.value), c.stored) << c.value;

    // Every value a 24-bit sample (and so every 16-bit one) converts to rounds as the
    // library's rounding does.
    int wrong = 0;
    // Runs through all 2^24 values and stops after five failures to keep the log short. A 16-bit
    // sample s equals the 24-bit sample s * 256, which is why both depths are covered.
    for (int32_t sample = -(1 << 23); sample < (1 << 23) && wrong < 5; ++sample)
    {
        const auto value = (float) sample / 8388608.0f;
        // The product is taken in double, where a 24-bit value times a 15-bit one is exact, so
        // std::round sees true halves. In float the product could already have been rounded onto
        // or off a half.
        if (PeakFile::quantise (value) != (int16_t) std::round ((double) value * 32767.0))
        {
            ADD_FAILURE() << "sample " << sample;
            ++wrong;
        }
    }
}

TEST (PeakFileQuantise, ManyAtOnceGiveTheValuesOfOneAtATime)
{
    // Specials and halves in both arrays at every position of a group of four, and counts
    // that leave every tail length.
    constexpr auto inf = std::numeric_limits<float>::infinity();
    // Besides the clamping cases this holds both zeros, denormals (1.0e-40), values that land on
    // or next to a half after scaling, and the nearest floats just outside -1 and 1.
    const std::vector<float> specials = {0.0f, -0.0f, 1.0f, -1.0f, 1.5f, -1.5f, inf, -inf,
                                         std::numeric_limits<float>::quiet_NaN(), 1.0e-40f, -1.0e-40f,
                                         16383.5f / 32767.0f, -16383.5f / 32767.0f, 0.5f, -0.5f,
                                         std::nextafter (1.0f, 2.0f), std::nextafter (-1.0f, -2.0f)};
    std::vector<float> lowest, highest;
    juce::Random random (5);
    // highest steps through the 17 specials with stride 7. As 17 is prime, each run of 17 visits
    // every special once, and as 17 is odd, four runs move each special through all four positions
    // of a group. The two arrays are independent, so lowest may exceed highest; the pair is
    // expected as given, not sorted.
    for (size_t i = 0; i < 4 * specials.size() + 1000; ++i)
    {
        lowest.push_back (i < specials.size() ? specials[i] : random.nextFloat() * 2.2f - 1.1f);
        highest.push_back (i < 4 * specials.size() ? specials[(i * 7 + 3) % specials.size()]
                                                   : (float) random.nextInt ({-8388608, 8388608}) / 8388608.0f);
    }

    for (const size_t count : {(size_t) 0, (size_t) 1, (size_t) 2, (size_t) 3, (size_t) 5, (size_t) 6, lowest.size()})
    {
        // One block more than requested holds a marker. If the marker changes, the batch version
        // has written past count; with count 0 nothing may be written at all.
        std::vector<PeakBlock> blocks (count + 1, PeakBlock {1234, 4321});
        PeakFile::quantise (lowest.data(), highest.data(), blocks.data(), count);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ (blocks[i], (PeakBlock {PeakFile::quantise (lowest[i]), PeakFile::quantise (highest[i])}))
                << "block " << i << " of " << count << ": " << lowest[i] << ", " << highest[i];
        EXPECT_EQ (blocks[count], (PeakBlock {1234, 4321})) << "written past " << count;
    }
}

TEST_F (PeakFileTest, OneSampleMonoFileIs108BytesWithOneBlockPerLevel)
{
    const auto audio = writeAudio ("one.wav", 1, 1, [] (int, juce::int64) { return -1.0f; });
    const auto peak = folder.getChildFile ("one.peak");
    ASSERT_TRUE (buildPeaks (audio, peak));

    const auto bytes = bytesOf (peak);
    // 48 bytes of header, 3 * 16 of level table and 3 * 4 of blocks make 108. A block is 4 bytes
    // per channel: a 16-bit minimum followed by a 16-bit maximum.
    ASSERT_EQ (bytes.getSize(), 108u);

    // The last four bytes are two 16-bit fields, low byte first: version 1 and header size 0x0030
    // = 48.
    const uint8_t start[] = {0x4B, 0x41, 0x45, 0x50, 0x01, 0x00, 0x30, 0x00};
    EXPECT_EQ (std::memcmp (bytes.getData(), start, sizeof (start)), 0);
    // From here the fixed offsets are checked: sample rate at 8, channel count at 12, length at
    // 16, finest block size at 24, level count at 28 and the position of the level table at 40.
    EXPECT_EQ (readLE (bytes, 8, 4), 48000u);
    EXPECT_EQ (readLE (bytes, 12, 4), 1u);
    EXPECT_EQ (readLE (bytes, 16, 8), 1u);
    EXPECT_EQ (readLE (bytes, 24, 4), 128u);
    EXPECT_EQ (readLE (bytes, 28, 4), 3u);
    for (size_t i = 32; i < 40; ++i)
        EXPECT_EQ (bytes[i], 0) << "byte " << i;
    EXPECT_EQ (readLE (bytes, 40, 8), 48u);

    // Each row is data offset, samples per block and block count, stored in 8 + 4 + 4 bytes. The
    // first data offset is 48 + 3 * 16 = 96, directly after the table, and each level of one mono
    // block adds 4.
    const uint64_t table[3][3] = {{96, 128, 1}, {100, 1024, 1}, {104, 65536, 1}};
    for (size_t level = 0; level < 3; ++level)
    {
        EXPECT_EQ (readLE (bytes, 48 + 16 * level, 8), table[level][0]);
        EXPECT_EQ (readLE (bytes, 56 + 16 * level, 4), table[level][1]);
        EXPECT_EQ (readLE (bytes, 60 + 16 * level, 4), table[level][2]);
        EXPECT_EQ ((int16_t) readLE (bytes, 96 + 4 * level, 2), -32767); // min
        EXPECT_EQ ((int16_t) readLE (bytes, 98 + 4 * level, 2), -32767); // max
    }
}

TEST_F (PeakFileTest, A129SampleFileGivesTwoOneAndOneBlocks)
{
    // Stereo: channel 1 mirrors channel 0; sample 128 alone fills the second finest block.
    const auto audio = writeAudio ("short.wav", 2, 129,
                                   [] (int c, juce::int64 i)
                                   {
                                       // Sample 5 puts a low value into the first block and sample
                                       // 128 is the whole second block, so the finest level shows
                                       // both while the coarser levels must fold them together.
                                       const auto v = i == 128 ? 1.5f : (i == 5 ? -0.5f : 0.25f);
                                       return c == 0 ? v : -v;
                                   });
    // The lambda is called on the spot, so the file is built before open receives its path.
    const auto peak = PeakFile::open (
        [&]
        {
            const auto f = folder.getChildFile ("short.peak");
            EXPECT_TRUE (buildPeaks (audio, f));
            return f;
        }());
    ASSERT_NE (peak, nullptr);
    ASSERT_EQ (peak->getLevels().size(), 3u);
    EXPECT_EQ (peak->getLevels()[0].blockCount, 2u);
    EXPECT_EQ (peak->getLevels()[1].blockCount, 1u);
    EXPECT_EQ (peak->getLevels()[2].blockCount, 1u);
    // Each block takes 2 channels * 4 bytes, so the levels of 2, 1 and 1 blocks start at 96, 112
    // and 120, and the file ends at 128.
    EXPECT_EQ (peak->getLevels()[0].dataOffset, 96u);
    EXPECT_EQ (peak->getLevels()[1].dataOffset, 96u + 2 * 4 * 2);
    EXPECT_EQ (peak->getLevels()[2].dataOffset, 96u + 2 * 4 * 2 + 2 * 4 * 1);
    EXPECT_EQ (peak->getFile().getSize(), 96 + 2 * 4 * (2 + 1 + 1));

    std::vector<PeakBlock> blocks;
    ASSERT_TRUE (peak->readBlocksForRange (128, 0, 129, blocks));
    // Order is block 0 channel 0, block 0 channel 1, then block 1. Channel 1 is the negated
    // signal, so its minimum is the negated maximum of channel 0: {-16384, 8192} becomes {-8192,
    // 16384}.
    const std::vector<PeakBlock> finest {{-16384, 8192}, {-8192, 16384}, {32767, 32767}, {-32767, -32767}};
    EXPECT_EQ (blocks, finest);

    for (const uint32_t coarse : {1024u, 65536u})
    {
        ASSERT_TRUE (peak->readBlocksForRange (coarse, 0, 129, blocks));
        // With 1024 or more samples per block all 129 samples share one block: the -0.5 at sample
        // 5 and the clipped 1.5 at sample 128 become its minimum and maximum.
        const std::vector<PeakBlock> folded {{-16384, 32767}, {-32767, 16384}};
        EXPECT_EQ (blocks, folded) << coarse;
    }
}

TEST_F (PeakFileTest, EveryLevelMatchesASampleBySampleReference)
{
    // Crosses read chunks (32768), a coarsest block (65536) and ends in a partial block, for
    // each sample format the WAV reader converts.
    for (const int bits : {16, 24, 32})
    {
        SCOPED_TRACE (bits);
        juce::Random random (bits);
        // Generated up front and indexed by frame and channel, so a sample's value does not depend
        // on the order in which the writer asks for it.
        std::vector<float> noise (3 * 140000);
        // The range of -1.1 to 1.1 goes slightly past full scale, so clipping is exercised too.
        for (auto& v : noise)
            v = random.nextFloat() * 2.2f - 1.1f;

        const auto audio = folder.getChildFile ("noise" + juce::String (bits) + ".wav");
        ASSERT_TRUE (test::writeWavFile (
            audio, 3, 140000, 44100.0, [&] (int c, juce::int64 i) { return noise[(size_t) (i * 3 + c)]; }, bits));

        const auto peakPath = folder.getChildFile ("noise" + juce::String (bits) + ".peak");
        ASSERT_TRUE (buildPeaks (audio, peakPath));
        const auto peak = PeakFile::open (peakPath);
        ASSERT_NE (peak, nullptr);
        EXPECT_EQ (peak->getSampleRate(), 44100u);
        EXPECT_EQ (peak->getChannelCount(), 3u);
        EXPECT_EQ (peak->getLength(), 140000u);

        const auto reader = openReader (audio);
        for (const uint32_t spb : {128u, 1024u, 65536u})
        {
            std::vector<PeakBlock> blocks;
            ASSERT_TRUE (peak->readBlocksForRange (spb, 0, 140000, blocks));
            EXPECT_EQ (blocks, referenceBlocks (*reader, spb)) << "level " << spb;
        }
    }
}

TEST_F (PeakFileTest, ALongFileScannedInParallelMatchesTheReference)
{
    // Long enough (34 chunks of 32768 samples) for the builder to share the chunks among
    // threads; ends inside a chunk and inside a block.
    constexpr juce::int64 length = 34 * 32768 - 77;
    juce::Random random (7);
    std::vector<float> noise ((size_t) length);
    for (auto& v : noise)
        v = random.nextFloat() * 2.0f - 1.0f;

    const auto audio = folder.getChildFile ("long.wav");
    ASSERT_TRUE (
        test::writeWavFile (audio, 1, length, 48000.0, [&] (int, juce::int64 i) { return noise[(size_t) i]; }));
    const auto path = folder.getChildFile ("long.peak");
    ASSERT_TRUE (buildPeaks (audio, path));
    const auto peak = PeakFile::open (path);
    ASSERT_NE (peak, nullptr);

    const auto reader = openReader (audio);
    for (const uint32_t spb : {128u, 1024u, 65536u})
    {
        std::vector<PeakBlock> blocks;
        ASSERT_TRUE (peak->readBlocksForRange (spb, 0, (uint64_t) length, blocks));
        EXPECT_EQ (blocks, referenceBlocks (*reader, spb)) << "level " << spb;
    }
}

TEST_F (PeakFileTest, BestResolutionIsTheClosestLevelWithTheEarlierWinningTies)
{
    const auto audio = writeAudio ("res.wav", 1, 10, [] (int, juce::int64) { return 0.0f; });
    const auto path = folder.getChildFile ("res.peak");
    ASSERT_TRUE (buildPeaks (audio, path));
    const auto peak = PeakFile::open (path);
    ASSERT_NE (peak, nullptr);

    // Closeness is the plain difference, not the ratio. Halfway between 128 and 1024 is 576, which
    // still goes to 128, and halfway between 1024 and 65536 is 33280, which still goes to 1024.
    // Zero, negative and NaN requests get the finest level.
    const struct
    {
        double samplesPerPixel;
        uint32_t level;
    } cases[] = {
        {0.0, 128},     {-5.0, 128},     {std::nan (""), 128}, {576.0, 128},    {576.5, 1024},
        {1024.0, 1024}, {33280.0, 1024}, {33281.0, 65536},     {1.0e12, 65536},
    };
    for (const auto& c : cases)
        EXPECT_EQ (peak->getBestResolution (c.samplesPerPixel), c.level) << c.samplesPerPixel;

    EXPECT_EQ (PeakFile (path).getBestResolution (576.0), 0u); // not loaded: no levels
}

TEST_F (PeakFileTest, ReadBlocksForRangeCoversTheRequestUpToTheLength)
{
    // A rising ramp makes a block's minimum its first sample, so firstMin tells which block was
    // read. Dividing by 4096 is exact in float.
    const auto audio = writeAudio ("range.wav", 2, 3000, [] (int c, juce::int64 i) { return (float) i / 4096.0f; });
    const auto path = folder.getChildFile ("range.peak");
    ASSERT_TRUE (buildPeaks (audio, path));
    const auto peak = PeakFile::open (path);
    ASSERT_NE (peak, nullptr);
    constexpr auto huge = std::numeric_limits<uint64_t>::max();

    // A range returns each block it touches: samples 100 to 299 lie in blocks 0, 1 and 2. An end
    // past the file stops at its 3000 samples, which is 24 blocks of 128, and sample 2999 lies in
    // block 23, which starts at 2944. Refused are starts at or past the length, ranges that hold
    // no sample, and block sizes that are not a stored level, such as 256.
    const struct
    {
        uint32_t samplesPerBlock;
        uint64_t start, end;
        bool read;
        size_t blocksPerChannel;
        int16_t firstMin; // channel 0 of the first block read
    } cases[] = {
        {1024, 0, 1, true, 1, 0},
        {128, 100, 300, true, 3, 0},
        {128, 128, 129, true, 1, PeakFile::quantise (128.0f / 4096.0f)},
        {128, 2999, 5000, true, 1, PeakFile::quantise (2944.0f / 4096.0f)},
        {128, 0, huge, true, 24, 0},
        {65536, 0, huge, true, 1, 0},
        {128, 3000, 3001, false, 0, 0},
        {128, huge - 1, huge, false, 0, 0},
        {128, 10, 10, false, 0, 0},
        {128, 11, 10, false, 0, 0},
        {256, 0, 100, false, 0, 0},
        {0, 0, 100, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.samplesPerBlock << " [" << c.start << ", " << c.end << ")");
        // Starts with seven entries so that a refused read has to empty the vector, and a
        // successful one has to replace its content and not append.
        std::vector<PeakBlock> blocks (7);
        EXPECT_EQ (peak->readBlocksForRange (c.samplesPerBlock, c.start, c.end, blocks), c.read);
        EXPECT_EQ (blocks.size(), c.blocksPerChannel * 2);
        if (c.read)
        {
            // Guarded by c.read because the vector has no first element after a refused read.
            EXPECT_EQ (blocks[0].min, c.firstMin);
        }
    }

    std::vector<PeakBlock> none;
    EXPECT_FALSE (PeakFile (path).readBlocksForRange (128, 0, 100, none)); // not loaded
}

//==============================================================================
/** A 1000-sample stereo peak file: levels of 8, 1 and 1 blocks at 96, 160 and 168; 176 bytes. */
class CorruptPeakFileTest : public PeakFileTest
{
protected:
    void SetUp() override
    {
        audio = writeAudio ("corrupt.wav", 2, 1000, [] (int c, juce::int64 i) { return c == 0 ? 0.5f : -0.5f; });
        reference = folder.getChildFile ("reference.peak");
        ASSERT_TRUE (buildPeaks (audio, reference));
        // Kept in memory so that each case damages its own copy, and so that a rebuilt file can be
        // compared with it byte for byte.
        referenceBytes = bytesOf (reference);
        ASSERT_EQ (referenceBytes.getSize(), 176u);
    }

    // apply changes the given copy in place; name only labels the failure output.
    struct Corruption
    {
        const char* name;
        std::function<void (juce::MemoryBlock&)> apply;
    };

    // Each entry breaks one rule of an otherwise valid file. Table entry n starts at 48 + 16 * n,
    // with the data offset first, the block size 8 bytes in and the block count 12 bytes in, so 56
    // + 16 is the block size of level 1 and 60 the block count of level 0.
    static std::vector<Corruption> corruptions()
    {
        // Used for offsets whose sum wraps. A table at all - 8 plus its 48 bytes ends at 39 in
        // 64-bit arithmetic, which is inside the 176-byte file, so a plain \"offset + size <= file
        // size\" test would accept it.
        constexpr auto all = std::numeric_limits<uint64_t>::max();
        // Captures by copy: the returned function runs long after offset, size and value have gone
        // out of scope.
        const auto set = [] (size_t offset, int size, uint64_t value)
        { return [=] (juce::MemoryBlock& b) { writeLE (b, offset, size, value); }; };
        const auto truncate = [] (size_t size) { return [=] (juce::MemoryBlock& b) { b.setSize (size); }; };
        // Many numbers sit just past a limit. Four table entries would reach byte 112 while the
        // data starts at 96; 1000 samples need 8 blocks, so 7 are too few; 1536 is no multiple of
        // 1024. A channel count of 0x40000000 times 4 bytes is 2^32, which becomes 0 if calculated
        // in 32 bits.
        return {
            {"empty", truncate (0)},
            {"cut inside the header", truncate (47)},
            {"cut inside the level table", truncate (60)},
            {"cut inside the finest level", truncate (120)},
            {"one byte short", truncate (175)},
            {"wrong magic", set (0, 1, 'X')},
            {"version 2", set (4, 2, 2)},
            {"header size 40", set (6, 2, 40)},
            {"flag byte set", set (32, 1, 1)},
            {"reserved byte 33 set", set (33, 1, 1)},
            {"reserved byte 34 set", set (34, 1, 1)},
            {"no channels", set (12, 4, 0)},
            {"huge channel count", set (12, 4, 0x40000000)},
            {"largest channel count", set (12, 4, 0xFFFFFFFF)},
            {"length beyond the blocks", set (16, 8, 100000)},
            {"largest length", set (16, 8, all)},
            {"no finest block size", set (24, 4, 0)},
            {"finest block size unlike level 0", set (24, 4, 256)},
            {"no levels", set (28, 4, 0)},
            {"huge level count", set (28, 4, 0xFFFFFFFF)},
            {"level table runs into the data", set (28, 4, 4)},
            {"level table over the header", set (40, 8, 0)},
            {"level table past the end", set (40, 8, 1000)},
            {"level table offset wraps", set (40, 8, all - 8)},
            {"data over the header", set (48, 8, 0)},
            {"data over the level table", set (48, 8, 64)},
            {"data past the end", set (48, 8, 0x10000)},
            {"data offset wraps", set (48, 8, all - 7)},
            {"levels overlap", set (64, 8, 96)},
            {"levels out of order", set (56 + 16, 4, 64)},
            {"block size not a multiple", set (56 + 32, 4, 1536)},
            {"zero block size", set (56 + 16, 4, 0)},
            {"too few blocks", set (60, 4, 7)},
            {"huge block count", set (60 + 16, 4, 0xFFFFFFFF)},
        };
    }

    juce::File audio, reference;
    juce::MemoryBlock referenceBytes;
};

TEST_F (CorruptPeakFileTest, AMalformedHeaderOrLevelTableDoesNotOpen)
{
    for (const auto& corruption : corruptions())
    {
        SCOPED_TRACE (corruption.name);
        auto bytes = referenceBytes;
        corruption.apply (bytes);
        const auto path = folder.getChildFile ("bad.peak");
        ASSERT_TRUE (writeBytes (path, bytes));
        // Rules out a missing file as the reason for the refusal, which matters most for the case
        // with no bytes.
        ASSERT_TRUE (path.existsAsFile());

        PeakFile peak (path);
        // Loading and opening are both checked: a failed load must leave no levels behind in the
        // object, and open must turn the same failure into null.
        EXPECT_FALSE (peak.load());
        EXPECT_FALSE (peak.isValid());
        EXPECT_TRUE (peak.getLevels().empty());
        EXPECT_EQ (PeakFile::open (path), nullptr);
    }
}

TEST_F (CorruptPeakFileTest, UnreadReservedBytesAndTrailingBytesStillOpen)
{
    auto bytes = referenceBytes;
    // Bytes 32 to 34 must be zero for a file to open, while 35 to 39 are ignored. Data after the
    // last level is accepted too: the file grows from 176 to 180 bytes.
    for (size_t i = 35; i < 40; ++i)
        bytes[i] = (char) 0xFF;
    bytes.append ("junk", 4);
    const auto path = folder.getChildFile ("lenient.peak");
    ASSERT_TRUE (path.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_NE (PeakFile::open (path), nullptr);
}

TEST_F (CorruptPeakFileTest, TheCacheRebuildsACorruptFileItFindsAtTheTarget)
{
    const auto target = folder.getChildFile ("cache/target.peak");
    // The folder must exist before the request, because the cache refuses a target whose folder is
    // missing.
    target.getParentDirectory().createDirectory();
    PeakCacheManager::get().setResolvePeakStorageTargetFn (
        [target] (const juce::File&, const std::optional<juce::String>&) {
            return std::optional<PeakCacheManager::PeakStorageTarget> ({target, "corrupt-test"});
        });

    const auto reader = openReader (audio);
    auto cases = corruptions();
    // These two do not match the request below for 2 channels at 48000 Hz. They are added only
    // here, because the list is shared with the test that expects a plain open to fail.
    cases.push_back ({"one channel", [] (juce::MemoryBlock& b) { writeLE (b, 12, 4, 1); }});
    cases.push_back ({"other sample rate", [] (juce::MemoryBlock& b) { writeLE (b, 8, 4, 44100); }});

    for (const auto& corruption : cases)
    {
        SCOPED_TRACE (corruption.name);
        auto bytes = referenceBytes;
        corruption.apply (bytes);
        ASSERT_TRUE (writeBytes (target, bytes));
        // Newer than the audio, so only its content can condemn it.
        std::filesystem::last_write_time (fsPath (target),
                                          std::filesystem::last_write_time (fsPath (audio)) + std::chrono::seconds (1));

        // The pointer lives for one pass of the loop. If it were kept, the next request under the
        // same identity would be answered with the live object and the newly damaged file would
        // not be looked at.
        const auto peak = PeakCacheManager::get().getOrBuildPeakFile (audio, *reader, 1000, 2, 48000, std::nullopt);
        ASSERT_NE (peak, nullptr);
        EXPECT_TRUE (peak->isValid());
        EXPECT_EQ (bytesOf (target), referenceBytes);
    }
    EXPECT_EQ (countTemporaryFiles (target.getParentDirectory()), 0);
    // The manager is shared between tests, so the resolver has to go; otherwise it would keep
    // pointing later requests at this test's folder.
    PeakCacheManager::get().setResolvePeakStorageTargetFn ({});
}

//==============================================================================
class PeakCacheManagerTest : public PeakFileTest
{
protected:
    void SetUp() override
    {
        audio = writeAudio ("cached.wav", 2, 5000, [] (int c, juce::int64 i) { return c == 0 ? 0.5f : -0.25f; });
        reader = openReader (audio);
        ASSERT_NE (reader, nullptr);
        target = folder.getChildFile ("peaks/cached.peak");
        target.getParentDirectory().createDirectory();
        useTarget (target, "identity");
    }

    // Runs even when the test or SetUp stopped at a fatal assertion, so the resolver does not stay
    // behind in the shared manager.
    void TearDown() override { PeakCacheManager::get().setResolvePeakStorageTargetFn ({}); }

    // The lambda owns copies of both arguments, since the manager keeps it after this call
    // returns.
    static void useTarget (const juce::File& peakFile, const juce::String& identity)
    {
        PeakCacheManager::get().setResolvePeakStorageTargetFn (
            [peakFile, identity] (const juce::File&, const std::optional<juce::String>&) {
                return std::optional<PeakCacheManager::PeakStorageTarget> ({peakFile, identity});
            });
    }

    // Asks with the real shape of the audio file. A test that ignores the returned pointer
    // releases the peak file at once, so its next request has to go to the disk.
    std::shared_ptr<PeakFile> request()
    {
        return PeakCacheManager::get().getOrBuildPeakFile (audio, *reader, 5000, 2, 48000, std::nullopt);
    }

    /** Changes the first block's stored minimum, so a reused file can be told from a rebuilt one. */
    void tamperWithTarget()
    {
        // Offset 96 is the minimum of channel 0 in the first block. Block values are not part of
        // the validity checks, so the file still opens, and 1234 cannot be confused with the 16384
        // that a build stores for 0.5.
        auto bytes = bytesOf (target);
        writeLE (bytes, 96, 2, 1234);
        ASSERT_TRUE (target.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    // Must come after tamperWithTarget, because rewriting the file gives it a new modification
    // time.
    void setTargetTimeRelativeToAudio (std::chrono::milliseconds offset)
    {
        std::filesystem::last_write_time (fsPath (target), std::filesystem::last_write_time (fsPath (audio)) + offset);
    }

    // Reads the file on disk and not an open PeakFile, so it shows what the last request left
    // there.
    int16_t firstStoredMinimum() { return (int16_t) readLE (bytesOf (target), 96, 2); }

    juce::File audio, target;
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader;
};

TEST_F (PeakCacheManagerTest, NoResolverOrNoUsableTargetGivesNoPeakFile)
{
    PeakCacheManager::get().setResolvePeakStorageTargetFn ({});
    EXPECT_EQ (request(), nullptr);

    // A resolver may also decline by returning no target, which has the same effect as having no
    // resolver.
    PeakCacheManager::get().setResolvePeakStorageTargetFn (
        [] (const juce::File&, const std::optional<juce::String>&)
        { return std::optional<PeakCacheManager::PeakStorageTarget>(); });
    EXPECT_EQ (request(), nullptr);

    useTarget (juce::File(), "identity");
    EXPECT_EQ (request(), nullptr);

    useTarget (target, "");
    EXPECT_EQ (request(), nullptr);
    // The refused requests must not have created anything at the target.
    EXPECT_FALSE (target.exists());

    useTarget (folder.getChildFile ("missing-folder/x.peak"), "elsewhere");
    EXPECT_EQ (request(), nullptr); // cannot be written
}

TEST_F (PeakCacheManagerTest, PassesTheAudioFileAndIdToTheResolver)
{
    juce::File seenFile;
    std::optional<juce::String> seenId;
    PeakCacheManager::get().setResolvePeakStorageTargetFn (
        [&] (const juce::File& f, const std::optional<juce::String>& id)
        {
            seenFile = f;
            seenId = id;
            return std::optional<PeakCacheManager::PeakStorageTarget> ({target, "identity"});
        });
    // The last argument is the id that the resolver receives as its second parameter; the cache
    // hands it on unchanged.
    EXPECT_NE (PeakCacheManager::get().getOrBuildPeakFile (audio, *reader, 5000, 2, 48000, juce::String ("abc")),
               nullptr);
    EXPECT_EQ (seenFile, audio);
    EXPECT_EQ (seenId, juce::String ("abc"));
}

TEST_F (PeakCacheManagerTest, BuildsOnceAndSharesTheLiveFileUnderItsIdentity)
{
    // Holding this pointer is what keeps the file live. The request after the deletion must return
    // the same object and not merely an equal one.
    const auto first = request();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getFile(), target);
    EXPECT_EQ (first->getLength(), 5000u);

    target.deleteFile(); // a live file is shared without looking at the disk
    EXPECT_EQ (request(), first);
}

TEST_F (PeakCacheManagerTest, AFileNotOlderThanItsAudioIsReusedUntouched)
{
    ASSERT_NE (request(), nullptr);
    tamperWithTarget();
    // An equal time is the boundary and counts as not older, so the file is reused.
    setTargetTimeRelativeToAudio (std::chrono::milliseconds (0));
    // Taken after the time was set, so any later write would show as a difference in either the
    // time or the bytes.
    const auto timeBefore = std::filesystem::last_write_time (fsPath (target));
    const auto bytesBefore = bytesOf (target);

    const auto reused = request();
    ASSERT_NE (reused, nullptr);
    EXPECT_EQ (bytesOf (target), bytesBefore);
    EXPECT_EQ (std::filesystem::last_write_time (fsPath (target)), timeBefore);
    EXPECT_EQ (firstStoredMinimum(), 1234);
}

TEST_F (PeakCacheManagerTest, AFileAMillisecondOlderThanItsAudioIsRebuilt)
{
    ASSERT_NE (request(), nullptr);
    tamperWithTarget();
    // One millisecond is enough to make the file stale, so the comparison must be finer than whole
    // seconds.
    setTargetTimeRelativeToAudio (std::chrono::milliseconds (-1));

    ASSERT_NE (request(), nullptr);
    EXPECT_EQ (firstStoredMinimum(), PeakFile::quantise (0.5f));
}

TEST_F (PeakCacheManagerTest, AFileOfAnotherShapeIsRebuilt)
{
    // Each row differs from the real shape of 5000 samples, 2 channels and 48000 Hz in one number,
    // so each comparison is tested by itself.
    const struct
    {
        const char* name;
        uint64_t length;
        uint32_t channels, rate;
    } otherShapes[] = {{"length", 4999, 2, 48000}, {"channels", 5000, 1, 48000}, {"rate", 5000, 2, 44100}};

    for (const auto& shape : otherShapes)
    {
        SCOPED_TRACE (shape.name);
        // The shape passed here only decides whether an existing file fits. What gets built
        // follows the reader, which is why the plain request() below matches the file.
        ASSERT_NE (PeakCacheManager::get().getOrBuildPeakFile (audio, *reader, shape.length, shape.channels, shape.rate,
                                                               std::nullopt),
                   nullptr);
        tamperWithTarget();
        // Makes the file newer than its audio, so a later rebuild can only come from the differing
        // shape.
        setTargetTimeRelativeToAudio (std::chrono::seconds (1));
        ASSERT_NE (request(), nullptr);
        EXPECT_EQ (firstStoredMinimum(), 1234); // matched: reused

        // Asked for under the other shape, the same file no longer fits and is rebuilt.
        const auto rebuilt = PeakCacheManager::get().getOrBuildPeakFile (audio, *reader, shape.length, shape.channels,
                                                                         shape.rate, std::nullopt);
        ASSERT_NE (rebuilt, nullptr);
        EXPECT_EQ (firstStoredMinimum(), PeakFile::quantise (0.5f));
    }
}

//==============================================================================
TEST_F (PeakFileTest, OptionsAndUnreadableAudioAreRefused)
{
    const auto audio = writeAudio ("opts.wav", 1, 300, [] (int, juce::int64) { return 0.1f; });
    const auto reader = openReader (audio);
    const auto path = folder.getChildFile ("opts.peak");
    ASSERT_TRUE (PeakFileBuilder().build (*reader, path));
    const auto before = bytesOf (path);

    PeakFileBuilder::BuildOptions handle;
    // What the handle points to does not matter here; a build that is given this one is refused
    // before the existing file changes.
    handle.sharedHandle = std::make_shared<int> (1);
    EXPECT_FALSE (PeakFileBuilder().build (*reader, path, handle));
    EXPECT_EQ (bytesOf (path), before); // a refused build leaves the old file

    EXPECT_FALSE (PeakFileBuilder().build (*reader, folder.getChildFile ("no/such/folder/x.peak")));

    // An unmapped reader cannot read its samples.
    juce::WavAudioFormat wav;
    // Created directly instead of through openReader, which would map the file.
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> unmapped (wav.createMemoryMappedReader (audio));
    EXPECT_FALSE (PeakFileBuilder().build (*unmapped, folder.getChildFile ("unmapped.peak")));
    // A build that fails while reading must not leave a partial file at its destination.
    EXPECT_FALSE (folder.getChildFile ("unmapped.peak").exists());

    // The flag byte is written, and no reader accepts it.
    PeakFileBuilder::BuildOptions flagged;
    flagged.flag = true;
    const auto flaggedPath = folder.getChildFile ("flagged.peak");
    ASSERT_TRUE (PeakFileBuilder().build (*reader, flaggedPath, flagged));
    // Offset 32 is the flag byte. The build itself succeeds; it is the opening that refuses a
    // value other than zero.
    EXPECT_EQ (bytesOf (flaggedPath)[32], 1);
    EXPECT_EQ (PeakFile::open (flaggedPath), nullptr);

    EXPECT_EQ (countTemporaryFiles (folder.getFolder()), 0);
    EXPECT_EQ (PeakFileBuilder::getMinSamplesPerBlock(), 128u);
}

TEST_F (PeakFileTest, ARebuildNeverChangesAFileThatIsAlreadyOpen)
{
    const auto loud = writeAudio ("loud.wav", 1, 2000, [] (int, juce::int64) { return 0.75f; });
    const auto quiet = writeAudio ("quiet.wav", 1, 2000, [] (int, juce::int64) { return -0.125f; });
    const auto path = folder.getChildFile ("shared.peak");

    ASSERT_TRUE (buildPeaks (loud, path));
    // Held across the second build. Its blocks must keep the loud values, so a rebuild has to put
    // a new file at the path and not overwrite the old one in place.
    const auto opened = PeakFile::open (path);
    ASSERT_NE (opened, nullptr);

    ASSERT_TRUE (buildPeaks (quiet, path));

    std::vector<PeakBlock> blocks;
    ASSERT_TRUE (opened->readBlocksForRange (128, 0, 2000, blocks));
    // 2000 samples at 128 per block round up to 16 blocks of one channel.
    ASSERT_EQ (blocks.size(), 16u);
    for (const auto& b : blocks)
        EXPECT_EQ (b, (PeakBlock {PeakFile::quantise (0.75f), PeakFile::quantise (0.75f)}));

    // A new open finds the new content, while the object opened earlier keeps the old one.
    const auto reopened = PeakFile::open (path);
    ASSERT_NE (reopened, nullptr);
    ASSERT_TRUE (reopened->readBlocksForRange (128, 0, 2000, blocks));
    EXPECT_EQ (blocks[0], (PeakBlock {PeakFile::quantise (-0.125f), PeakFile::quantise (-0.125f)}));
    EXPECT_EQ (countTemporaryFiles (folder.getFolder()), 0);
}

TEST_F (PeakFileTest, RacingBuildersLeaveOneWholeFileThatReadersAlwaysSeeWhole)
{
    const auto audio =
        writeAudio ("race.wav", 2, 70000, [] (int c, juce::int64 i) { return std::sin ((float) i * 0.01f); });
    const auto path = folder.getChildFile ("race.peak");
    const auto expectedPath = folder.getChildFile ("expected.peak");
    ASSERT_TRUE (buildPeaks (audio, expectedPath));
    const auto expected = bytesOf (expectedPath);
    // Built once before the threads start; otherwise the reading thread could find no file yet and
    // count that as a failure.
    ASSERT_TRUE (buildPeaks (audio, path));

    // Must equal the number of builder threads. Each one subtracts itself after its last build,
    // and the reading thread stops at 0.
    std::atomic<int> buildersRunning {4};
    std::atomic<int> failedBuilds {0}, failedOpens {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&]
            {
                // Every thread opens its own reader, so the builders share nothing but the path. A
                // failed build is counted and the loop goes on, so the decrement below is always
                // reached.
                const auto reader = openReader (audio);
                for (int i = 0; i < 6; ++i)
                    if (reader == nullptr || ! PeakFileBuilder().build (*reader, path))
                        ++failedBuilds;
                --buildersRunning;
            });
    threads.emplace_back (
        [&]
        {
            while (buildersRunning > 0)
            {
                const auto peak = PeakFile::open (path);
                std::vector<PeakBlock> blocks;
                // An open during a build must give a complete file, the old or the new one.
                // Reading the coarsest level also reaches the data at the end of the file.
                if (peak == nullptr || ! peak->readBlocksForRange (65536, 0, 70000, blocks))
                    ++failedOpens;
            }
        });
    for (auto& t : threads)
        t.join();

    EXPECT_EQ (failedBuilds, 0);
    EXPECT_EQ (failedOpens, 0);
    // All 24 builds use the same audio, so whichever finishes last must leave the same bytes as a
    // single undisturbed build.
    EXPECT_EQ (bytesOf (path), expected);
    EXPECT_EQ (countTemporaryFiles (folder.getFolder()), 0);
}

//==============================================================================
TEST (PeakFileRules, BlockCountAndSampleRateRoundingAreSharedByWriterAndReader)
{
    // The two counts differ for an empty file: no block is needed to cover it, yet a level keeps
    // one. In the last row length + 127 would wrap to 126 and give 0 blocks, so the rounding up
    // must not be done with that sum.
    const struct
    {
        uint64_t length;
        uint32_t samplesPerBlock;
        uint64_t covering, level;
    } counts[] = {
        {0, 128, 0, 1}, {1, 128, 1, 1}, {128, 128, 1, 1}, {129, 128, 2, 2}, {129, 1024, 1, 1},
        {65536, 65536, 1, 1}, {65537, 65536, 2, 2}, {std::numeric_limits<uint64_t>::max(), 128, (1ull << 57), (1ull << 57)},
    };
    for (const auto& c : counts)
    {
        EXPECT_EQ (PeakFile::blocksCovering (c.length, c.samplesPerBlock), c.covering) << c.length;
        EXPECT_EQ (PeakFile::levelBlockCount (c.length, c.samplesPerBlock), c.level) << c.length;
    }

    // Halves round up, and a rate with no usable 32-bit value becomes 0: negative numbers, NaN,
    // infinity, and 5.0e9, which is above the limit of 4294967295.
    const struct
    {
        double rate;
        uint32_t rounded;
    } rates[] = {
        {48000.0, 48000}, {44100.5, 44101}, {44100.49, 44100}, {0.5, 1}, {0.0, 0}, {-48000.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 0}, {5.0e9, 0},
    };
    for (const auto& r : rates)
        EXPECT_EQ (PeakFile::roundSampleRate (r.rate), r.rounded) << r.rate;

    // The painter's threshold is the finest level the builder writes, not a copy of it.
    EXPECT_EQ (PeakFileBuilder::getMinSamplesPerBlock(), PeakFileBuilder::levelSamplesPerBlock.front());
}

TEST_F (PeakFileTest, AFifoOrFolderAtThePathIsRefusedWithoutWaiting)
{
    const auto fifo = folder.getChildFile ("fifo.peak");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // Opening a FIFO for reading normally waits until a writer appears. Loading on another thread
    // lets the test notice this after five seconds and not hang itself.
    auto loading = std::async (std::launch::async, [&] { return PeakFile (fifo).load(); });
    const auto finished = loading.wait_for (std::chrono::seconds (5)) == std::future_status::ready;
    // The destructor of a future from std::async waits for its task, so a blocked load must be
    // released before the test can return.
    if (! finished)
    {
        // Release the blocked open so the test can end: a writer lets it through.
        const int writer = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        loading.wait();
        if (writer >= 0)
            ::close (writer);
    }
    EXPECT_TRUE (finished) << "loading a FIFO blocked";
    EXPECT_FALSE (loading.get());

    const auto directory = folder.getChildFile ("dir.peak");
    ASSERT_TRUE (directory.createDirectory());
    EXPECT_EQ (PeakFile::open (directory), nullptr);
}

TEST_F (PeakFileTest, TemporaryFilesOfDeadBuildsAreRemovedWhenTheCacheFolderIsNextUsed)
{
    const auto peaks = folder.getChildFile ("peaks");
    ASSERT_TRUE (peaks.createDirectory());

    // Left by a build that crashed; one still being written by a live build (it holds the
    // lock); and files that are not ours.
    const auto abandoned = peaks.getChildFile ("a.wav.peak.0b1c.tmp");
    const auto live = peaks.getChildFile ("b.wav.peak.9f8e.tmp");
    const auto foreign = peaks.getChildFile ("notes.tmp");
    const auto finished = peaks.getChildFile ("c.peak");
    // The live file is left out because createAndLock creates it.
    for (const auto& f : {abandoned, foreign, finished})
        ASSERT_TRUE (f.replaceWithText ("x"));
    // The lock has to stay held until the checks at the end. It is the one thing that tells this
    // file from the abandoned one, since both names follow the same pattern.
    const auto liveLock = platform::ExclusivelyLockedFile::createAndLock (live);
    ASSERT_NE (liveLock, nullptr);

    const auto audio = writeAudio ("audio.wav", 1, 300, [] (int, juce::int64) { return 0.1f; });
    const auto reader = openReader (audio);
    PeakCacheManager::get().setResolvePeakStorageTargetFn (
        [peaks] (const juce::File&, const std::optional<juce::String>&) {
            return std::optional<PeakCacheManager::PeakStorageTarget> ({peaks.getChildFile ("audio.peak"), "tmp-test"});
        });
    const auto peakFile = PeakCacheManager::get().getOrBuildPeakFile (audio, *reader, 300, 1, 48000, std::nullopt);
    // Cleared before the first assertion that could end the test, because this fixture has no
    // TearDown that would do it.
    PeakCacheManager::get().setResolvePeakStorageTargetFn ({});

    ASSERT_NE (peakFile, nullptr);
    EXPECT_FALSE (abandoned.exists());
    EXPECT_TRUE (live.exists());
    EXPECT_TRUE (foreign.exists());
    EXPECT_TRUE (finished.exists());
}

//==============================================================================
TEST_F (PeakFileTest, IntegerWavsGiveTheSamePeaksThroughTheMappingAsThroughTheFrameworkReader)
{
    // Long enough for several scanning threads; both ends of the range in every channel.
    const auto valueAt = [] (int channel, juce::int64 i)
    {
        // The remainder runs from 0 to 4000, so v covers -1 to 1. Every 9973rd frame is forced to
        // full scale, positive in channel 0 and negative in the other, to test both ends of the
        // integer range.
        const auto v = (float) ((i * (channel + 5)) % 4001) / 2000.0f - 1.0f;
        return i % 9973 == 0 ? (channel == 0 ? 1.0f : -1.0f) : v;
    };

    for (const int bits : {16, 24})
    {
        const auto audio = folder.getChildFile ("int" + juce::String (bits) + ".wav");
        ASSERT_TRUE (test::writeWavFile (audio, 2, 600001, 48000.0, valueAt, bits));

        const auto mappedPeak = folder.getChildFile ("mapped.peak");
        const auto streamedPeak = folder.getChildFile ("streamed.peak");
        ASSERT_TRUE (buildPeaks (audio, mappedPeak));

        juce::WavAudioFormat wav;
        // createReaderFor takes ownership of the stream, hence release(); the true argument makes
        // it delete the stream if the file cannot be opened.
        std::unique_ptr<juce::AudioFormatReader> streamed (wav.createReaderFor (audio.createInputStream().release(), true));
        ASSERT_NE (streamed, nullptr);
        ASSERT_TRUE (PeakFileBuilder().build (*streamed, streamedPeak));

        // The mapped and the streamed route must agree on every byte, header included, so it makes
        // no difference to the file which kind of reader built it.
        EXPECT_EQ (bytesOf (mappedPeak), bytesOf (streamedPeak)) << bits << "-bit";
    }
}

} // namespace

TEST_F (PeakFileTest, AFixedStereoFixtureBuildsTheSameBytesAsEver)
{
    // Readers of peak files already on disk rely on every byte staying as it was written:
    // this fixture's file, built once and checked by its digest. Long enough for several
    // scanning threads; ends inside a read chunk and inside a block; both ends of the range.
    constexpr juce::int64 length = 34 * 32768 - 77;
    const auto audio = folder.getChildFile ("fixture.wav");
    ASSERT_TRUE (test::writeWavFile (
        audio, 2, length, 48000.0,
        [] (int channel, juce::int64 i)
        {
            // Full scale at every 7919th frame, starting with frame 0. The other samples follow
            // integer formulas, so the fixture needs no random generator.
            if (i % 7919 == 0)
                return channel == 0 ? 1.0f : -1.0f;
            // The remainder runs from 0 to 8190, giving -1 to 1. Adding i >> 9 shifts the pattern
            // by one step every 512 frames, so blocks do not simply repeat.
            return (float) ((i * (2 * channel + 3) + (i >> 9)) % 8191) / 4095.0f - 1.0f;
        },
        24));

    const auto path = folder.getChildFile ("fixture.peak");
    ASSERT_TRUE (buildPeaks (audio, path));
    const auto bytes = bytesOf (path);
    // 1114035 samples need 8704, 1088 and 17 blocks. At 8 bytes each plus the 96 bytes before the
    // data, the file has 78568 bytes.
    EXPECT_EQ (bytes.getSize(), 96u + 2 * 4 * (8704u + 1088u + 17u));
    // FNV-1a, 64 bits.
    uint64_t digest = 14695981039346656037ull;
    // The cast stops a negative char from flipping the upper bits of the digest. The
    // multiplication is meant to wrap at 64 bits.
    for (size_t i = 0; i < bytes.getSize(); ++i)
        digest = (digest ^ (uint8_t) bytes[i]) * 1099511628211ull;
    // A mismatch means that the file's bytes have changed, through the layout, the rounding or the
    // fixture's own samples. Entering a new number here would accept files that differ from those
    // already on disk.
    EXPECT_EQ (digest, 7194516346850711671ull);
}
