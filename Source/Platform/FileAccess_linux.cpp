#include "Platform/FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
/** Opens the path for reading if it is a regular file: the descriptor, or -1 with why in
    failure. O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer for
    ever. The type is checked on the opened descriptor, so it is the type of what is read. */
int openRegularFileForReading (const juce::File& file, struct stat& info,
                               SymbolicLinks links = SymbolicLinks::follow, WholeFileRead* failure = nullptr)
{
    using Status = WholeFileRead::Status;
    const auto fail = [failure] (Status status, int errorNumber)
    {
        if (failure != nullptr)
            *failure = {status, errorNumber};
        return -1;
    };

    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == SymbolicLinks::refuse ? O_NOFOLLOW : 0);
    const int fd = ::open (file.getFullPathName().toRawUTF8(), flags);
    if (fd < 0)
    {
        const auto error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return fail (Status::missing, 0);
        if (error == ELOOP && links == SymbolicLinks::refuse)
            return fail (Status::symbolicLink, 0);
        if (error == ENXIO) // a socket, or a device with nothing behind it
            return fail (Status::notRegularFile, 0);
        return fail (Status::failed, error);
    }

    if (::fstat (fd, &info) != 0)
    {
        const auto error = errno;
        ::close (fd);
        return fail (Status::failed, error);
    }
    if (! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return fail (S_ISDIR (info.st_mode) ? Status::folder : Status::notRegularFile, 0);
    }
    return fd;
}

/** Takes the descriptor's exclusive lock without waiting: the descriptor, or -1 (and the
    descriptor closed) when that fails. */
int lockOrClose (int fd)
{
    if (fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (fd);
        return -1;
    }
    return fd;
}
} // namespace

//==============================================================================
WholeFileRead readWholeRegularFile (const juce::File& file, size_t maxBytes, SymbolicLinks links,
                                    juce::MemoryBlock& out)
{
    using Status = WholeFileRead::Status;
    out.reset();

    WholeFileRead result;
    struct stat info {};
    const int fd = openRegularFileForReading (file, info, links, &result);
    if (fd < 0)
        return result;

    // One byte more than the limit is room enough to see that a file is too large; the size
    // from fstat is only where reading starts, since a file may grow, shrink or (as many
    // files under /proc do) report no size at all.
    const auto stopAt = maxBytes == std::numeric_limits<size_t>::max() ? maxBytes : maxBytes + 1;
    const auto reported = (uint64_t) std::max<off_t> (0, info.st_size);
    result = {Status::ok, 0};
    if (reported > (uint64_t) maxBytes)
        result = {Status::tooLarge, 0};
    else
    {
        constexpr size_t minimumGrowth = 64 * 1024;
        out.setSize (std::min (stopAt, (size_t) reported + 1), false);
        size_t total = 0;
        for (;;)
        {
            if (total == out.getSize())
            {
                if (total >= stopAt)
                {
                    result = {Status::tooLarge, 0};
                    break;
                }
                out.setSize (std::min (stopAt, total + std::max (total, minimumGrowth)), false);
            }

            auto* destination = static_cast<char*> (out.getData()) + total;
            const auto n = ::read (fd, destination, out.getSize() - total);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                result = {Status::failed, errno};
                break;
            }
            if (n == 0)
                break;
            total += (size_t) n;
        }
        if (result.status == Status::ok)
            out.setSize (total, false);
    }

    ::close (fd);
    if (result.status != Status::ok)
        out.reset();
    return result;
}

//==============================================================================
std::unique_ptr<ReadOnlyFileMapping> ReadOnlyFileMapping::open (const juce::File& file)
{
    struct stat info {};
    const int fd = openRegularFileForReading (file, info);
    if (fd < 0)
        return nullptr;

    std::unique_ptr<ReadOnlyFileMapping> mapping;
    if (info.st_size > 0 && (uint64_t) info.st_size <= (uint64_t) SIZE_MAX)
    {
        const auto size = (size_t) info.st_size;
        void* data = ::mmap (nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (data != MAP_FAILED)
            mapping.reset (new ReadOnlyFileMapping (data, size));
    }

    ::close (fd); // the mapping keeps the file
    return mapping;
}

ReadOnlyFileMapping::ReadOnlyFileMapping (const void* mappedData, size_t mappedSize) noexcept
    : data (mappedData), size (mappedSize)
{
}

ReadOnlyFileMapping::~ReadOnlyFileMapping()
{
    ::munmap (const_cast<void*> (data), size);
}

//==============================================================================
std::unique_ptr<ReadOnlyFile> ReadOnlyFile::open (const juce::File& file, WholeFileRead* failure)
{
    struct stat info {};
    const int fd = openRegularFileForReading (file, info, SymbolicLinks::follow, failure);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<ReadOnlyFile> (new ReadOnlyFile (fd, (uint64_t) std::max<off_t> (0, info.st_size)));
}

ReadOnlyFile::ReadOnlyFile (int descriptor, uint64_t fileSize) noexcept : fd (descriptor), size (fileSize) {}

ReadOnlyFile::~ReadOnlyFile()
{
    ::close (fd);
}

bool ReadOnlyFile::readAt (uint64_t offset, void* destination, size_t numBytes) const noexcept
{
    auto* out = static_cast<char*> (destination);
    while (numBytes > 0)
    {
        if (offset > (uint64_t) std::numeric_limits<off_t>::max())
            return false;

        const auto n = ::pread (fd, out, numBytes, (off_t) offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false; // an error, or the file ends before the range does

        out += n;
        offset += (uint64_t) n;
        numBytes -= (size_t) n;
    }
    return true;
}

//==============================================================================
std::unique_ptr<ExclusivelyLockedFile> ExclusivelyLockedFile::createAndLock (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const int locked = lockOrClose (fd);
    return locked < 0 ? nullptr : std::unique_ptr<ExclusivelyLockedFile> (new ExclusivelyLockedFile (locked));
}

std::unique_ptr<ExclusivelyLockedFile> ExclusivelyLockedFile::tryLock (const juce::File& file)
{
    struct stat info {};
    const int locked = lockOrClose (openRegularFileForReading (file, info));
    return locked < 0 ? nullptr : std::unique_ptr<ExclusivelyLockedFile> (new ExclusivelyLockedFile (locked));
}

ExclusivelyLockedFile::ExclusivelyLockedFile (int descriptor) noexcept : fd (descriptor) {}

bool ExclusivelyLockedFile::writeAt (uint64_t offset, const void* source, size_t numBytes) noexcept
{
    const auto* in = static_cast<const uint8_t*> (source);
    while (numBytes > 0)
    {
        if (offset > (uint64_t) std::numeric_limits<off_t>::max())
            return false;

        const auto n = ::pwrite (fd, in, numBytes, (off_t) offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;

        in += n;
        offset += (uint64_t) n;
        numBytes -= (size_t) n;
    }
    return true;
}

void ExclusivelyLockedFile::startWritingToDisk() noexcept
{
    // The whole file (length 0: to its end); pages already being written are skipped.
    ::sync_file_range (fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool ExclusivelyLockedFile::syncToDisk() noexcept
{
    return ::fsync (fd) == 0;
}

ExclusivelyLockedFile::~ExclusivelyLockedFile()
{
    ::close (fd); // releases the lock
}
} // namespace platform
