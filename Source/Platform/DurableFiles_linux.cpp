/*
 * Puts bytes on the disk with POSIX calls and tells what lies at a path. The replacement writer
 * fills a temporary sibling file, syncs and closes it, renames it over the target and syncs the
 * folder; the one-shot replace runs the same path with a single append. In the writer and in the
 * lock an fd of 0 or more means open or held, and -1 means nothing is left to close. Syncs pass
 * through one helper, which feeds the process-wide counter.
 */
#include "Platform/DurableFiles.h"

#include "Platform/FileAccess.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::atomic<uint64_t> durableSyncCount {0};

// Counts once per call, before the first attempt: retries after EINTR add nothing, and a failed
// sync still counts.
bool syncDescriptor (int fd) noexcept
{
    durableSyncCount.fetch_add (1, std::memory_order_relaxed);
    while (::fsync (fd) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

// On false, errno holds the cause for the caller to read at once. Zero bytes succeed without
// touching data.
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
        {
            errno = EIO; // a write that makes no progress would loop for ever
            return false;
        }
        // A write may take fewer bytes than asked: if 4096 of 10000 go out, the next round starts
        // 4096 further on with 5904 left.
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
    // A rename works only within one file system, hence the target's own folder. For a.txt and a
    // random value of 255 the name is .a.txt.ff.tmp.
    return target.getParentDirectory().getChildFile ("." + target.getFileName() + "."
                                                     + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())
                                                     + ".tmp");
}

// Writes a new file (never an existing one) and syncs it; removes it on failure.
bool writeNewFileSynced (const juce::File& file, const void* data, size_t numBytes)
{
    const auto path = file.getFullPathName();
    // O_EXCL refuses a name already taken, even by a link, so the unlink below can only remove a
    // file created here.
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
    // The close stands first, so that a failed sync cannot skip it.
    return closeChecked (fd) && ok;
}

bool replaceFileDurably (const juce::File& target, const void* data, size_t numBytes, int* errorNumber)
{
    DurableFileReplacement replacement (target);
    // The chain stops at the first failing step, whose errno the writer keeps; on success the
    // caller's errorNumber is not written.
    const bool ok = replacement.isOpen() && replacement.append (data, numBytes) && replacement.commit();
    if (! ok && errorNumber != nullptr)
        *errorNumber = replacement.getErrorNumber();
    return ok;
}

juce::String describeSystemError (int errorNumber)
{
    char buffer[256] = {};
    // The GNU strerror_r returns its text, which need not be in the buffer.
    return juce::String::fromUTF8 (::strerror_r (errorNumber, buffer, sizeof (buffer)));
}

DurableFileReplacement::DurableFileReplacement (const juce::File& targetFile)
    : target (targetFile), temporary (temporarySibling (targetFile))
{
    fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        errorNumber = errno;
}

DurableFileReplacement::~DurableFileReplacement()
{
    discard();
}

void DurableFileReplacement::discard() noexcept
{
    // Only an open descriptor ties the temporary name to this writer; after a commit or an earlier
    // discard there is nothing to remove.
    if (fd < 0)
        return;
    ::close (fd);
    fd = -1;
    ::unlink (temporary.getFullPathName().toRawUTF8());
}

// Reads errno, so call it before anything else can overwrite it. EIO replaces a zero, so a failure
// never reports 0.
void DurableFileReplacement::fail() noexcept
{
    // The first failure is the cause; what cleaning up meets afterwards is not.
    if (errorNumber == 0)
        errorNumber = errno != 0 ? errno : EIO;
}

bool DurableFileReplacement::append (const void* data, size_t numBytes)
{
    if (fd < 0)
        return false;
    if (writeAllBytes (fd, static_cast<const char*> (data), numBytes))
        return true;
    fail();
    discard();
    return false;
}

bool DurableFileReplacement::commit()
{
    if (fd < 0)
        return false;
    bool ok = syncDescriptor (fd);
    // Recorded before the close, which could change errno.
    if (! ok)
        fail();
    if (! closeChecked (fd) && ok)
    {
        fail();
        ok = false;
    }
    // The descriptor is gone whatever close returned; -1 keeps the destructor from closing a
    // reused number and makes a later append or commit return false.
    fd = -1;
    if (ok && ! renameReplacing (temporary, target))
    {
        fail();
        ok = false;
    }
    if (! ok)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return false;
    }
    if (syncPath (target.getParentDirectory()))
        return true;
    fail();
    return false;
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
    // The source is read whole into memory, with no size limit, before the destination is created:
    // an unreadable source leaves no new file behind.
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
PathKind kindOfPath (const juce::File& path)
{
    struct stat status {};
    // ENOTDIR means a parent is not a folder, so nothing can exist here. Other errors, such as a
    // denied search, must not pass for an absent path.
    if (::lstat (path.getFullPathName().toRawUTF8(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PathKind::missing : PathKind::other;
    if (S_ISLNK (status.st_mode))
        return PathKind::symbolicLink;
    if (S_ISDIR (status.st_mode))
        return PathKind::folder;
    return S_ISREG (status.st_mode) ? PathKind::regularFile : PathKind::other;
}

bool canWriteInto (const juce::File& folder)
{
    return ::access (folder.getFullPathName().toRawUTF8(), W_OK) == 0;
}

bool liesBelowWithoutLinks (const juce::File& root, const juce::File& path)
{
    if (! path.isAChildOf (root))
        return false;
    auto current = root;
    for (const auto& part : juce::StringArray::fromTokens (path.getRelativePathFrom (root), "/", {}))
    {
        if (part.isEmpty())
            continue;
        if (part == "." || part == "..")
            return false; // a path text that climbs could leave the root
        // For root /p and path /p/a/b this examines /p/a, then /p/a/b; the root itself is not
        // examined.
        current = current.getChildFile (part);
        const auto kind = kindOfPath (current);
        if (kind == PathKind::missing)
            return true; // nothing further down exists to lead anywhere
        if (kind == PathKind::symbolicLink)
            return false;
    }
    return true;
}

//==============================================================================
ExclusiveFileLock::~ExclusiveFileLock()
{
    release();
}

ExclusiveFileLock::Attempt ExclusiveFileLock::tryAcquire (const juce::File& lockFile)
{
    // The name is not compared with the file already locked: release before locking another one.
    if (fd >= 0)
        return Attempt::acquired;

    // O_NOFOLLOW: a link at the lock's name would make us create or lock the file it
    // points to. O_NONBLOCK: a FIFO there must not block the open.
    const int handle = ::open (lockFile.getFullPathName().toRawUTF8(),
                               O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (handle < 0)
    {
        errorNumber = errno;
        // ELOOP comes from a link, EISDIR from a folder, ENXIO from a socket.
        return errorNumber == ELOOP || errorNumber == EISDIR || errorNumber == ENXIO ? Attempt::notARegularFile
                                                                                       : Attempt::failed;
    }

    struct stat status {};
    // Checked on the opened descriptor, so swapping the path afterwards changes nothing.
    if (::fstat (handle, &status) != 0 || ! S_ISREG (status.st_mode))
    {
        ::close (handle);
        return Attempt::notARegularFile;
    }

    if (::flock (handle, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (handle);
        return Attempt::heldElsewhere;
    }
    fd = handle;
    return Attempt::acquired;
}

ExclusiveFileLock::Attempt ExclusiveFileLock::acquireWithin (const juce::File& lockFile, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    for (;;)
    {
        const auto attempt = tryAcquire (lockFile);
        // The clock is read after the attempt, so a zero or negative timeout still tries once.
        // With 50 ms, tries fall at about 0, 20, 40 and 60.
        if (attempt != Attempt::heldElsewhere || juce::Time::getMillisecondCounter() >= deadline)
            return attempt;
        juce::Thread::sleep (20);
    }
}

void ExclusiveFileLock::release() noexcept
{
    // May be called repeatedly. The lock file stays on disk: removing it would let others lock a
    // new file of the same name.
    if (fd >= 0)
    {
        ::close (fd); // closing the last handle drops the flock
        fd = -1;
    }
}
} // namespace platform
