/*
 * Checks that AudioFile returns the same sample bits as JUCE's WAV reader, whichever way the
 * frames are fetched. Without a SequentialAudioFileReads object on the calling thread, reads use
 * the file mapping; with one they go through buffered file reads, and a thread count above zero
 * adds read-ahead and makes views available. frameworkRead supplies the expected values and
 * expectSameBits compares them. The later tests cover the rules around this: the scope belongs to
 * one thread and nests, and a view holds until its own file is read again.
 */
#include "Model/AudioFile.h"
#include "Model/SequentialAudioFileReads.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

// AudioFile reads through its own conversion (and, on a thread that asked for sequential
// reads, through buffered file reads) must give what the framework's WAV reader gives.

namespace
{
// Channel 0 steps by 3 and repeats every 667 frames, channel 1 steps by 4, repeats every 2001 and
// is negated. Frame 0 is thus -1 in the first channel and 1 in the second, and a wrong offset or
// swapped channels change the values.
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
    // Frames outside the file are never written below, so this is what makes them silent.
    buffer.clear();
    juce::WavAudioFormat wav;
    // The reader takes over the released stream and deletes it, even when no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    // Clips the request to the file and keeps its place in the buffer. Start -7 with 20 frames
    // reads frames 0 to 12 into position 7 onwards, leaving 7 silent frames in front.
    const auto first = std::max<juce::int64> (0, start);
    const auto last = std::min<juce::int64> (reader->lengthInSamples, start + n);
    // Fails when the request lies wholly outside the file; the cleared buffer is then the answer.
    if (first < last)
        reader->read (&buffer, (int) (first - start), (int) (last - first), first, true, true);
    return buffer;
}

// The shape checks are fatal so that memcmp cannot run past the shorter buffer. They leave only
// this function, and the calling test goes on.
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

// A request in frames; start may be negative and the end may lie beyond the file.
struct ReadCase
{
    juce::int64 start;
    int length;
};

// The parameter is the bit depth that writeFile gives its files.
class AudioFileConversionTest : public ::testing::TestWithParam<int>
{
protected:
    juce::File writeFile (const juce::String& name, juce::int64 length, int channels = 2)
    {
        const auto file = folder.getChildFile (name);
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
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
    // Without mapped samples the round that has no scope would not exercise the conversion from
    // the mapping.
    ASSERT_NE (audio->getMappedSamples(), nullptr);

    // No scope: the mapping; 0 threads: buffered reads on this thread; 1 and 3: read ahead.
    for (const int readAheadThreads : {-1, 0, 1, 3})
    {
        // Declared inside the loop, so each scope ends before the next one begins. For -1 it stays
        // empty and the thread has no scope at all.
        std::optional<SequentialAudioFileReads> scope;
        if (readAheadThreads >= 0)
            scope.emplace (readAheadThreads);

        // All requests share one scope, so each finds whatever the earlier ones left buffered,
        // including data from other places in the file.
        for (const auto& c : readCases)
        {
            const auto what = "read-ahead threads " + std::to_string (readAheadThreads) + ", read from " +
                              std::to_string (c.start) + " for " + std::to_string (c.length);
            expectSameBits (frameworkRead (file, 2, c.start, c.length), audio->read (c.start, c.length), what);
        }
    }
}

TEST_P (AudioFileConversionTest, ReadAheadServesInterleavedForwardScansOfSeveralFilesAndAJumpBack)
{
    // What an offline render does: block after block from every clip's file in turn.
    constexpr juce::int64 length = 70001;
    // Mono and stereo files take turns, so buffers set up for one channel count must not be reused
    // wrongly for another.
    const int channels[] = {1, 2, 2};
    std::vector<std::shared_ptr<AudioFile>> audio;
    std::vector<juce::AudioBuffer<float>> scanned;
    for (int i = 0; i < 3; ++i)
    {
        audio.push_back (AudioFile::get (writeFile ("scan" + juce::String (i) + ".wav", length, channels[i])));
        ASSERT_NE (audio.back(), nullptr);
        scanned.emplace_back (channels[i], (int) length);
    }

    {
        const SequentialAudioFileReads scope (2);
        // 70001 is 136 * 512 + 369, so the last block is a short one of 369 frames.
        for (juce::int64 position = 0; position < length; position += 512)
        {
            const auto n = (int) std::min<juce::int64> (512, length - position);
            for (size_t f = 0; f < audio.size(); ++f)
            {
                const auto block = audio[f]->read (position, n);
                // The smaller count keeps copyFrom within both buffers if a read returns an
                // unexpected number of channels; the comparison at the end then reports the
                // difference.
                for (int c = 0; c < std::min (block.getNumChannels(), scanned[f].getNumChannels()); ++c)
                    scanned[f].copyFrom (c, (int) position, block, c, 0, n);
            }
        }

        // Back to the start after the scan: the ring no longer holds it.
        expectSameBits (frameworkRead (juce::File (audio[2]->getFilePath()), 2, 0, 1000), audio[2]->read (0, 1000),
                        "jump back");
    }

    // The scan is compared as a whole, so a frame lost or repeated at any block edge shows up.
    for (size_t f = 0; f < audio.size(); ++f)
        expectSameBits (frameworkRead (juce::File (audio[f]->getFilePath()), channels[f], 0, (int) length), scanned[f],
                        "scan of file " + std::to_string (f));
}

/** The frames [start, start + length) of the file through views, piece after piece; what
    the pieces held is copied out before the next one is asked for. */
std::optional<juce::AudioBuffer<float>> viewedRange (const AudioFile& audio, juce::int64 start, int length)
{
    juce::AudioBuffer<float> out ((int) audio.getChannelCount(), length);
    // The loop has no step of its own: a view may hold fewer frames than asked for, and done
    // advances by what it did hold.
    for (int done = 0; done < length;)
    {
        AudioFile::SampleView view;
        if (! audio.viewReadAhead (start + done, length - done, view))
            return std::nullopt;
        // An empty view would keep the loop from ever ending, and one that is too long or has
        // other channels would make copyFrom write outside the buffer.
        if (view.numChannels != out.getNumChannels() || view.numSamples < 1 || view.numSamples > length - done)
            return std::nullopt;
        for (int c = 0; c < view.numChannels; ++c)
            out.copyFrom (c, done, view.channels[c], view.numSamples);
        done += view.numSamples;
    }
    return out;
}

TEST_P (AudioFileConversionTest, ViewsOfFramesReadAheadHoldTheFrameworkReadersValues)
{
    constexpr juce::int64 length = 100003;
    const auto file = writeFile ("viewed.wav", length);
    const auto audio = AudioFile::get (file);
    ASSERT_NE (audio, nullptr);

    const SequentialAudioFileReads scope (2);
    // Forward, within one block, across block edges, backward, to the last frame.
    const ReadCase inside[] = {{0, 512}, {512, 512}, {8000, 400}, {8100, 20000}, {3, 3}, {99990, 13}, {0, 100003}};
    for (const auto& c : inside)
    {
        const auto viewed = viewedRange (*audio, c.start, c.length);
        ASSERT_TRUE (viewed.has_value()) << "from " << c.start << " for " << c.length;
        expectSameBits (frameworkRead (file, 2, c.start, c.length), *viewed,
                        "view from " + std::to_string (c.start) + " for " + std::to_string (c.length));
    }

    // Ranges that reach outside the file hold silence: those are read, not viewed.
    AudioFile::SampleView view;
    // One frame before the start, five past the end, and an empty range: each is refused outright,
    // not shortened to the part that exists.
    EXPECT_FALSE (audio->viewReadAhead (-1, 10, view));
    EXPECT_FALSE (audio->viewReadAhead (length - 5, 10, view));
    EXPECT_FALSE (audio->viewReadAhead (0, 0, view));
}

// The bit depths become test names such as Bits24.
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
    // Read before any scope exists, so these values come through the mapping.
    const auto before = audio->read (0, 50000);

    // Same size, other samples, put in place by a rename: the mapping keeps the old file.
    const auto other = folder.getChildFile ("other.wav");
    // A constant 0.25 differs from the ramp, while the equal length means that the file size
    // cannot give the replacement away.
    ASSERT_TRUE (test::writeWavFile (other, 2, 50000, 48000.0, [] (int, juce::int64) { return 0.25f; }, 24));
    // On POSIX, rename puts the new file under the old path, while an existing mapping still
    // refers to the old file's contents.
    ASSERT_EQ (std::rename (other.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);

    // Made after the replacement: if the buffered reads simply opened the path again, they would
    // return 0.25 here.
    const SequentialAudioFileReads scope;
    expectSameBits (before, audio->read (0, 50000), "after the replacement");
}

TEST_F (SequentialAudioFileReadsTest, OnlyTheThreadThatMadeItAndOnlyWhileItLives)
{
    EXPECT_EQ (SequentialAudioFileReads::getForThisThread(), nullptr);
    {
        // Scopes nest. The inner one takes over while it lives, and its end brings the outer one
        // back instead of leaving the thread without any.
        SequentialAudioFileReads outer;
        EXPECT_EQ (SequentialAudioFileReads::getForThisThread(), &outer);
        {
            SequentialAudioFileReads inner;
            EXPECT_EQ (SequentialAudioFileReads::getForThisThread(), &inner);

            // Starts as a non-null pointer, so the null checked below can only come from the other
            // thread's own lookup. The join makes it readable here.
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

    for (const int readAheadThreads : {0, 2})
    {
        // One scope spans all three rounds, so the windows filled for one file are still around
        // when the next is read.
        SequentialAudioFileReads scope (readAheadThreads);
        float value = 0.0f;
        float* destination[] = {&value};

        // The windows are keyed by object; a later object of another file must not hit the old
        // entry even where the allocator hands out the same address.
        for (const auto& [file, expected] :
             {std::pair {first, 0.5f}, std::pair {second, -0.5f}, std::pair {first, 0.5f}})
        {
            // This pointer goes at the end of each round, which is what may let a later object
            // take the same address.
            const auto audio = AudioFile::get (file);
            ASSERT_NE (audio, nullptr);
            // Reads one frame, at position 10, into one channel. Both 0.5 and -0.5 are exact in 24
            // bits, so an exact comparison works, and a stale window would show as the wrong sign.
            ASSERT_TRUE (scope.read (*audio, destination, 1, 10, 1));
            EXPECT_EQ (value, expected) << file.getFileName() << ", read-ahead threads " << readAheadThreads;
        }
    }
}

TEST_F (SequentialAudioFileReadsTest, ViewsNeedReadAheadOnTheCallingThread)
{
    const auto file = folder.getChildFile ("plain.wav");
    ASSERT_TRUE (test::writeWavFile (file, 2, 20000, 48000.0, rampValue, 24));
    const auto audio = AudioFile::get (file);
    ASSERT_NE (audio, nullptr);

    AudioFile::SampleView view;
    EXPECT_FALSE (audio->viewReadAhead (0, 100, view)) << "no scope";
    {
        // The default constructor starts no read-ahead, and a view needs blocks that were read
        // ahead.
        const SequentialAudioFileReads withoutThreads;
        EXPECT_FALSE (audio->viewReadAhead (0, 100, view)) << "buffered reads only";
    }

    const SequentialAudioFileReads scope (1);
    // Starts as true so that the false below must have been set by the other thread, which has no
    // scope even though this one does.
    bool seenElsewhere = true;
    std::thread other ([&] { seenElsewhere = audio->viewReadAhead (0, 100, view); });
    other.join();
    EXPECT_FALSE (seenElsewhere) << "another thread";
    EXPECT_TRUE (audio->viewReadAhead (0, 100, view));
}

TEST_F (SequentialAudioFileReadsTest, AJobConfinedToOneCoreReadsAheadOnNoThreadOfItsOwn)
{
    // Read-ahead threads on the job's only core would just take turns with it.
    std::optional<int> threadsOnOneCore;
    int threadsOnEveryCore = -1;
    // The job gets a thread of its own because it narrows its CPU affinity, which must not carry
    // over to the test's thread.
    std::thread job (
        [&]
        {
            // Taken before the affinity changes, so it reflects every core the thread may use.
            threadsOnEveryCore = SequentialAudioFileReads::readAheadThreadsForOfflineJobs();

            cpu_set_t allowed;
            CPU_ZERO (&allowed);
            if (pthread_getaffinity_np (pthread_self(), sizeof (allowed), &allowed) != 0)
                return;
            const auto everyCore = CPU_COUNT (&allowed);
            int first = 0;
            // Finds the lowest core the thread may use, which need not be core 0: with cores 2 and
            // 3 allowed it stops at 2. The set is never empty for a running thread, so the search
            // ends.
            while (! CPU_ISSET (first, &allowed))
                ++first;
            CPU_ZERO (&allowed);
            CPU_SET (first, &allowed);
            // Filled in only if the narrowing worked; otherwise the optional stays empty and the
            // assertion after the join fails.
            if (pthread_setaffinity_np (pthread_self(), sizeof (allowed), &allowed) == 0)
                threadsOnOneCore = SequentialAudioFileReads::readAheadThreadsForOfflineJobs();
            // One core is left for the job itself and the rest is capped at three: 1 core gives 0
            // threads, 3 give 2, and 8 give 3.
            EXPECT_EQ (threadsOnEveryCore, std::clamp (everyCore - 1, 0, 3));
        });
    job.join();
    ASSERT_TRUE (threadsOnOneCore.has_value());
    EXPECT_EQ (*threadsOnOneCore, 0);
}

TEST_F (SequentialAudioFileReadsTest, AViewStaysWhileOtherFilesAndOtherPlacesOfItsFileAreRead)
{
    // One file feeding two clips far apart, and other files, read in turn as a render does:
    // each place keeps its own blocks, and a view holds until its own file is read again.
    constexpr juce::int64 length = 400000;
    const auto shared = folder.getChildFile ("shared.wav");
    const auto other = folder.getChildFile ("other.wav");
    ASSERT_TRUE (test::writeWavFile (shared, 2, length, 48000.0, rampValue, 24));
    ASSERT_TRUE (test::writeWavFile (other, 1, length, 48000.0, rampValue, 16));
    const auto sharedAudio = AudioFile::get (shared);
    const auto otherAudio = AudioFile::get (other);
    ASSERT_NE (sharedAudio, nullptr);
    ASSERT_NE (otherAudio, nullptr);

    // The expected frames are fetched in full beforehand, so checking a view needs no further read
    // of the shared file.
    const auto expectedShared = frameworkRead (shared, 2, 0, (int) length);
    const auto expectedOther = frameworkRead (other, 1, 0, (int) length);
    // The last block starts at 119296, so the two places cover frames 0 to 119807 and 250000 to
    // 369807. They never overlap, and both stay within the 400000 frames.
    const juce::int64 places[] = {0, 250000};

    const SequentialAudioFileReads scope (3);
    for (juce::int64 position = 0; position + 512 <= 120000; position += 512)
    {
        for (const auto place : places)
        {
            AudioFile::SampleView view;
            ASSERT_TRUE (sharedAudio->viewReadAhead (place + position, 512, view));

            // Other files' blocks are read and converted meanwhile.
            const auto otherBlock = otherAudio->read (position, 512);
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (otherBlock.getSample (0, i), expectedOther.getSample (0, (int) position + i));

            // A view may be shorter than the 512 frames asked for, so only the frames it holds are
            // compared.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < view.numSamples; ++i)
                    ASSERT_EQ (view.channels[c][i], expectedShared.getSample (c, (int) (place + position) + i))
                        << "place " << place << ", frame " << position + i << ", channel " << c;
        }
    }
}
} // namespace
