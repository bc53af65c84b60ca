#include "Model/AudioFileChecks.h"

#include "Platform/FileAccess.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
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

/** A container's bytes in memory. */
class BytesInMemory
{
public:
    BytesInMemory (const uint8_t* bytes, uint64_t byteCount) noexcept : data (bytes), size (byteCount) {}

    uint64_t getSize() const noexcept { return size; }

    /** The bytes [offset, offset + count), or null when the container does not hold them all. */
    const uint8_t* at (uint64_t offset, size_t count) const noexcept
    {
        return offset <= size && count <= size - offset ? data + offset : nullptr;
    }

private:
    const uint8_t* data;
    uint64_t size;
};

/** A container's bytes read from its file where the walk needs them (pread): opening and
    faulting in a mapping of the file costs far more than the few reads of a walk. */
class BytesInFile
{
public:
    explicit BytesInFile (const platform::ReadOnlyFile& f) noexcept : file (f) {}

    uint64_t getSize() const noexcept { return file.getSize(); }

    /** The bytes [offset, offset + count) (count at most bufferBytes), or null when the file
        does not hold them all or cannot be read. Valid until the next call. */
    const uint8_t* at (uint64_t offset, size_t count) noexcept
    {
        const auto size = file.getSize();
        if (count > bufferBytes || offset > size || count > size - offset)
            return nullptr;
        if (offset < bufferStart || offset + count > bufferStart + bufferCount)
        {
            const auto n = (size_t) std::min<uint64_t> (bufferBytes, size - offset);
            if (! file.readAt (offset, buffer.data(), n))
            {
                bufferCount = 0;
                return nullptr;
            }
            bufferStart = offset;
            bufferCount = n;
        }
        return buffer.data() + (offset - bufferStart);
    }

private:
    static constexpr size_t bufferBytes = 4096;
    const platform::ReadOnlyFile& file;
    std::array<uint8_t, bufferBytes> buffer;
    uint64_t bufferStart = 0;
    size_t bufferCount = 0;
};

using ChunkHeader = std::array<uint8_t, 8>;

/** A copy of the count bytes at the offset (count at most the array's size), which later
    reads of the bytes leave alone; nothing when they cannot be had. */
template <size_t size, typename Bytes>
std::optional<std::array<uint8_t, size>> copyOf (Bytes& bytes, uint64_t offset, size_t count = size)
{
    const auto* p = bytes.at (offset, count);
    if (p == nullptr)
        return std::nullopt;
    std::array<uint8_t, size> copy {};
    std::memcpy (copy.data(), p, count);
    return copy;
}

juce::Result unreadable()
{
    return juce::Result::fail ("the file could not be read");
}

/** RIFF sizes are little-endian; RF64 and BW64 keep the sizes that do not fit in 32 bits
    in a "ds64" chunk and write 0xFFFFFFFF in their place. Like the parser, only the chunks
    inside the container's own size are walked: a file still being recorded holds samples
    beyond it that are not chunks. */
template <typename Bytes>
juce::Result checkRiff (Bytes& bytes)
{
    const auto size = bytes.getSize();
    const auto header = copyOf<12> (bytes, 0);
    if (! header.has_value())
        return unreadable();
    const auto* data = header->data();

    const bool is64 = ! containerIdIs (data, "RIFF");
    uint64_t riffSize = juce::ByteOrder::littleEndianInt (data + 4);

    if (is64)
    {
        const auto ds64 = size >= 12 + 8 + 8 ? copyOf<16> (bytes, 12) : std::nullopt;
        const bool hasDs64 = ds64.has_value() && containerIdIs (ds64->data(), "ds64");
        riffSize = hasDs64 ? juce::ByteOrder::littleEndianInt64 (ds64->data() + 8) : size - 8;
    }
    if (riffSize > size - 8)
        return chunkBeyondFile (data, riffSize, size - 8);

    const auto walkEnd = 8 + riffSize;
    std::optional<uint64_t> ds64DataSize;
    bool sawFormat = false;

    for (uint64_t pos = 12; pos + 8 <= walkEnd;)
    {
        const auto chunk = copyOf<8> (bytes, pos);
        if (! chunk.has_value())
            return unreadable();
        const auto* id = chunk->data();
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
        {
            const auto* dataSize = bytes.at (pos + 16, 8);
            if (dataSize == nullptr)
                return unreadable();
            ds64DataSize = juce::ByteOrder::littleEndianInt64 (dataSize);
        }

        if (containerIdIs (id, "fmt "))
        {
            if (chunkSize < 16)
                return juce::Result::fail ("the format chunk is too short");
            const auto* channels = bytes.at (pos + 10, 2);
            if (channels == nullptr)
                return unreadable();
            if (auto r = channelCountResult (juce::ByteOrder::littleEndianShort (channels)); r.failed())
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
template <typename Bytes>
juce::Result checkAiff (Bytes& bytes)
{
    const auto size = bytes.getSize();
    const auto header = copyOf<12> (bytes, 0);
    if (! header.has_value())
        return unreadable();

    const uint64_t formSize = juce::ByteOrder::bigEndianInt (header->data() + 4);
    if (formSize > size - 8)
        return chunkBeyondFile (header->data(), formSize, size - 8);

    for (uint64_t pos = 12; pos + 8 <= 8 + formSize;)
    {
        const auto chunk = copyOf<8> (bytes, pos);
        if (! chunk.has_value())
            return unreadable();
        const auto* id = chunk->data();
        const uint64_t chunkSize = juce::ByteOrder::bigEndianInt (id + 4);
        const auto available = size - pos - 8;

        if (chunkSize > available)
            return chunkBeyondFile (id, chunkSize, available);

        if (containerIdIs (id, "COMM"))
        {
            if (chunkSize < 8)
                return juce::Result::fail ("the common chunk is too short");
            const auto* channels = bytes.at (pos + 8, 2);
            if (channels == nullptr)
                return unreadable();
            if (auto r = channelCountResult ((int16_t) juce::ByteOrder::bigEndianShort (channels)); r.failed())
                return r;
        }

        pos += 8 + chunkSize + (chunkSize & 1);
    }
    return juce::Result::ok();
}

/** The walk for the container the first bytes show; other content passes. */
template <typename Bytes>
juce::Result checkContainerBytes (Bytes& bytes)
{
    if (bytes.getSize() < 12)
        return juce::Result::ok();
    const auto header = copyOf<12> (bytes, 0);
    if (! header.has_value())
        return unreadable();
    const auto* first = header->data();

    if ((containerIdIs (first, "RIFF") || containerIdIs (first, "RF64") || containerIdIs (first, "BW64")) &&
        containerIdIs (first + 8, "WAVE"))
        return checkRiff (bytes);

    if (containerIdIs (first, "FORM") && (containerIdIs (first + 8, "AIFF") || containerIdIs (first + 8, "AIFC")))
        return checkAiff (bytes);

    return juce::Result::ok();
}
} // namespace

//==============================================================================
juce::Result checkContainer (const void* data, size_t size)
{
    if (data == nullptr)
        return juce::Result::ok();
    BytesInMemory bytes (static_cast<const uint8_t*> (data), size);
    return checkContainerBytes (bytes);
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
    platform::WholeFileRead failure;
    const auto opened = platform::ReadOnlyFile::open (file, &failure);
    if (opened == nullptr)
        return juce::Result::fail (describeOpenFailure (failure));
    return checkContainerFile (*opened);
}

juce::Result checkContainerFile (const platform::ReadOnlyFile& file)
{
    if (file.getSize() == 0)
        return juce::Result::fail ("the file is empty");
    BytesInFile bytes (file);
    return checkContainerBytes (bytes);
}

juce::String describeOpenFailure (const platform::WholeFileRead& failure)
{
    using Status = platform::WholeFileRead::Status;
    switch (failure.status)
    {
        case Status::ok: return {};
        case Status::missing: return "the file does not exist";
        case Status::folder: return "it is a folder";
        case Status::notRegularFile: return "it is not a regular file (a FIFO, a device or a socket)";
        case Status::symbolicLink: return "it is a symbolic link";
        case Status::tooLarge: return "the file is too large";
        case Status::failed: break;
    }
    return "the file could not be opened"
           + (failure.errorNumber != 0 ? " (" + juce::String (std::strerror (failure.errorNumber)) + ")" : juce::String());
}

juce::Result checkReaderFormat (const juce::AudioFormatReader& reader)
{
    if (auto r = channelCountResult (reader.numChannels); r.failed())
        return r;

    if (! std::isfinite (reader.sampleRate) || reader.sampleRate < minSampleRate || reader.sampleRate > maxSampleRate)
        return juce::Result::fail ("the sample rate " + juce::String (reader.sampleRate) +
                                   " Hz is outside 1 Hz to 1 MHz");

    if (reader.lengthInSamples < 0)
        return juce::Result::fail ("the length of " + juce::String (reader.lengthInSamples) + " samples is negative");

    return juce::Result::ok();
}

juce::Result checkReaderReport (const juce::AudioFormatReader& reader, int64_t fileSize)
{
    if (auto r = checkReaderFormat (reader); r.failed())
        return r;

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
