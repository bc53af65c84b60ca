/*
 * Names the WAV copy of a source file at another sample rate, predicts its format and tells
 * whether a file on disk matches that prediction; it writes no audio itself. The copy's name
 * carries the rate and a hash of the source's path, size and modification time, so a changed
 * source leads to a new name. Every WAV is opened through openWavReader, which checks the file
 * before parsing it. Nothing is cached: each call reads the disk again.
 */
#include "Audio/RateConvertedCopy.h"

#include "Model/AudioFileChecks.h"
#include "Model/SamplePositions.h"
#include "Platform/FileTimes.h"
#include "Platform/RegularFileInputStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace
{
// Limits the source's part of the name only: a suffix such as " 48000Hz 00001a2b.wav" adds 21
// bytes, 181 in all.
constexpr int maxNameBytes = 160;

/** FNV-1a over the bytes: stable across runs and builds, which a name on disk needs. */
uint64_t fnv1a (const char* bytes, size_t size) noexcept
{
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i)
    {
        // Without the cast, a byte above 127 would be sign-extended where char is signed, and the
        // hash would differ between platforms.
        hash ^= (uint8_t) bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

/** The path with links and "." or ".." resolved, so that two ways to one file share a copy. */
juce::String canonicalPath (const juce::File& file)
{
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical (file.getFullPathName().toStdString(), error);
    return error ? file.getFullPathName() : juce::String (resolved.string());
}

juce::String shortenedName (juce::String name)
{
    // Drops whole characters, so no UTF-8 sequence is split: 161 bytes ending in a two-byte
    // character become 159.
    while (name.getNumBytesAsUTF8() > (size_t) maxNameBytes)
        name = name.dropLastCharacters (1);
    return name.trimEnd();
}
} // namespace

namespace rateConvertedCopy
{
bool needsConversion (double fileRate, double projectRate) noexcept
{
    // Compares whole hertz, as the copy's name and isCompleteCopy do: 44100.0 and 44100.4 need no
    // conversion.
    return std::llround (fileRate) != std::llround (projectRate);
}

std::optional<int64_t> convertPosition (int64_t position, double fromRate, double toRate) noexcept
{
    // Written as negated comparisons so that a NaN rate is turned down along with zero and
    // negative ones.
    if (! (fromRate > 0.0) || ! (toRate > 0.0) || ! samplePositions::isWithinBounds (position))
        return std::nullopt;
    // Long double holds every position within the bounds exactly and the product with a rate
    // to more than a sample's precision.
    const auto converted = std::floor ((long double) position * (long double) toRate / (long double) fromRate + 0.5L);
    // Checked before the cast, since converting an out-of-range or NaN value to an integer is
    // undefined.
    if (! (std::fabs (converted) <= (long double) samplePositions::maxMagnitude))
        return std::nullopt;
    return (int64_t) converted;
}

juce::File getCopyFile (const juce::File& source, const juce::File& folder, double sampleRate)
{
    // A source whose time cannot be read still gets a name, which then rests on path and size
    // alone.
    const auto modified = platform::getLastModificationTimeMs (source).value_or (0);
    const auto identity =
        canonicalPath (source) + "|" + juce::String (source.getSize()) + "|" + juce::String (modified);
    const auto* utf8 = identity.toRawUTF8();
    const auto hash = fnv1a (utf8, std::strlen (utf8));
    // Keeps the upper 32 bits, padded to a fixed width: 0x1a2b becomes "00001a2b".
    const auto shortHash = juce::String::toHexString ((juce::int64) (hash >> 32)).paddedLeft ('0', 8);

    return folder.getChildFile (shortenedName (source.getFileNameWithoutExtension()) + " " +
                                juce::String (std::llround (sampleRate)) + "Hz " + shortHash + ".wav");
}

std::unique_ptr<juce::AudioFormatReader> openWavReader (const juce::File& file, juce::String* whyNot,
                                                        int readBufferBytes)
{
    const auto fail = [whyNot] (const juce::String& reason) -> std::unique_ptr<juce::AudioFormatReader>
    {
        if (whyNot != nullptr)
            *whyNot = reason;
        return nullptr;
    };

    platform::WholeFileRead failure;
    auto stream = platform::RegularFileInputStream::open (file, &failure);
    if (stream == nullptr)
        return fail (audioFileChecks::describeOpenFailure (failure));

    // The same opened file is checked and then parsed: what is read is what was checked.
    if (const auto scan = audioFileChecks::checkContainerFile (stream->getFile()); scan.failed())
        return fail (scan.getErrorMessage());
    // Taken now because the stream is handed on below, while checkReaderReport still needs the
    // size.
    const auto fileSize = (int64_t) stream->getFile().getSize();

    // Ownership moves along a chain: the buffered stream, if used, deletes the file stream, and
    // the reader deletes whichever it was given. createReaderFor also deletes its stream when it
    // fails, hence the true.
    std::unique_ptr<juce::InputStream> input (stream.release());
    if (readBufferBytes > 0)
        input = std::make_unique<juce::BufferedInputStream> (input.release(), readBufferBytes, true);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (input.release(), true));
    if (reader == nullptr)
        return fail (audioFileChecks::describeContainerFile (file) == "WAV"
                         ? juce::String ("the WAV reader does not support this file's sample encoding")
                         : juce::String ("it is not a WAV file"));

    if (const auto report = audioFileChecks::checkReaderReport (*reader, fileSize); report.failed())
        return fail (report.getErrorMessage());
    return reader;
}

std::optional<WavFormat> readWavFormat (const juce::File& file, juce::String* whyNot)
{
    const auto reader = openWavReader (file, whyNot);
    if (reader == nullptr)
        return std::nullopt;
    return WavFormat {reader->sampleRate, (int) reader->numChannels, (int) reader->bitsPerSample,
                      reader->lengthInSamples};
}

std::optional<WavFormat> formatOfCopy (const WavFormat& source, double sampleRate) noexcept
{
    const auto length = convertPosition (source.lengthInSamples, source.sampleRate, sampleRate);
    if (! length.has_value())
        return std::nullopt;
    return WavFormat {sampleRate, source.numChannels, source.bitsPerSample, *length};
}

bool isCompleteCopy (const juce::File& copy, const juce::File& source, double sampleRate)
{
    if (! copy.existsAsFile())
        return false;

    const auto sourceFormat = readWavFormat (source);
    const auto copyFormat = readWavFormat (copy);
    if (! sourceFormat.has_value() || ! copyFormat.has_value())
        return false;

    // Compares what the two files report, not their samples: for one second at 44100 Hz copied to
    // 48000 Hz, a copy reporting 47000 samples instead of 48000 is not complete.
    const auto expected = formatOfCopy (*sourceFormat, sampleRate);
    return expected.has_value() && std::llround (copyFormat->sampleRate) == std::llround (expected->sampleRate) &&
           copyFormat->numChannels == expected->numChannels && copyFormat->bitsPerSample == expected->bitsPerSample &&
           copyFormat->lengthInSamples == expected->lengthInSamples;
}
} // namespace rateConvertedCopy
