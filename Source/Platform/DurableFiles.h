#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// File operations whose every step is checked and made durable: what a crash-safe save is
// built from. Each platform has its own implementation file (DurableFiles_<platform>.cpp);
// the interface stays the same. Any thread; the functions share no state apart from the
// sync counter.

namespace platform
{
/** Writes the bytes to a new temporary file beside the target, checking every write, the
    flush, the fsync and the close, renames it over the target and fsyncs the folder. On
    failure the target is unchanged, the temporary file removed and, when given,
    errorNumber holds the failed step's errno (a full disk: ENOSPC). */
bool replaceFileDurably (const juce::File& target, const void* data, size_t numBytes, int* errorNumber = nullptr);

/** The system's text for an errno value ("No space left on device"). */
juce::String describeSystemError (int errorNumber);

/** The same, for bytes produced piece by piece: a large text goes to the file as it is
    made, never held whole in memory. Write the pieces with append, then commit; a writer
    destroyed without a successful commit removes its temporary file and leaves the target
    as it was. One thread at a time. */
class DurableFileReplacement
{
public:
    /** Creates the temporary file beside the target; check isOpen. */
    explicit DurableFileReplacement (const juce::File& target);
    ~DurableFileReplacement();

    bool isOpen() const noexcept { return fd >= 0; }

    /** Writes every byte; false (and the writer unusable) on a failed write. */
    bool append (const void* data, size_t numBytes);

    /** Syncs and closes the temporary file, renames it over the target and syncs the folder. */
    bool commit();

    /** The errno of the step that failed first (creating, writing, syncing, closing or
        renaming the file); 0 while none has. */
    int getErrorNumber() const noexcept { return errorNumber; }

private:
    void discard() noexcept;
    void fail() noexcept;

    juce::File target, temporary;
    int fd = -1;
    int errorNumber = 0;

    JUCE_DECLARE_NON_COPYABLE (DurableFileReplacement)
};

/** rename(2): replaces `to` by `from` in one step (fails when `to` is a non-empty folder). */
bool renameReplacing (const juce::File& from, const juce::File& to);

/** A second name for an existing file (link(2)); false where the file system refuses. */
bool createHardLink (const juce::File& existing, const juce::File& newName);

/** Copies the bytes of a regular file into a new file, every step checked and the copy
    fsynced; anything else at the source (a FIFO, a device) is not read and fails. */
bool copyFileDurably (const juce::File& source, const juce::File& destination);

/** fsync of a file or a folder (a folder's sync makes renames and links in it durable). */
bool syncPath (const juce::File& fileOrFolder);

/** How many fsyncs this process made through these functions (for benchmarks). */
uint64_t getSyncCount() noexcept;

//==============================================================================
/** What is at a path, seen without following a symbolic link there (lstat). */
enum class PathKind
{
    missing,
    regularFile,
    folder,
    symbolicLink,
    other ///< a FIFO, a device, a socket, or a path that cannot be examined
};

PathKind kindOfPath (const juce::File& path);

/** Whether this process may create and replace files in the folder as the system says now:
    false on a read-only medium or for an immutable folder, for every user (the framework's
    hasWriteAccess answers true for root whatever the folder is). */
bool canWriteInto (const juce::File& folder);

/** True when `path` lies below `root` and neither a folder between them nor `path` itself
    is a symbolic link; parts still missing count as fine (they are created as real
    folders). `root` itself may be reached through links. A project folder comes from
    anywhere: whatever a save or a recovery moves, links or deletes is checked with this,
    so that a link inside the project never leads it to a file outside. */
bool liesBelowWithoutLinks (const juce::File& root, const juce::File& path);

//==============================================================================
/** An exclusive advisory lock (flock) on a file, created when missing; held until release
    or destruction. Locks of two open handles exclude each other, within one process too.
    The lock file is never reached through a symbolic link at its own name, and only a
    regular file is locked. */
class ExclusiveFileLock
{
public:
    ExclusiveFileLock() = default;
    ~ExclusiveFileLock();

    enum class Attempt
    {
        acquired,
        heldElsewhere,   ///< another handle holds the lock
        notARegularFile, ///< a link, a folder, a FIFO... is at the lock's name
        failed           ///< the file could not be opened or created: see getErrorNumber
    };

    /** Tries once. */
    Attempt tryAcquire (const juce::File& lockFile);

    /** Retries while another handle holds the lock, until the time has passed. */
    Attempt acquireWithin (const juce::File& lockFile, int timeoutMs);

    void release() noexcept;
    bool isHeld() const noexcept { return fd >= 0; }

    /** The errno of the last failed attempt to open the lock file. */
    int getErrorNumber() const noexcept { return errorNumber; }

private:
    int fd = -1;
    int errorNumber = 0;

    JUCE_DECLARE_NON_COPYABLE (ExclusiveFileLock)
};
} // namespace platform
