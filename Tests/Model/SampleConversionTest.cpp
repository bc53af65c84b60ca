/*
 * Compares sampleConversion and MappedSamples with the values JUCE's own readers give for the same
 * audio. For each FileKind, makeFrames lays out raw samples from rawSample, makeFile wraps them in
 * a WAV or AIFF container, and the parameterised test reads that file through JUCE while
 * converting the raw frames directly. Results are compared as bits, over several channel counts
 * and ranges. The plain tests after it cover which formats are accepted, absent destinations, and
 * which mapped readers yield samples.
 */
#include "Model/MappedSamples.h"
#include "Model/SampleConversion.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

// The conversion must give the framework readers' values bit for bit: files of every covered
// encoding and byte order are written byte by byte here, read by the framework's WAV and AIFF
// readers, and compared with sampleConversion over the same bytes.

namespace
{
using sampleConversion::Encoding;

// One combination of sample encoding, byte order and container. bigEndian has to agree with the
// container, since makeFrames uses it to write the bytes and the test passes it to formatFor: sowt
// files are little-endian although they are AIFC.
struct FileKind
{
    const char* name;
    Encoding encoding;
    bool bigEndian;
    enum Container { wav, aiff, aifcSowt, aifcFloat } container;
};

constexpr FileKind fileKinds[] = {
    {"WAV 16-bit", Encoding::int16, false, FileKind::wav},
    {"WAV 24-bit", Encoding::int24, false, FileKind::wav},
    {"WAV 32-bit", Encoding::int32, false, FileKind::wav},
    {"WAV float", Encoding::float32, false, FileKind::wav},
    {"AIFF 16-bit", Encoding::int16, true, FileKind::aiff},
    {"AIFF 24-bit", Encoding::int24, true, FileKind::aiff},
    {"AIFF 32-bit", Encoding::int32, true, FileKind::aiff},
    {"AIFC sowt 16-bit", Encoding::int16, false, FileKind::aifcSowt},
    {"AIFC sowt 24-bit", Encoding::int24, false, FileKind::aifcSowt},
    {"AIFC sowt 32-bit", Encoding::int32, false, FileKind::aifcSowt},
    {"AIFC float", Encoding::float32, true, FileKind::aifcFloat},
};

// The last branch serves both int32 and float32, which are 32 bits wide.
int bitsOf (Encoding e)
{
    return e == Encoding::int16 ? 16 : e == Encoding::int24 ? 24 : 32;
}

// Writes the low bytes of v, least significant first, and drops anything above them: 48000
// (0xbb80) in 4 bytes becomes 80 bb 00 00.
void putLE (std::vector<uint8_t>& out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back ((uint8_t) (v >> (8 * i)));
}

// Same as putLE with the most significant byte first: 48000 in 4 bytes becomes 00 00 bb 80.
void putBE (std::vector<uint8_t>& out, uint64_t v, int bytes)
{
    for (int i = bytes; --i >= 0;)
        out.push_back ((uint8_t) (v >> (8 * i)));
}

// Copies exactly four characters without the terminator, so id must hold at least four.
void putId (std::vector<uint8_t>& out, const char* id)
{
    out.insert (out.end(), id, id + 4);
}

/** Raw sample bits of the given width for sample i of channel c: both ends of the range,
    zero and its neighbours, then a spread of values; for floats also infinities, a NaN with
    a payload, a denormal and values beyond full scale. */
uint32_t rawSample (Encoding encoding, int channel, int i)
{
    // The step of 7 shares no factor with 11 or 9, the two cycle lengths below, so each channel
    // passes through every case within 11 or 9 successive frames. The channel term shifts the
    // pattern, so swapped channels would show up.
    const auto n = i * 7 + channel * 3;
    if (encoding == Encoding::float32)
    {
        static const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 1.0e-40f, std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(), 3.5f, -2.25f};
        if (n % 11 < 9)
        {
            uint32_t bits;
            // Copies the bits rather than the value, which keeps the sign of -0.0 and the denormal
            // intact.
            std::memcpy (&bits, &specials[n % 11], 4);
            return bits;
        }
        if (n % 11 == 9)
            return 0x7fc12345u; // NaN with a payload
        // The mask clears the top and the bottom exponent bit, so the exponent field is at most
        // 126 and the result can be neither an infinity nor a NaN.
        return (uint32_t) (n * 2654435761u) & 0xbf7fffffu; // below 2 in magnitude
    }

    const auto bits = bitsOf (encoding);
    // Shifting a 32-bit value by 32 is undefined, hence the separate mask for that width.
    const auto mask = bits == 32 ? 0xffffffffu : (1u << bits) - 1;
    // For 16 bits these are 0x8000 (lowest), 0x7fff (highest), 0, 0xffff (-1) and 1.
    const uint32_t ends[] = {1u << (bits - 1), (1u << (bits - 1)) - 1, 0, mask, 1};
    if (n % 9 < 5)
        return ends[n % 9] & mask;
    return (uint32_t) (n * 2654435761u) & mask;
}

/** Interleaved frames of the samples above, in the file's byte order. */
std::vector<uint8_t> makeFrames (const FileKind& kind, int channels, int frames)
{
    // Sample width in the file, 3 bytes for int24, so 24-bit samples are packed without padding.
    const auto bytes = bitsOf (kind.encoding) / 8;
    std::vector<uint8_t> out;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            (kind.bigEndian ? putBE : putLE) (out, rawSample (kind.encoding, c, i), bytes);
    return out;
}

/** The file holding the frames, and where they start in it. */
std::vector<uint8_t> makeFile (const FileKind& kind, int channels, int frames, const std::vector<uint8_t>& data,
                               size_t& dataStart)
{
    const auto bits = bitsOf (kind.encoding);
    std::vector<uint8_t> out;

    if (kind.container == FileKind::wav)
    {
        putId (out, "RIFF");
        // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk with
        // its header, 8 for the data header, then the samples.
        putLE (out, 4 + 24 + 8 + data.size(), 4);
        putId (out, "WAVE");
        putId (out, "fmt ");
        putLE (out, 16, 4);
        // Format tag 3 marks IEEE float samples and 1 integer PCM. Both are 32 bits wide in some
        // cases here, so the bit depth alone would not tell them apart.
        putLE (out, kind.encoding == Encoding::float32 ? 3 : 1, 2);
        putLE (out, (uint64_t) channels, 2);
        putLE (out, 48000, 4);
        // Bytes per second, then bytes per frame. Stereo 24-bit gives 288000 and 6.
        putLE (out, 48000u * (uint32_t) (channels * bits / 8), 4);
        putLE (out, (uint64_t) (channels * bits / 8), 2);
        putLE (out, (uint64_t) bits, 2);
        putId (out, "data");
        putLE (out, data.size(), 4);
        dataStart = out.size();
        out.insert (out.end(), data.begin(), data.end());
        return out;
    }

    const bool aifc = kind.container != FileKind::aiff;
    // The COMM chunk is built apart from the rest because its size, 18 bytes for AIFF and 24 for
    // AIFC, has to be written before its content.
    std::vector<uint8_t> comm;
    putBE (comm, (uint64_t) channels, 2);
    putBE (comm, (uint64_t) frames, 4);
    putBE (comm, (uint64_t) bits, 2);
    // The exponent 0x400e is 16383 + 15, so the leading mantissa bit counts 2^15, and 0xbb80 in
    // the top 16 bits then reads as 48000.
    for (const uint8_t b : {0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0}) // 48000 as an 80-bit float
        comm.push_back (b);
    if (aifc)
    {
        putId (comm, kind.container == FileKind::aifcSowt ? "sowt" : "fl32");
        comm.push_back (0); // empty name, padded to even
        comm.push_back (0);
    }

    // Collects what follows the FORM header up to the first sample, so that the FORM size can be
    // taken from it.
    std::vector<uint8_t> body;
    putId (body, aifc ? "AIFC" : "AIFF");
    if (aifc)
    {
        putId (body, "FVER");
        putBE (body, 4, 4);
        putBE (body, 0xa2805140u, 4);
    }
    putId (body, "COMM");
    putBE (body, comm.size(), 4);
    body.insert (body.end(), comm.begin(), comm.end());
    putId (body, "SSND");
    // The chunk size includes the two 4-byte fields, offset and block size, that stand before the
    // samples.
    putBE (body, 8 + data.size(), 4);
    putBE (body, 0, 4); // offset
    putBE (body, 0, 4); // block size

    putId (out, "FORM");
    // The body already holds the 4-byte form type, and FORM with this size field is not counted,
    // so no constant needs adding.
    putBE (out, body.size() + data.size(), 4);
    out.insert (out.end(), body.begin(), body.end());
    dataStart = out.size();
    out.insert (out.end(), data.begin(), data.end());
    return out;
}

// Compares bytes because == would call equal NaNs different and would take 0.0 and -0.0 for the
// same value.
bool sameBits (const float* a, const float* b, int n)
{
    return std::memcmp (a, b, (size_t) n * sizeof (float)) == 0;
}

// Runs once for each entry of fileKinds.
class SampleConversionTest : public ::testing::TestWithParam<FileKind>
{
protected:
    test::TemporaryFolder folder;
};

TEST_P (SampleConversionTest, GivesTheFrameworkReadersValuesOnEveryChannelOffsetAndLength)
{
    const auto& kind = GetParam();
    for (const int channels : {1, 2, 3})
    {
        constexpr int frames = 1031; // several conversion blocks and an odd tail
        const auto data = makeFrames (kind, channels, frames);
        size_t dataStart = 0;
        const auto bytes = makeFile (kind, channels, frames, data, dataStart);
        // Gives names such as WAV-16-bit-2.wav. The extension matters, since the format manager
        // uses it to choose which formats to try.
        const auto file = folder.getChildFile (juce::String (kind.name).replace (" ", "-") + "-" +
                                               juce::String (channels) + (kind.container == FileKind::wav ? ".wav" : ".aif"));
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr) << kind.name;
        ASSERT_EQ (reader->lengthInSamples, frames) << kind.name;

        // The byte order comes from the test's own table, because the reader does not expose it;
        // the remaining properties are those the reader found in the header.
        const auto format = sampleConversion::formatFor (reader->bitsPerSample, reader->usesFloatingPointData,
                                                         kind.bigEndian, (int) reader->numChannels);
        ASSERT_TRUE (format.has_value()) << kind.name;

        struct Span
        {
            int start, length;
        };
        // The whole file, a single frame, a few frames, a run of 257 from an odd start, and the
        // last five frames, 1026 to 1030. Short and odd lengths reach the leftover frames of a
        // converter that works in blocks.
        for (const auto span : {Span {0, frames}, Span {1, 1}, Span {7, 3}, Span {3, 257}, Span {frames - 5, 5}})
        {
            juce::AudioBuffer<float> expected (channels, span.length), actual (channels, span.length);
            ASSERT_TRUE (reader->read (expected.getArrayOfWritePointers(), channels, span.start, span.length));

            // The start frame is turned into a byte offset: frame 7 of stereo 24-bit begins at
            // byte 42. Offsets like that are not multiples of 4, so the conversion has to cope
            // with unaligned input.
            sampleConversion::toFloat (data.data() + (size_t) span.start * (size_t) format->getBytesPerFrame(), *format,
                                       actual.getArrayOfWritePointers(), channels, span.length);

            for (int c = 0; c < channels; ++c)
                EXPECT_TRUE (sameBits (expected.getReadPointer (c), actual.getReadPointer (c), span.length))
                    << kind.name << ", channel " << c << ", from " << span.start << " for " << span.length;

            // The extremes straight from the bytes are those of the reader's values; float
            // samples are left to the caller.
            // Also told that the frames after the range may be read.
            for (const int readable : {span.length, frames - span.start})
            {
                // No integer sample converts to 7, so a result that was never written fails the
                // comparisons below.
                std::vector<float> lowest ((size_t) channels, 7.0f), highest ((size_t) channels, 7.0f);
                // The last argument counts readable frames from the start of the range, not from
                // the start of the file. For the range of one frame at 1 it is first 1 and then
                // 1030, and the extremes must still cover that one frame only.
                const bool found = sampleConversion::extremes (
                    data.data() + (size_t) span.start * (size_t) format->getBytesPerFrame(), *format, lowest.data(),
                    highest.data(), channels, span.length, readable);
                EXPECT_EQ (found, kind.encoding != Encoding::float32) << kind.name;
                // Testing found here skips the comparison for float files, where no extremes were
                // computed.
                for (int c = 0; found && c < channels; ++c)
                {
                    const auto range =
                        juce::FloatVectorOperations::findMinAndMax (expected.getReadPointer (c), span.length);
                    EXPECT_EQ (lowest[(size_t) c], range.getStart())
                        << kind.name << ", channel " << c << ", from " << span.start << " for " << span.length;
                    EXPECT_EQ (highest[(size_t) c], range.getEnd())
                        << kind.name << ", channel " << c << ", from " << span.start << " for " << span.length;
                }
            }
        }
    }
}

// GoogleTest allows only letters, digits and underscores in these names, so blanks and hyphens are
// removed: WAV 16-bit becomes WAV16bit.
INSTANTIATE_TEST_SUITE_P (EveryCoveredEncoding, SampleConversionTest, ::testing::ValuesIn (fileKinds),
                          [] (const auto& info)
                          { return juce::String (info.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString(); });

// The arguments are bits, float flag, big-endian flag and channel count. A stereo 24-bit frame
// takes 2 * 3 = 6 bytes; 8-bit integers, 16-bit and 64-bit floats and a count of zero channels
// give no format.
TEST (SampleConversionFormat, CoversOnly16To32BitIntegersAnd32BitFloats)
{
    EXPECT_EQ (sampleConversion::formatFor (24, false, false, 2)->getBytesPerFrame(), 6);
    EXPECT_EQ (sampleConversion::formatFor (32, true, true, 3)->encoding, Encoding::float32);
    EXPECT_FALSE (sampleConversion::formatFor (8, false, false, 2).has_value());
    EXPECT_FALSE (sampleConversion::formatFor (64, true, false, 2).has_value());
    EXPECT_FALSE (sampleConversion::formatFor (16, true, false, 2).has_value());
    EXPECT_FALSE (sampleConversion::formatFor (16, false, false, 0).has_value());
}

TEST (SampleConversionDestinations, NullAndMissingDestinationsAreLeftAlone)
{
    // The little-endian pairs read 0x4000 and 0xc000, that is 16384 and -16384, each divided by
    // 32768.
    const uint8_t frames[] = {0x00, 0x40, 0x00, 0xc0}; // stereo 16-bit: 0.5, -0.5
    const auto format = *sampleConversion::formatFor (16, false, false, 2);

    float left = 7.0f, right = 7.0f;
    // A null entry means the channel is not wanted. The second channel must still be taken from
    // its own place in the frame.
    float* onlyRight[] = {nullptr, &right};
    sampleConversion::toFloat (frames, format, onlyRight, 2, 1);
    EXPECT_EQ (left, 7.0f);
    EXPECT_EQ (right, -0.5f);

    // Only one destination for a two-channel format: looking up a second entry would run past this
    // array, so the count passed in has to limit the channels written.
    float* onlyLeft[] = {&left};
    right = 7.0f;
    sampleConversion::toFloat (frames, format, onlyLeft, 1, 1);
    EXPECT_EQ (left, 0.5f);
    EXPECT_EQ (right, 7.0f);
}

TEST (MappedSamplesLayout, TakenFromAMappedWavReaderAndNotFromOtherReaders)
{
    test::TemporaryFolder folder;
    const auto wav = folder.getChildFile ("a.wav");
    // The second channel peaks at 2 * 999 / 2000 = 0.999, so nothing clips when written as 24-bit
    // integers.
    ASSERT_TRUE (test::writeWavFile (wav, 2, 1000, 48000.0, [] (int c, juce::int64 i) { return (float) (c + 1) * (float) i / 2000.0f; }, 24));

    juce::WavAudioFormat wavFormat;
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader (wavFormat.createMemoryMappedReader (wav));
    ASSERT_NE (reader, nullptr);
    // A reader without a mapped section has no bytes to point at, so MappedSamples can be taken
    // only after mapEntireFile.
    EXPECT_FALSE (MappedSamples::of (*reader).has_value()) << "nothing is mapped yet";
    ASSERT_TRUE (reader->mapEntireFile());

    const auto samples = MappedSamples::of (*reader);
    ASSERT_TRUE (samples.has_value());
    EXPECT_EQ (samples->getMappedFrames(), 1000);
    EXPECT_EQ (samples->getFormat().getBytesPerFrame(), 6);

    // Frames 1 to 999 of 1000: starting at 1 shows that the start frame is applied, and the range
    // ends exactly on the last frame.
    juce::AudioBuffer<float> expected (2, 999), actual (2, 999);
    ASSERT_TRUE (reader->read (expected.getArrayOfWritePointers(), 2, 1, 999));
    samples->read (actual.getArrayOfWritePointers(), 2, 1, 999);
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE (sameBits (expected.getReadPointer (c), actual.getReadPointer (c), 999)) << "channel " << c;

    // An AIFF reader keeps its byte order to itself: it stays with the framework.
    const auto aiff = folder.getChildFile ("a.aif");
    {
        // The inner scope destroys the writer, which finishes the header and closes the file,
        // before the file is mapped below.
        juce::AiffAudioFormat aiffFormat;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            aiffFormat.createWriterFor (new juce::FileOutputStream (aiff), 48000.0, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (expected, 0, 999));
    }
    juce::AiffAudioFormat aiffFormat;
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> aiffReader (aiffFormat.createMemoryMappedReader (aiff));
    ASSERT_NE (aiffReader, nullptr);
    ASSERT_TRUE (aiffReader->mapEntireFile());
    EXPECT_FALSE (MappedSamples::of (*aiffReader).has_value());
}
} // namespace
