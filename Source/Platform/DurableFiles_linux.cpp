#include "Platform/DurableFiles.h"

#include "Platform/FileAccess.h"

#include <atomic>
#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::atomic<uint64_t> durableSyncCount {0};

bool syncDescriptor (int fd) noexcept
{
    durableSyncCount.fetch_add (1, std::memory_order_relaxed);
    while (::fsync (fd) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

bool writeAllBytes (int fd, const char* data, size_t numBytes) noexcept
{
    while (numBytes > 0)
    {
        const auto written = ::write (fd, data, numBytes);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        data += written;
        numBytes -= (size_t) written;
    }
    return true;
}

bool closeChecked (int fd) noexcept
{
    // After a failed close the descriptor is gone anyway; retrying could close another one.
    return ::close (fd) == 0;
}

juce::File temporarySibling (const juce::File& target)
{
    return target.getParentDirectory().getChildFile ("." + target.getFileName() + "."
                                                     + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())
                                                     + ".tmp");
}

// Writes a new file (never an existing one) and syncs it; removes it on failure.
bool writeNewFileSynced (const juce::File& file, const void* data, size_t numBytes)
{
    const auto path = file.getFullPathName();
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;

    const bool ok = writeAllBytes (fd, static_cast<const char*> (data), numBytes) && syncDescriptor (fd);
    const bool closed = closeChecked (fd);
    if (ok && closed)
        return true;
    ::unlink (path.toRawUTF8());
    return false;
}
} // namespace

namespace platform
{
bool syncPath (const juce::File& fileOrFolder)
{
    const int fd = ::open (fileOrFolder.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = syncDescriptor (fd);
    return closeChecked (fd) && ok;
}

bool replaceFileDurably (const juce::File& target, const void* data, size_t numBytes)
{
    DurableFileReplacement replacement (target);
    return replacement.isOpen() && replacement.append (data, numBytes) && replacement.commit();
}

DurableFileReplacement::DurableFileReplacement (const juce::File& targetFile)
    : target (targetFile), temporary (temporarySibling (targetFile))
{
    fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
}

DurableFileReplacement::~DurableFileReplacement()
{
    discard();
}

void DurableFileReplacement::discard() noexcept
{
    if (fd < 0)
        return;
    ::close (fd);
    fd = -1;
    ::unlink (temporary.getFullPathName().toRawUTF8());
}

bool DurableFileReplacement::append (const void* data, size_t numBytes)
{
    if (fd < 0)
        return false;
    if (writeAllBytes (fd, static_cast<const char*> (data), numBytes))
        return true;
    discard();
    return false;
}

bool DurableFileReplacement::commit()
{
    if (fd < 0)
        return false;
    const bool synced = syncDescriptor (fd);
    const bool closed = closeChecked (fd);
    fd = -1;
    const auto path = temporary.getFullPathName();
    if (! synced || ! closed || ! renameReplacing (temporary, target))
    {
        ::unlink (path.toRawUTF8());
        return false;
    }
    return syncPath (target.getParentDirectory());
}

bool renameReplacing (const juce::File& from, const juce::File& to)
{
    return ::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

bool createHardLink (const juce::File& existing, const juce::File& newName)
{
    return ::link (existing.getFullPathName().toRawUTF8(), newName.getFullPathName().toRawUTF8()) == 0;
}

bool copyFileDurably (const juce::File& source, const juce::File& destination)
{
    juce::MemoryBlock bytes;
    if (readWholeRegularFile (source, std::numeric_limits<size_t>::max(), SymbolicLinks::follow, bytes).status
        != WholeFileRead::Status::ok)
        return false;
    return writeNewFileSynced (destination, bytes.getData(), bytes.getSize());
}

uint64_t getSyncCount() noexcept
{
    return durableSyncCount.load (std::memory_order_relaxed);
}

//==============================================================================
ExclusiveFileLock::~ExclusiveFileLock()
{
    release();
}

bool ExclusiveFileLock::tryAcquire (const juce::File& lockFile)
{
    if (fd >= 0)
        return true;

    const int handle = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (handle < 0)
        return false;

    if (::flock (handle, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (handle);
        return false;
    }
    fd = handle;
    return true;
}

bool ExclusiveFileLock::acquireWithin (const juce::File& lockFile, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    for (;;)
    {
        if (tryAcquire (lockFile))
            return true;
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::Thread::sleep (20);
    }
}

void ExclusiveFileLock::release() noexcept
{
    if (fd >= 0)
    {
        ::close (fd); // closing the last handle drops the flock
        fd = -1;
    }
}
} // namespace platform
