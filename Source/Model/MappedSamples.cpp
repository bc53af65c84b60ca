/*
 * Finds where a mapped WAV reader keeps its samples and converts them straight from the mapped
 * bytes. The layout is checked once, in of, which gives nothing unless the samples lie wholly
 * inside the mapping; getFrame and read build on that, and read checks its own range by assertion
 * only. Each read also notes, per thread, which bytes it converted, while openMatchingFile
 * compares a file on disk with the mapping before handing it out.
 */
#include "Model/MappedSamples.h"

#include "Platform/FileAccess.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
/** Reads the reader's protected layout through pointers to members, which a derived class
    may form and which then apply to any reader: no object of this class is ever made. */
struct MappedReaderLayout : juce::MemoryMappedAudioFormatReader
{
    static const juce::MemoryMappedFile* getMap (const juce::MemoryMappedAudioFormatReader& reader) noexcept
    {
        constexpr auto member = &MappedReaderLayout::map;
        return (reader.*member).get();
    }

    static juce::int64 getDataChunkStart (const juce::MemoryMappedAudioFormatReader& reader) noexcept
    {
        constexpr auto member = &MappedReaderLayout::dataChunkStart;
        return reader.*member;
    }

    static int getBytesPerFrame (const juce::MemoryMappedAudioFormatReader& reader) noexcept
    {
        constexpr auto member = &MappedReaderLayout::bytesPerFrame;
        return reader.*member;
    }
};
} // namespace

std::optional<MappedSamples> MappedSamples::of (const juce::MemoryMappedAudioFormatReader& reader)
{
    // Only WAV: its samples are little-endian whatever the header says. An AIFF reader keeps
    // its byte order where it cannot be read.
    if (reader.getFormatName() != juce::WavAudioFormat().getFormatName())
        return std::nullopt;

    const auto format =
        sampleConversion::formatFor (reader.bitsPerSample, reader.usesFloatingPointData, false, (int) reader.numChannels);
    const auto* map = MappedReaderLayout::getMap (reader);
    const auto section = reader.getMappedSection();

    // getFrame steps by the format's frame size, so the reader must use the same one. The section
    // has to begin at frame 0 because firstFrame and mappedFrames both count from there.
    if (! format.has_value() || map == nullptr || map->getData() == nullptr ||
        MappedReaderLayout::getBytesPerFrame (reader) != format->getBytesPerFrame() || section.getStart() != 0 ||
        section.getEnd() <= 0)
        return std::nullopt;

    const auto dataStart = MappedReaderLayout::getDataChunkStart (reader);
    const auto mapRange = map->getRange();
    // These are byte positions in the file: data from byte 44 with 1000 frames of 4 bytes ends at
    // 4044.
    const auto dataEnd = dataStart + section.getEnd() * format->getBytesPerFrame();
    if (dataStart < mapRange.getStart() || dataEnd > mapRange.getEnd())
        return std::nullopt;

    MappedSamples samples;
    // The mapping may begin before the sample data, so the pointer is moved on by the difference.
    samples.firstFrame = static_cast<const uint8_t*> (map->getData()) + (dataStart - mapRange.getStart());
    samples.mappedFrames = section.getEnd();
    samples.dataStart = (uint64_t) dataStart;
    samples.format = *format;
    return samples;
}

namespace
{
// One trail per thread, so noting it needs no lock.
thread_local MappedSamples::ReadTrail lastReadTrail;
}

void MappedSamples::read (float* const* destinations, int numDestinations, int64_t startFrame,
                          int numFrames) const noexcept
{
    jassert (startFrame >= 0 && numFrames >= 0 && startFrame + numFrames <= mappedFrames);
    sampleConversion::toFloat (getFrame (startFrame), format, destinations, numDestinations, numFrames);
    const auto bytes = (size_t) numFrames * (size_t) format.getBytesPerFrame();
    // The end is where a read that carries on would begin: 512 frames of 4 bytes give 2048 bytes,
    // ending at frame startFrame + 512.
    lastReadTrail = {getFrame (startFrame) + bytes, bytes};
}

MappedSamples::ReadTrail MappedSamples::lastReadOnThisThread() noexcept
{
    return lastReadTrail;
}

std::unique_ptr<platform::ReadOnlyFile> MappedSamples::openMatchingFile (const juce::File& path) const
{
    auto file = platform::ReadOnlyFile::open (path);
    const auto dataBytes = (uint64_t) mappedFrames * (uint64_t) format.getBytesPerFrame();
    if (file == nullptr || file->getSize() < dataStart + dataBytes)
        return nullptr;

    constexpr uint64_t probeBytes = 4096;
    // Short data is compared whole, which also keeps the second offset below from going under 0.
    // With 10000 bytes the probes start at 0 and 5904; with 4000 both start at 0.
    const auto probe = std::min (probeBytes, dataBytes);
    std::vector<uint8_t> bytes ((size_t) probe);

    for (const auto offset : {(uint64_t) 0, dataBytes - probe})
        if (! file->readAt (dataStart + offset, bytes.data(), bytes.size()) ||
            std::memcmp (bytes.data(), firstFrame + offset, bytes.size()) != 0)
            return nullptr;
    return file;
}
