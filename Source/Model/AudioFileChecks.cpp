#include "Model/AudioFileChecks.h"

#include "Platform/FileAccess.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace audioFileChecks
{
namespace
{
bool containerIdIs (const uint8_t* p, const char* id) noexcept
{
    return std::memcmp (p, id, 4) == 0;
}

juce::String containerIdText (const uint8_t* p)
{
    juce::String text;
    for (int i = 0; i < 4; ++i)
        text << (p[i] >= 0x20 && p[i] < 0x7f ? (juce::juce_wchar) p[i] : (juce::juce_wchar) '?');
    return text;
}

juce::Result channelCountResult (int64_t channels)
{
    if (channels >= 1 && channels <= (int64_t) maxChannels)
        return juce::Result::ok();
    return juce::Result::fail ("the file declares " + juce::String (channels) + " channels; 1 to " +
                               juce::String (maxChannels) + " are supported");
}

juce::Result chunkBeyondFile (const uint8_t* id, uint64_t claimed, uint64_t available)
{
    return juce::Result::fail ("chunk '" + containerIdText (id) + "' claims " + juce::String ((juce::uint64) claimed) +
                               " bytes but only " + juce::String ((juce::uint64) available) +
                               " remain in the file");
}

/** RIFF sizes are little-endian; RF64 and BW64 keep the sizes that do not fit in 32 bits
    in a "ds64" chunk and write 0xFFFFFFFF in their place. Like the parser, only the chunks
    inside the container's own size are walked: a file still being recorded holds samples
    beyond it that are not chunks. */
juce::Result checkRiff (const uint8_t* data, uint64_t size)
{
    const bool is64 = ! containerIdIs (data, "RIFF");
    uint64_t riffSize = juce::ByteOrder::littleEndianInt (data + 4);

    if (is64)
    {
        const bool hasDs64 = size >= 12 + 8 + 8 && containerIdIs (data + 12, "ds64");
        riffSize = hasDs64 ? juce::ByteOrder::littleEndianInt64 (data + 20) : size - 8;
    }
    if (riffSize > size - 8)
        return chunkBeyondFile (data, riffSize, size - 8);

    const auto walkEnd = 8 + riffSize;
    std::optional<uint64_t> ds64DataSize;
    bool sawFormat = false;

    for (uint64_t pos = 12; pos + 8 <= walkEnd;)
    {
        const auto* id = data + pos;
        uint64_t chunkSize = juce::ByteOrder::littleEndianInt (id + 4);
        const auto available = size - pos - 8;

        if (is64 && chunkSize == 0xFFFFFFFFu)
        {
            if (! containerIdIs (id, "data") || ! ds64DataSize.has_value())
                return juce::Result::fail ("chunk '" + containerIdText (id) + "' has no size in the ds64 chunk");
            chunkSize = *ds64DataSize;
        }

        if (chunkSize > available)
            return chunkBeyondFile (id, chunkSize, available);

        // The parser reads every metadata chunk it knows whole, counting its size in an int.
        if (chunkSize > (uint64_t) std::numeric_limits<int32_t>::max() && ! containerIdIs (id, "data"))
            return juce::Result::fail ("chunk '" + containerIdText (id) + "' of " +
                                       juce::String ((juce::uint64) chunkSize) + " bytes is too large");

        if (containerIdIs (id, "ds64") && chunkSize >= 24)
            ds64DataSize = juce::ByteOrder::littleEndianInt64 (id + 16);

        if (containerIdIs (id, "fmt "))
        {
            if (chunkSize < 16)
                return juce::Result::fail ("the format chunk is too short");
            if (auto r = channelCountResult (juce::ByteOrder::littleEndianShort (id + 10)); r.failed())
                return r;
            sawFormat = true;
        }

        pos += 8 + chunkSize + (chunkSize & 1); // chunks are padded to even sizes
    }

    if (! sawFormat)
        return juce::Result::fail ("the file has no format chunk");
    return juce::Result::ok();
}

/** AIFF sizes are big-endian; the channel count is the first field of "COMM". */
juce::Result checkAiff (const uint8_t* data, uint64_t size)
{
    const uint64_t formSize = juce::ByteOrder::bigEndianInt (data + 4);
    if (formSize > size - 8)
        return chunkBeyondFile (data, formSize, size - 8);

    for (uint64_t pos = 12; pos + 8 <= 8 + formSize;)
    {
        const auto* id = data + pos;
        const uint64_t chunkSize = juce::ByteOrder::bigEndianInt (id + 4);
        const auto available = size - pos - 8;

        if (chunkSize > available)
            return chunkBeyondFile (id, chunkSize, available);

        if (containerIdIs (id, "COMM"))
        {
            if (chunkSize < 8)
                return juce::Result::fail ("the common chunk is too short");
            if (auto r = channelCountResult ((int16_t) juce::ByteOrder::bigEndianShort (id + 8)); r.failed())
                return r;
        }

        pos += 8 + chunkSize + (chunkSize & 1);
    }
    return juce::Result::ok();
}
} // namespace

//==============================================================================
juce::Result checkContainer (const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*> (data);
    if (bytes == nullptr || size < 12)
        return juce::Result::ok();

    if ((containerIdIs (bytes, "RIFF") || containerIdIs (bytes, "RF64") || containerIdIs (bytes, "BW64")) &&
        containerIdIs (bytes + 8, "WAVE"))
        return checkRiff (bytes, size);

    if (containerIdIs (bytes, "FORM") && (containerIdIs (bytes + 8, "AIFF") || containerIdIs (bytes + 8, "AIFC")))
        return checkAiff (bytes, size);

    return juce::Result::ok();
}

juce::String describeContainer (const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*> (data);
    if (bytes == nullptr || size < 4)
        return "unknown";
    if (size >= 12 && (containerIdIs (bytes, "RIFF") || containerIdIs (bytes, "RF64") || containerIdIs (bytes, "BW64"))
        && containerIdIs (bytes + 8, "WAVE"))
        return "WAV";
    if (size >= 12 && containerIdIs (bytes, "FORM") && containerIdIs (bytes + 8, "AIFF"))
        return "AIFF";
    if (size >= 12 && containerIdIs (bytes, "FORM") && containerIdIs (bytes + 8, "AIFC"))
        return "AIFF-C";
    if (containerIdIs (bytes, "fLaC"))
        return "FLAC";
    if (containerIdIs (bytes, "OggS"))
        return "Ogg";
    // An ID3 tag, or an MPEG audio frame sync (11 set bits) with layer bits that are not 0.
    if (std::memcmp (bytes, "ID3", 3) == 0 || (bytes[0] == 0xff && (bytes[1] & 0xe0) == 0xe0 && (bytes[1] & 0x06) != 0))
        return "MP3";
    return "unknown";
}

juce::String describeContainerFile (const juce::File& file)
{
    const auto mapping = platform::ReadOnlyFileMapping::open (file);
    if (mapping == nullptr)
        return "unknown";
    return describeContainer (mapping->getData(), mapping->getSize());
}

juce::Result checkContainerFile (const juce::File& file)
{
    const auto mapping = platform::ReadOnlyFileMapping::open (file);
    if (mapping == nullptr)
        return juce::Result::fail ("the file is empty, cannot be read or is not a regular file");
    return checkContainer (mapping->getData(), mapping->getSize());
}

juce::Result checkReaderReport (const juce::AudioFormatReader& reader, int64_t fileSize)
{
    if (auto r = channelCountResult (reader.numChannels); r.failed())
        return r;

    if (! std::isfinite (reader.sampleRate) || reader.sampleRate < minSampleRate || reader.sampleRate > maxSampleRate)
        return juce::Result::fail ("the sample rate " + juce::String (reader.sampleRate) +
                                   " Hz is outside 1 Hz to 1 MHz");

    // Every sample takes at least one byte per channel, so no more than this fits.
    const auto bytesPerSample = std::max<uint64_t> (1, ((uint64_t) reader.bitsPerSample + 7) / 8);
    const auto bytesPerFrame = bytesPerSample * reader.numChannels;
    const auto maxLength = fileSize > 0 ? (uint64_t) fileSize / bytesPerFrame : 0;
    if (reader.lengthInSamples < 0 || (uint64_t) reader.lengthInSamples > maxLength)
        return juce::Result::fail ("the length of " + juce::String (reader.lengthInSamples) +
                                   " samples does not fit in the file");

    return juce::Result::ok();
}
} // namespace audioFileChecks
