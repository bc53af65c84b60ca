#include "Model/AudioFile.h"
#include "Model/SequentialAudioFileReads.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <cstring>
#include <thread>

// AudioFile reads through its own conversion (and, on a thread that asked for sequential
// reads, through buffered file reads) must give what the framework's WAV reader gives.

namespace
{
float rampValue (int channel, juce::int64 i)
{
    // Crosses zero and reaches both ends of the range, differently per channel.
    const auto phase = (float) ((i * (channel + 3)) % 2001) / 1000.0f - 1.0f;
    return channel == 1 ? -phase : phase;
}

/** What the framework's reader gives for [start, start + n) (silence outside the file). */
juce::AudioBuffer<float> frameworkRead (const juce::File& file, int channels, juce::int64 start, int n)
{
    juce::AudioBuffer<float> buffer (channels, n);
    buffer.clear();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    const auto first = std::max<juce::int64> (0, start);
    const auto last = std::min<juce::int64> (reader->lengthInSamples, start + n);
    if (first < last)
        reader->read (&buffer, (int) (first - start), (int) (last - first), first, true, true);
    return buffer;
}

void expectSameBits (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual,
                     const std::string& what)
{
    ASSERT_EQ (expected.getNumChannels(), actual.getNumChannels()) << what;
    ASSERT_EQ (expected.getNumSamples(), actual.getNumSamples()) << what;
    for (int c = 0; c < expected.getNumChannels(); ++c)
        EXPECT_EQ (std::memcmp (expected.getReadPointer (c), actual.getReadPointer (c),
                                sizeof (float) * (size_t) expected.getNumSamples()),
                   0)
            << what << ", channel " << c;
}

struct ReadCase
{
    juce::int64 start;
    int length;
};

class AudioFileConversionTest : public ::testing::TestWithParam<int>
{
protected:
    juce::File writeFile (const juce::String& name, juce::int64 length, int channels = 2)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (test::writeWavFile (file, channels, length, 48000.0, rampValue, GetParam()));
        return file;
    }

    test::TemporaryFolder folder;
};

// Forward, backward, across the window, longer than a window, and beyond both ends.
const ReadCase readCases[] = {{0, 512},    {512, 512}, {100, 1}, {43000, 2000}, {5, 100000},
                              {99990, 50}, {-7, 20},   {3, 3},   {90000, 700},  {0, 120000}};

TEST_P (AudioFileConversionTest, ReadsGiveTheFrameworkReadersValuesWithAndWithoutSequentialReads)
{
    constexpr juce::int64 length = 100003;
    const auto file = writeFile ("ramp.wav", length);
    const auto audio = AudioFile::get (file);
    ASSERT_NE (audio, nullptr);
    ASSERT_NE (audio->getMappedSamples(), nullptr);

    for (const bool sequential : {false, true})
    {
        std::optional<SequentialAudioFileReads> scope;
        if (sequential)
            scope.emplace();

        for (const auto& c : readCases)
        {
            const auto what = std::string (sequential ? "sequential" : "mapped") + " read from " +
                              std::to_string (c.start) + " for " + std::to_string (c.length);
            expectSameBits (frameworkRead (file, 2, c.start, c.length), audio->read (c.start, c.length), what);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (IntegerAndFloatWavs, AudioFileConversionTest, ::testing::Values (16, 24, 32),
                          [] (const auto& info) { return "Bits" + std::to_string (info.param); });

class SequentialAudioFileReadsTest : public ::testing::Test
{
protected:
    test::TemporaryFolder folder;
};

TEST_F (SequentialAudioFileReadsTest, AFileReplacedOnDiskKeepsReadingWhatItsMappingHolds)
{
    const auto file = folder.getChildFile ("replaced.wav");
    ASSERT_TRUE (test::writeWavFile (file, 2, 50000, 48000.0, rampValue, 24));
    const auto audio = AudioFile::get (file);
    ASSERT_NE (audio, nullptr);
    const auto before = audio->read (0, 50000);

    // Same size, other samples, put in place by a rename: the mapping keeps the old file.
    const auto other = folder.getChildFile ("other.wav");
    ASSERT_TRUE (test::writeWavFile (other, 2, 50000, 48000.0, [] (int, juce::int64) { return 0.25f; }, 24));
    ASSERT_EQ (std::rename (other.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);

    const SequentialAudioFileReads scope;
    expectSameBits (before, audio->read (0, 50000), "after the replacement");
}

TEST_F (SequentialAudioFileReadsTest, OnlyTheThreadThatMadeItAndOnlyWhileItLives)
{
    EXPECT_EQ (SequentialAudioFileReads::getForThisThread(), nullptr);
    {
        SequentialAudioFileReads outer;
        EXPECT_EQ (SequentialAudioFileReads::getForThisThread(), &outer);
        {
            SequentialAudioFileReads inner;
            EXPECT_EQ (SequentialAudioFileReads::getForThisThread(), &inner);

            SequentialAudioFileReads* seenElsewhere = &inner;
            std::thread other ([&] { seenElsewhere = SequentialAudioFileReads::getForThisThread(); });
            other.join();
            EXPECT_EQ (seenElsewhere, nullptr);
        }
        EXPECT_EQ (SequentialAudioFileReads::getForThisThread(), &outer);
    }
    EXPECT_EQ (SequentialAudioFileReads::getForThisThread(), nullptr);
}

TEST_F (SequentialAudioFileReadsTest, AFileWhoseObjectWasReplacedAtTheSameAddressIsNotReadFromTheOldWindow)
{
    const auto first = folder.getChildFile ("first.wav");
    const auto second = folder.getChildFile ("second.wav");
    ASSERT_TRUE (test::writeWavFile (first, 1, 1000, 48000.0, [] (int, juce::int64) { return 0.5f; }, 24));
    ASSERT_TRUE (test::writeWavFile (second, 1, 1000, 48000.0, [] (int, juce::int64) { return -0.5f; }, 24));

    SequentialAudioFileReads scope;
    float value = 0.0f;
    float* destination[] = {&value};

    // The windows are keyed by object; a later object of another file must not hit the old
    // entry even where the allocator hands out the same address.
    for (const auto& [file, expected] : {std::pair {first, 0.5f}, std::pair {second, -0.5f}, std::pair {first, 0.5f}})
    {
        const auto audio = AudioFile::get (file);
        ASSERT_NE (audio, nullptr);
        ASSERT_TRUE (scope.read (*audio, destination, 1, 10, 1));
        EXPECT_EQ (value, expected) << file.getFileName();
    }
}
} // namespace
