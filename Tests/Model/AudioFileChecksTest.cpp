#include "Model/AudioFileChecks.h"
#include "TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** Builds container bytes chunk by chunk. */
class ContainerBytes
{
public:
    ContainerBytes& id (const char* fourChars)
    {
        data.insert (data.end(), fourChars, fourChars + 4);
        return *this;
    }
    ContainerBytes& le (uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            data.push_back ((uint8_t) (value >> (8 * i)));
        return *this;
    }
    ContainerBytes& be (uint64_t value, int size)
    {
        for (int i = size; --i >= 0;)
            data.push_back ((uint8_t) (value >> (8 * i)));
        return *this;
    }
    ContainerBytes& zeros (size_t n)
    {
        data.insert (data.end(), n, 0);
        return *this;
    }

    std::vector<uint8_t> data;
};

/** A PCM format chunk body of 16 bytes. */
ContainerBytes& appendWavFormatChunk (ContainerBytes& b, uint64_t channels, uint64_t rate = 48000, uint64_t bits = 16)
{
    return b.id ("fmt ").le (16, 4).le (1, 2).le (channels, 2).le (rate, 4).le (rate * channels * bits / 8, 4)
        .le (channels * bits / 8, 2).le (bits, 2);
}

ContainerBytes wavContainer (uint64_t channels, uint64_t dataBytes, size_t dataPresent)
{
    ContainerBytes body;
    body.id ("WAVE");
    appendWavFormatChunk (body, channels);
    body.id ("data").le (dataBytes, 4).zeros (dataPresent);
    ContainerBytes file;
    file.id ("RIFF").le (body.data.size(), 4);
    file.data.insert (file.data.end(), body.data.begin(), body.data.end());
    return file;
}

juce::Result checkContainerBytes (const ContainerBytes& b)
{
    return audioFileChecks::checkContainer (b.data.data(), b.data.size());
}

/** The same bytes checked in memory and as a file: one result, or a failure naming both. */
juce::Result checkContainerInMemoryAndAsFile (const ContainerBytes& b)
{
    const test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("container");
    if (! file.replaceWithData (b.data.data(), b.data.size()))
        return juce::Result::fail ("could not write the file");

    const auto inMemory = checkContainerBytes (b);
    const auto fromFile = audioFileChecks::checkContainerFile (file);
    if (inMemory.wasOk() != fromFile.wasOk() || inMemory.getErrorMessage() != fromFile.getErrorMessage())
        return juce::Result::fail ("in memory: '" + inMemory.getErrorMessage() + "', from the file: '" +
                                   fromFile.getErrorMessage() + "'");
    return inMemory;
}
} // namespace

TEST (AudioFileChecks, ContainersThatClaimMoreThanTheFileOrTooManyChannelsAreRefused)
{
    // The 52-byte file of the report: 65535 channels and a data chunk of 0xFFFFFFF0 bytes.
    const ContainerBytes crafted = wavContainer (65535, 0xFFFFFFF0u, 8);
    ASSERT_EQ (crafted.data.size(), 52u);

    ContainerBytes hugeBext;
    hugeBext.id ("RIFF").le (4 + 8 + 16 + 8, 4).id ("WAVE");
    appendWavFormatChunk (hugeBext, 2);
    hugeBext.id ("bext").le (0x80000000u, 4).zeros (8);

    ContainerBytes extensible;
    extensible.id ("RIFF").le (4 + 8 + 40, 4).id ("WAVE").id ("fmt ").le (40, 4).le (0xFFFE, 2).le (32768, 2).zeros (36);

    ContainerBytes rf64;
    rf64.id ("RF64").le (0xFFFFFFFFu, 4).id ("WAVE").id ("ds64").le (28, 4).le (88, 8).le (1u << 30, 8).zeros (12);
    appendWavFormatChunk (rf64, 2);
    rf64.id ("data").le (0xFFFFFFFFu, 4).zeros (16);

    ContainerBytes aiffChannels;
    aiffChannels.id ("FORM").le (0, 4).id ("AIFF").id ("COMM").be (18, 4).be (100, 2).zeros (16);
    aiffChannels.data[7] = (uint8_t) (aiffChannels.data.size() - 8); // the FORM size, once known

    ContainerBytes aiffSound;
    aiffSound.id ("FORM").be (4 + 8 + 18 + 8 + 8, 4).id ("AIFC").id ("COMM").be (18, 4).be (2, 2).zeros (16);
    aiffSound.id ("SSND").be (0x7FFFFFFF, 4).zeros (8);

    const struct
    {
        const char* name;
        ContainerBytes bytes;
        const char* reason;
    } refused[] = {
        {"crafted 52-byte WAV", crafted, "65535 channels"},
        {"data chunk beyond the file", wavContainer (2, 1000, 500), "chunk 'data' claims 1000 bytes"},
        {"RIFF size beyond the file", [] { auto b = wavContainer (2, 8, 8); b.data[4] = 0xF0; b.data[5] = 0xFF; return b; }(),
         "chunk 'RIFF'"},
        {"bext chunk of 2^31 bytes", hugeBext, "chunk 'bext'"},
        {"extensible header of 32768 channels", extensible, "32768 channels"},
        {"no channels", wavContainer (0, 8, 8), "0 channels"},
        {"65 channels", wavContainer (65, 8, 8), "65 channels"},
        {"RF64 data size beyond the file", rf64, "chunk 'data' claims 1073741824 bytes"},
        {"AIFF with 100 channels", aiffChannels, "100 channels"},
        {"AIFC sound chunk beyond the file", aiffSound, "chunk 'SSND'"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.name);
        const auto result = checkContainerInMemoryAndAsFile (c.bytes);
        ASSERT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << result.getErrorMessage();
    }

    const struct
    {
        const char* name;
        ContainerBytes bytes;
    } accepted[] = {
        {"64 channels, whole data chunk", wavContainer (64, 128, 128)},
        {"odd-sized chunk without its pad byte at the end", wavContainer (1, 3, 3)},
        {"samples beyond the RIFF size of a file still being recorded",
         [] { auto b = wavContainer (2, 0, 0); b.data.insert (b.data.end(), {0x10, 0x27, 0xff, 0x7f, 0x00, 0x80, 0xff, 0xff, 0x01, 0x02}); return b; }()},
        {"not a container we know (left to the format)", [] { ContainerBytes b; b.id ("fLaC").zeros (40); return b; }()},
        {"too short to be a container", [] { ContainerBytes b; b.id ("RIFF"); return b; }()},
    };
    for (const auto& c : accepted)
    {
        const auto result = checkContainerInMemoryAndAsFile (c.bytes);
        EXPECT_TRUE (result.wasOk()) << c.name << ": " << result.getErrorMessage();
    }
}

TEST (AudioFileChecks, FilesTheWritersMakePassAndAFifoIsRefusedWithoutWaiting)
{
    const test::TemporaryFolder folder;
    const auto write = [&] (juce::AudioFormat& format, const juce::String& name, int channels)
    {
        const auto file = folder.getChildFile (name);
        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), 48000.0, (unsigned) channels, 16, {}, 0));
        EXPECT_NE (writer, nullptr);
        stream.release();
        juce::AudioBuffer<float> audio (channels, 101);
        audio.clear();
        writer->writeFromAudioSampleBuffer (audio, 0, 101);
        return file;
    };

    juce::WavAudioFormat wavWriter;
    juce::AiffAudioFormat aiffWriter;
    for (const auto& file : {write (wavWriter, "mono.wav", 1), write (wavWriter, "six.wav", 6),
                             write (aiffWriter, "stereo.aiff", 2)})
        EXPECT_TRUE (audioFileChecks::checkContainerFile (file).wasOk()) << file.getFileName();

    // A 2 GiB metadata chunk inside a file large enough to hold it (sparse: nothing is written).
    ContainerBytes bigBext;
    bigBext.id ("RIFF").le (4 + 24 + 8 + 0x80000000u, 4).id ("WAVE");
    appendWavFormatChunk (bigBext, 2);
    bigBext.id ("bext").le (0x80000000u, 4);
    const auto big = folder.getChildFile ("big-bext.wav");
    ASSERT_TRUE (big.replaceWithData (bigBext.data.data(), bigBext.data.size()));
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), (off_t) bigBext.data.size() + 0x80000000ll), 0);
    const auto bigResult = audioFileChecks::checkContainerFile (big);
    EXPECT_TRUE (bigResult.getErrorMessage().contains ("chunk 'bext' of 2147483648 bytes is too large"))
        << bigResult.getErrorMessage();

    const auto fifo = folder.getChildFile ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE (audioFileChecks::checkContainerFile (fifo).failed()); // returns: no writer needed
}

namespace
{
/** A reader that reports what a test gives it. */
class ReportingReader : public juce::AudioFormatReader
{
public:
    ReportingReader (unsigned channels, double rate, juce::int64 length, unsigned bits)
        : juce::AudioFormatReader (nullptr, "test")
    {
        numChannels = channels;
        sampleRate = rate;
        lengthInSamples = length;
        bitsPerSample = bits;
    }
    bool readSamples (int* const*, int, int, juce::int64, int) override { return false; }
};
} // namespace

TEST (AudioFileChecks, WhatAReaderReportsMustBeUsable)
{
    const struct
    {
        unsigned channels;
        double rate;
        juce::int64 length;
        unsigned bits;
        int64_t fileSize;
        bool ok;
    } cases[] = {
        {2, 48000.0, 100, 16, 400, true},
        {64, 1.0, 1, 8, 64, true},
        {1, 1000000.0, 0, 32, 0, true},
        {0, 48000.0, 100, 16, 400, false},
        {65, 48000.0, 1, 16, 4000, false},
        {4294967295u, 48000.0, 1, 16, 400, false},
        {2, 0.0, 100, 16, 400, false},
        {2, 0.5, 100, 16, 400, false},
        {2, 1000000.5, 100, 16, 400, false},
        {2, std::numeric_limits<double>::quiet_NaN(), 100, 16, 400, false},
        {2, std::numeric_limits<double>::infinity(), 100, 16, 400, false},
        {2, 48000.0, 101, 16, 400, false},      // one frame more than the file holds
        {2, 48000.0, -1, 16, 400, false},
        {2, 48000.0, 0x7FFFFFFFFFFFFFFF, 0xFFFFFFFFu, 400, false},
    };
    for (const auto& c : cases)
    {
        const ReportingReader reader (c.channels, c.rate, c.length, c.bits);
        EXPECT_EQ (audioFileChecks::checkReaderReport (reader, c.fileSize).wasOk(), c.ok)
            << c.channels << " ch, " << c.rate << " Hz, " << c.length << " samples, " << c.bits << " bits, "
            << c.fileSize << " bytes";
    }
}
