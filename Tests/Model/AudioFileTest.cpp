#include "Model/AudioFile.h"
#include "Model/PeakCacheManager.h"
#include "Model/PeakFile.h"
#include "TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <future>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Exactly representable in a float WAV, distinct per channel and sample.
float sampleValue (int channel, juce::int64 sample)
{
    return (channel == 0 ? 1.0f : -1.0f) * (float) (sample + 1) / 1024.0f;
}

/** Sends every peak file into one folder of the test, and removes the resolver after. */
class ScopedPeakFolder
{
public:
    explicit ScopedPeakFolder (const juce::File& folder)
    {
        folder.createDirectory();
        PeakCacheManager::get().setResolvePeakStorageTargetFn (
            [folder] (const juce::File& audio, const std::optional<juce::String>&)
            {
                return std::optional<PeakCacheManager::PeakStorageTarget> (
                    {folder.getChildFile (audio.getFileNameWithoutExtension() + ".peak"),
                     "test:" + audio.getFullPathName()});
            });
    }
    ~ScopedPeakFolder() { PeakCacheManager::get().setResolvePeakStorageTargetFn ({}); }
};

/** Captures the default logger's lines as "level|message", restoring the logger after. */
class ScopedLogCapture
{
public:
    ScopedLogCapture() : previous (spdlog::default_logger())
    {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt> (stream);
        sink->set_pattern ("%l|%v");
        spdlog::set_default_logger (std::make_shared<spdlog::logger> ("capture", sink));
    }
    ~ScopedLogCapture() { spdlog::set_default_logger (previous); }

    std::string text() const { return stream.str(); }

private:
    std::ostringstream stream;
    std::shared_ptr<spdlog::logger> previous;
};

class AudioFileTest : public ::testing::Test
{
protected:
    juce::File writeStereo (const juce::String& name, juce::int64 length = 100)
    {
        auto file = folder.getChildFile (name);
        EXPECT_TRUE (test::writeFloatWavFile (file, 2, length, 48000.0, sampleValue));
        return file;
    }

    static void expectFileSamples (const juce::AudioBuffer<float>& buffer, int from, int to, juce::int64 fileStart)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = from; i < to; ++i)
                EXPECT_EQ (buffer.getSample (c, i), sampleValue (c, fileStart + (i - from)))
                    << "channel " << c << " sample " << i;
    }

    /** An object that is there but has no audio: length, channels and rate 0, no peaks,
        reads of one silent channel. */
    static void expectUnreadable (const std::shared_ptr<AudioFile>& audio)
    {
        ASSERT_NE (audio, nullptr);
        EXPECT_EQ (audio->getLengthInSamples(), 0);
        EXPECT_EQ (audio->getChannelCount(), 0u);
        EXPECT_EQ (audio->getFileSampleRate(), 0u);
        EXPECT_EQ (audio->getPeakFile(), nullptr);

        const auto read = audio->read (0, 16);
        EXPECT_EQ (read.getNumChannels(), 1);
        EXPECT_EQ (read.getNumSamples(), 16);
        expectSilent (read, 0, 16);
    }

    static void expectSilent (const juce::AudioBuffer<float>& buffer, int from, int to)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = from; i < to; ++i)
                EXPECT_EQ (buffer.getSample (c, i), 0.0f) << "channel " << c << " sample " << i;
    }

    test::TemporaryFolder folder;
};

TEST_F (AudioFileTest, OneSharedObjectPerPathWhileHeldAndANewOneAfterRelease)
{
    const auto file = writeStereo ("shared.wav");

    auto first = AudioFile::get (file);
    auto second = AudioFile::get (juce::File (file.getFullPathName()));
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first, second);
    EXPECT_EQ (first->getId(), second->getId());
    EXPECT_EQ (first->getId().length(), 36);

    const auto oldId = first->getId();
    first.reset();
    second.reset();

    const auto reopened = AudioFile::get (file);
    ASSERT_NE (reopened, nullptr);
    EXPECT_NE (reopened->getId(), oldId);
}

TEST_F (AudioFileTest, LoadingCopiesTheReadersShape)
{
    const auto file = writeStereo ("shape.wav", 1234);
    const auto audio = AudioFile::get (file);
    ASSERT_NE (audio, nullptr);

    EXPECT_EQ (audio->getFilePath(), file.getFullPathName());
    EXPECT_EQ (audio->getFileName(), "shape.wav");
    EXPECT_EQ (audio->getFormat(), ChannelsFormat::Mono);
    EXPECT_EQ (audio->getLengthInSamples(), 1234);
    EXPECT_EQ (audio->getChannelCount(), 2u);
    EXPECT_EQ (audio->getFileSampleRate(), 48000u);
    EXPECT_FALSE (audio->getBoundAudioFileId().has_value());
}

TEST_F (AudioFileTest, MissingFileGivesNullAndLogsAnError)
{
    const auto missing = folder.getChildFile ("nowhere.wav");
    ScopedLogCapture log;

    EXPECT_EQ (AudioFile::get (missing), nullptr);
    EXPECT_EQ (log.text(), "error|File does not exist " + missing.getFullPathName().toStdString() + " \n");
}

TEST_F (AudioFileTest, AFileTheWavReaderCannotReadIsSilenceOfLengthZero)
{
    const auto text = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio at all"));
    const ScopedPeakFolder peaks (folder.getChildFile ("peaks"));

    const auto audio = AudioFile::get (text);
    expectUnreadable (audio);

    juce::AudioBuffer<float> buffer (1, 16);
    for (int i = 0; i < 16; ++i)
        buffer.setSample (0, i, 0.5f);
    audio->readInto (buffer, 0, 16);
    EXPECT_EQ (buffer.getNumChannels(), 1);
    expectSilent (buffer, 0, 16);
}

TEST_F (AudioFileTest, AFileOfAnotherFormatIsSilentWithOneLineSayingWhichAndWhy)
{
    // AIFF and FLAC files became silent clips without a word.
    const auto aiff = folder.getChildFile ("take.aiff");
    {
        auto stream = aiff.createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::AiffAudioFormat().createWriterFor (stream.get(), 48000.0, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        juce::AudioBuffer<float> audio (2, 100);
        audio.clear();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, 100));
    }
    // The stream marker and an empty stream-info block: the media layer looks no further.
    const auto flac = folder.getChildFile ("take.flac");
    juce::MemoryBlock flacBytes ("fLaC\x80\0\0\x22", 8);
    flacBytes.setSize (8 + 34, true);
    ASSERT_TRUE (flac.replaceWithData (flacBytes.getData(), flacBytes.getSize()));
    // A name that says WAV on other content: the name is what is wrong.
    const auto text = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio at all"));
    const auto flacAsBwf = folder.getChildFile ("take.BWF");
    ASSERT_TRUE (flac.copyFileTo (flacAsBwf));
    const auto plainText = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (plainText.replaceWithText ("not audio at all"));

    const char* const otherFormat = "only WAV files can be read";
    const char* const notWav = "it is not a WAV file (no RIFF/WAVE header)";
    const struct
    {
        juce::File file;
        const char* format;
        const char* reason;
    } cases[] = {{aiff, "AIFF", otherFormat},
                 {flac, "FLAC", otherFormat},
                 {plainText, "unknown", otherFormat},
                 {text, "unknown", notWav},
                 {flacAsBwf, "FLAC", notWav}};
    const ScopedPeakFolder peaks (folder.getChildFile ("peaks"));
    for (const auto& c : cases)
    {
        ScopedLogCapture log;
        expectUnreadable (AudioFile::get (c.file));
        EXPECT_EQ (log.text(), "error|[AudioFile] unreadable file=" + c.file.getFullPathName().toStdString() +
                                   " format=" + c.format + " reason=" + c.reason + "\n");
    }
}

TEST_F (AudioFileTest, ReadReturnsFileSamplesAndSilenceOutsideTheFile)
{
    const auto audio = AudioFile::get (writeStereo ("read.wav", 100));
    ASSERT_NE (audio, nullptr);

    const auto inside = audio->read (10, 5);
    ASSERT_EQ (inside.getNumChannels(), 2);
    ASSERT_EQ (inside.getNumSamples(), 5);
    expectFileSamples (inside, 0, 5, 10);

    // A negative start: silence before the file's start, then the file from sample 0.
    const auto beforeStart = audio->read (-3, 6);
    expectSilent (beforeStart, 0, 3);
    expectFileSamples (beforeStart, 3, 6, 0);

    const auto acrossEnd = audio->read (98, 5);
    expectFileSamples (acrossEnd, 0, 2, 98);
    expectSilent (acrossEnd, 2, 5);

    const auto beyondEnd = audio->read (200, 4);
    EXPECT_EQ (beyondEnd.getNumSamples(), 4);
    expectSilent (beyondEnd, 0, 4);

    const auto spanning = audio->read (-2, 104);
    expectSilent (spanning, 0, 2);
    expectFileSamples (spanning, 2, 102, 0);
    expectSilent (spanning, 102, 104);

    const auto empty = audio->read (0, 0);
    EXPECT_EQ (empty.getNumChannels(), 2);
    EXPECT_EQ (empty.getNumSamples(), 0);
}

TEST_F (AudioFileTest, ReadIntoResizesClearsAndReads)
{
    const auto audio = AudioFile::get (writeStereo ("readinto.wav", 100));
    ASSERT_NE (audio, nullptr);

    juce::AudioBuffer<float> buffer (2, 10);
    audio->readInto (buffer, -1, -5);
    EXPECT_EQ (buffer.getNumChannels(), 1);
    EXPECT_EQ (buffer.getNumSamples(), 0);
    audio->readInto (buffer, 0, -1);
    EXPECT_EQ (buffer.getNumChannels(), 1);
    EXPECT_EQ (buffer.getNumSamples(), 0);

    audio->readInto (buffer, 0, 0);
    EXPECT_EQ (buffer.getNumChannels(), 2);
    EXPECT_EQ (buffer.getNumSamples(), 0);

    // A negative start reads nothing at all, unlike read().
    buffer.setSize (2, 6);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 6; ++i)
            buffer.setSample (c, i, 0.25f);
    audio->readInto (buffer, -3, 6);
    expectSilent (buffer, 0, 6);

    audio->readInto (buffer, 97, 6);
    expectFileSamples (buffer, 0, 3, 97);
    expectSilent (buffer, 3, 6);

    // A mono buffer grows to the file's channels.
    juce::AudioBuffer<float> mono (1, 4);
    audio->readInto (mono, 20, 4);
    ASSERT_EQ (mono.getNumChannels(), 2);
    expectFileSamples (mono, 0, 4, 20);
}

TEST_F (AudioFileTest, ReadIntoReusesALargeEnoughBuffer)
{
    const auto audio = AudioFile::get (writeStereo ("reuse.wav", 100));
    ASSERT_NE (audio, nullptr);

    juce::AudioBuffer<float> buffer (2, 1000);
    const auto* memory = buffer.getReadPointer (0);
    audio->readInto (buffer, 40, 8);

    // The channel table is rebuilt inside the same allocation, so channel 0 moves by a few bytes.
    EXPECT_EQ (buffer.getNumSamples(), 8);
    EXPECT_GE (buffer.getReadPointer (0), memory - 64);
    EXPECT_LT (buffer.getReadPointer (1), memory + 2 * 1000);
    expectFileSamples (buffer, 0, 8, 40);
}

TEST_F (AudioFileTest, DamagedOrCraftedFilesAreUnreadableWithALogLine)
{
    const auto patched = [this] (const juce::String& name, const std::function<void (juce::MemoryBlock&)>& patch)
    {
        const auto file = writeStereo (name, 1000);
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes));
        patch (bytes);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    };
    // Fields of the written WAV's format chunk, found where the writer put it.
    const auto formatField = [] (const juce::MemoryBlock& b, size_t offset)
    {
        const std::string head (static_cast<const char*> (b.getData()), std::min<size_t> (b.getSize(), 256));
        return head.find ("fmt ") + 8 + offset;
    };
    const auto setU16 = [] (juce::MemoryBlock& b, size_t at, uint32_t v) { b[at] = (char) v, b[at + 1] = (char) (v >> 8); };
    const auto setU32 = [&] (juce::MemoryBlock& b, size_t at, uint32_t v) { setU16 (b, at, v), setU16 (b, at + 2, v >> 16); };
    const auto setChannels = [&] (juce::MemoryBlock& b, uint32_t v) { setU16 (b, formatField (b, 2), v); };
    const auto setRate = [&] (juce::MemoryBlock& b, uint32_t v) { setU32 (b, formatField (b, 4), v); };

    // The 52-byte file of the report: 65535 channels, a data chunk of 0xFFFFFFF0 bytes.
    const uint8_t craftedBytes[] = {
        'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E',                  // RIFF header
        'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 0xff, 0xff,                     // PCM, 65535 channels
        0x80, 0xbb, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0,                             // 48 kHz, 16 bits
        'd', 'a', 't', 'a', 0xf0, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xFFFFFFF0 bytes claimed
    };
    const juce::MemoryBlock crafted (craftedBytes, sizeof (craftedBytes));
    ASSERT_EQ (crafted.getSize(), 52u);
    const auto craftedFile = folder.getChildFile ("crafted.wav");
    ASSERT_TRUE (craftedFile.replaceWithData (crafted.getData(), crafted.getSize()));

    const struct
    {
        juce::File file;
        const char* reason;
    } cases[] = {
        {craftedFile, "65535 channels"},
        {patched ("cut.wav", [] (juce::MemoryBlock& b) { b.setSize (b.getSize() - 500 * 8); }), "chunk 'RIFF' claims"},
        {patched ("channels.wav", [&] (juce::MemoryBlock& b) { setChannels (b, 26892); }), "26892 channels"},
        {patched ("rate.wav", [&] (juce::MemoryBlock& b) { setRate (b, 2000000); }), "outside 1 Hz to 1 MHz"},
        {patched ("zero-rate.wav", [&] (juce::MemoryBlock& b) { setRate (b, 0); }), "outside 1 Hz to 1 MHz"},
    };

    const ScopedPeakFolder peaks (folder.getChildFile ("peaks"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        ScopedLogCapture log;
        expectUnreadable (AudioFile::get (c.file)); // like a file the WAV reader cannot read

        const auto text = juce::String (log.text());
        EXPECT_TRUE (text.startsWith ("error|[AudioFile] unreadable file=" + c.file.getFullPathName()
                                      + " format=WAV reason="))
            << text;
        EXPECT_TRUE (text.contains (c.reason)) << text;
    }
}

TEST_F (AudioFileTest, AFifoAtTheAudioPathIsUnreadableWithoutWaiting)
{
    const auto fifo = folder.getChildFile ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    auto opening = std::async (std::launch::async, [&] { return AudioFile::get (fifo); });
    const auto finished = opening.wait_for (std::chrono::seconds (5)) == std::future_status::ready;
    if (! finished)
    {
        const int writer = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); // lets it through
        opening.wait();
        if (writer >= 0)
            ::close (writer);
    }
    ASSERT_TRUE (finished) << "opening a FIFO blocked";
    expectUnreadable (opening.get());
}

TEST_F (AudioFileTest, BindAudioFileIdTakesOnlyWellFormedStoredIds)
{
    const auto audio = AudioFile::get (writeStereo ("bind.wav"));
    ASSERT_NE (audio, nullptr);

    EXPECT_FALSE (audio->bindAudioFileId (""));
    EXPECT_FALSE (audio->getBoundAudioFileId().has_value());

    EXPECT_TRUE (audio->bindAudioFileId ("f1257"));
    for (const auto* malformed : {"", "../../escape", "a:b", "second"})
        EXPECT_FALSE (audio->bindAudioFileId (malformed)) << malformed;
    EXPECT_EQ (audio->getBoundAudioFileId(), juce::String ("f1257"));

    EXPECT_TRUE (audio->bindAudioFileId ("0a0b-0c"));
    EXPECT_EQ (audio->getBoundAudioFileId(), juce::String ("0a0b-0c"));
}

TEST_F (AudioFileTest, GetsItsPeakFileOnlyWhenAPeakLocationIsKnown)
{
    const auto file = writeStereo ("peaks.wav", 3000);
    PeakCacheManager::get().setResolvePeakStorageTargetFn ({});
    EXPECT_EQ (AudioFile::get (file)->getPeakFile(), nullptr);

    const ScopedPeakFolder peaks (folder.getChildFile ("peaks"));
    const auto audio = AudioFile::get (file);
    const auto peakFile = audio->getPeakFile();
    ASSERT_NE (peakFile, nullptr);
    EXPECT_EQ (peakFile->getFile(), folder.getChildFile ("peaks/peaks.peak"));
    EXPECT_EQ (peakFile->getLength(), 3000u);
    EXPECT_EQ (peakFile->getChannelCount(), 2u);
    EXPECT_EQ (peakFile->getSampleRate(), 48000u);

    std::vector<PeakFile::PeakBlock> blocks;
    ASSERT_TRUE (peakFile->readBlocksForRange (1024, 0, 1024, blocks));
    ASSERT_EQ (blocks.size(), 2u);
    EXPECT_EQ (blocks[0].max, PeakFile::quantise (sampleValue (0, 1023)));
    EXPECT_EQ (blocks[1].min, PeakFile::quantise (sampleValue (1, 1023)));
}

} // namespace
