#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>

// Opening files that come from outside the process (media, peak caches) without trusting
// what sits at the path: a FIFO or a device there must not block or feed the caller. Each
// platform has its own implementation file (FileAccess_<platform>.cpp); the interface stays
// the same. Any thread; each object is used by one thread at a time, except the mapped
// bytes, which any thread may read while the object lives.

namespace platform
{
/** Whether a symbolic link at the path itself is followed (links among the folders above
    it always are). Refuse it where the file's name is one the program chose inside a
    folder that came from elsewhere: such a link can only point somewhere it should not. */
enum class SymbolicLinks
{
    follow, ///< read what the link points to
    refuse  ///< a link at the path is not read
};

/** What reading a whole file found. */
struct WholeFileRead
{
    enum class Status
    {
        ok,             ///< the bytes are read
        missing,        ///< nothing at the path
        folder,         ///< a folder at the path
        notRegularFile, ///< a FIFO, a device, a socket: never read
        symbolicLink,   ///< a link at the path, refused
        tooLarge,       ///< more bytes than the limit, when opened or while read
        failed          ///< the system refused the open or a read (errorNumber says why)
    };

    Status status = Status::failed;
    int errorNumber = 0; ///< errno of a failed open or read, else 0
};

/** Reads a whole regular file into out (replacing its content) with read(2), at most
    maxBytes of it. The path is opened without blocking and checked on the opened
    descriptor, so a FIFO, a device or a folder at the path, or a link to one, is refused at
    once and never waited on or streamed; the limit holds for files that report no size or
    grow while they are read. On failure out is empty. */
WholeFileRead readWholeRegularFile (const juce::File& file, size_t maxBytes, SymbolicLinks links,
                                    juce::MemoryBlock& out);

/** A read-only mapping of a whole regular file, made from the descriptor that was opened
    and checked, so its size and its bytes come from the same file even when the path is
    replaced meanwhile. */
class ReadOnlyFileMapping
{
public:
    /** Opens the path without blocking, accepts only a regular file of at least one byte,
        and maps all of it. Empty when the path is missing, not a regular file (a FIFO, a
        device, a folder), empty or cannot be mapped. */
    static std::unique_ptr<ReadOnlyFileMapping> open (const juce::File& file);

    ~ReadOnlyFileMapping();

    const void* getData() const noexcept { return data; }
    size_t getSize() const noexcept { return size; }

private:
    ReadOnlyFileMapping (const void* mappedData, size_t mappedSize) noexcept;

    const void* data;
    size_t size;

    JUCE_DECLARE_NON_COPYABLE (ReadOnlyFileMapping)
};

/** A regular file opened for reading at given offsets (pread) into the caller's memory.

    Scanning a file from start to end this way copies from the page cache into a buffer the
    caller reuses, which costs far less than faulting a fresh mapping in page by page. */
class ReadOnlyFile
{
public:
    /** Opens the path without blocking and accepts only a regular file. Empty when the path
        is missing or not a regular file; then failure, when given, says which. */
    static std::unique_ptr<ReadOnlyFile> open (const juce::File& file, WholeFileRead* failure = nullptr);

    ~ReadOnlyFile();

    /** The file's size in bytes when it was opened. */
    uint64_t getSize() const noexcept { return size; }

    /** Reads exactly numBytes bytes from the offset into destination: false when the file
        holds fewer or the read fails. */
    bool readAt (uint64_t offset, void* destination, size_t numBytes) const noexcept;

private:
    ReadOnlyFile (int descriptor, uint64_t fileSize) noexcept;

    int fd;
    uint64_t size;

    JUCE_DECLARE_NON_COPYABLE (ReadOnlyFile)
};

/** An advisory exclusive lock on a file, held while the object lives. Locks are per open
    file: another process, or another object of this one, cannot take the same file's lock
    meanwhile. */
class ExclusivelyLockedFile
{
public:
    /** Creates the file (it must not exist yet) and locks it. Empty on failure. */
    static std::unique_ptr<ExclusivelyLockedFile> createAndLock (const juce::File& file);

    /** Locks an existing regular file without waiting. Empty when the file is missing, not
        a regular file, or locked by someone else. */
    static std::unique_ptr<ExclusivelyLockedFile> tryLock (const juce::File& file);

    ~ExclusivelyLockedFile();

    /** Writes numBytes bytes at the offset (pwrite) of a file made by createAndLock; false
        when not all of them could be written. Threads may write different ranges at once. */
    bool writeAt (uint64_t offset, const void* source, size_t numBytes) noexcept;

    /** Starts writing what was written so far to the storage device and returns without
        waiting for it, so that a later syncToDisk has less left to wait for. Only a hint:
        it promises nothing about durability. */
    void startWritingToDisk() noexcept;

    /** Flushes the file's data to the storage device (fsync); false on failure. */
    bool syncToDisk() noexcept;

private:
    explicit ExclusivelyLockedFile (int descriptor) noexcept;

    int fd;

    JUCE_DECLARE_NON_COPYABLE (ExclusivelyLockedFile)
};
} // namespace platform
