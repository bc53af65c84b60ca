/*
 * Reads a ReadOnlyFile through a position the stream keeps itself. A stream is built only around a
 * file that opened, so the methods need no null check; read and setPosition both keep the position
 * from 0 to the file's size.
 */
#include "Platform/RegularFileInputStream.h"

#include <algorithm>

namespace platform
{
std::unique_ptr<RegularFileInputStream> RegularFileInputStream::open (const juce::File& file, WholeFileRead* failure)
{
    auto opened = ReadOnlyFile::open (file, failure);
    if (opened == nullptr)
        return nullptr;
    return std::unique_ptr<RegularFileInputStream> (new RegularFileInputStream (std::move (opened)));
}

RegularFileInputStream::RegularFileInputStream (std::unique_ptr<ReadOnlyFile> opened) noexcept
    : file (std::move (opened))
{
}

juce::int64 RegularFileInputStream::getTotalLength()
{
    return (juce::int64) file->getSize();
}

bool RegularFileInputStream::isExhausted()
{
    return position >= file->getSize();
}

int RegularFileInputStream::read (void* destination, int maxBytesToRead)
{
    if (maxBytesToRead <= 0 || position >= file->getSize())
        return 0;
    // The size is the one the file had when opened: a file that shrank since reads as ended.
    const auto count = (size_t) std::min<uint64_t> ((uint64_t) maxBytesToRead, file->getSize() - position);
    // The position moves only after a successful read, so a failed one leaves it in place.
    if (! file->readAt (position, destination, count))
        return 0;
    position += count;
    return (int) count;
}

juce::int64 RegularFileInputStream::getPosition()
{
    return (juce::int64) position;
}

bool RegularFileInputStream::setPosition (juce::int64 newPosition)
{
    // In a 100-byte file, -5 lands on 0 and 200 on 100.
    position = (uint64_t) std::clamp<juce::int64> (newPosition, 0, (juce::int64) file->getSize());
    return true;
}
} // namespace platform
