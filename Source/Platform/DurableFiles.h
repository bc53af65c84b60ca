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
    failure the target is unchanged and the temporary file removed. */
bool replaceFileDurably (const juce::File& target, const void* data, size_t numBytes);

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

private:
    void discard() noexcept;

    juce::File target, temporary;
    int fd = -1;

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
/** An exclusive advisory lock (flock) on a file, created when missing; held until release
    or destruction. Locks of two open handles exclude each other, within one process too. */
class ExclusiveFileLock
{
public:
    ExclusiveFileLock() = default;
    ~ExclusiveFileLock();

    /** Tries once; true when the lock is now held. */
    bool tryAcquire (const juce::File& lockFile);

    /** Retries until the lock is held or the time has passed. */
    bool acquireWithin (const juce::File& lockFile, int timeoutMs);

    void release() noexcept;
    bool isHeld() const noexcept { return fd >= 0; }

private:
    int fd = -1;

    JUCE_DECLARE_NON_COPYABLE (ExclusiveFileLock)
};
} // namespace platform
