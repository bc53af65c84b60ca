/*
 * Checks two ways of reading files: by range through an open ReadOnlyFile, and whole, under a size
 * limit, through readWholeRegularFile. Both are given regular files, folders, missing paths and
 * FIFOs; the whole read also meets devices and symbolic links, which the caller chooses to follow
 * or refuse. The expected outcome for an unsuitable path is an immediate refusal, shown as a null
 * pointer or a status, and not a wait.
 */
#include "Platform/FileAccess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
TEST (ReadOnlyFileTest, ReadsExactlyTheRangeAndRefusesWhatTheFileDoesNotHold)
{
    test::TemporaryFolder folder;
    const auto path = folder.getChildFile ("bytes.bin");
    ASSERT_TRUE (path.replaceWithText ("0123456789"));

    const auto file = platform::ReadOnlyFile::open (path);
    ASSERT_NE (file, nullptr);
    EXPECT_EQ (file->getSize(), 10u);

    char bytes[4] = {};
    ASSERT_TRUE (file->readAt (6, bytes, 4));
    EXPECT_EQ (std::string (bytes, 4), "6789");
    EXPECT_FALSE (file->readAt (7, bytes, 4)) << "the range ends past the file";
    // The largest 64-bit offset plus a length of 1 wraps round to 0, so a bounds check that simply
    // added the two would let this range through.
    EXPECT_FALSE (file->readAt (~(uint64_t) 0, bytes, 1)) << "an offset no file can have";
    // An empty range that starts exactly at the end still lies within the file: 10 + 0 does not
    // exceed 10.
    EXPECT_TRUE (file->readAt (10, bytes, 0));
}

TEST (ReadOnlyFileTest, OnlyRegularFilesOpenAndAFifoIsNotWaitedOn)
{
    test::TemporaryFolder folder;
    const auto fifo = folder.getChildFile ("fifo");
    // Nothing ever opens this FIFO for writing, so an ordinary blocking open for reading would
    // never return and the test would hang.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    EXPECT_EQ (platform::ReadOnlyFile::open (fifo), nullptr);
    EXPECT_EQ (platform::ReadOnlyFile::open (folder.getFolder()), nullptr);
    EXPECT_EQ (platform::ReadOnlyFile::open (folder.getChildFile ("missing")), nullptr);
}
} // namespace

namespace
{
using Status = platform::WholeFileRead::Status;
using platform::SymbolicLinks;

// Turns a status into its name, so that a failed comparison prints words and not a bare enum
// value. The last return is reached only by a value outside the listed ones.
juce::String statusText (Status status)
{
    switch (status)
    {
        case Status::ok: return "ok";
        case Status::missing: return "missing";
        case Status::folder: return "folder";
        case Status::notRegularFile: return "notRegularFile";
        case Status::symbolicLink: return "symbolicLink";
        case Status::tooLarge: return "tooLarge";
        case Status::failed: return "failed";
    }
    return "?";
}

TEST (WholeFileReadTest, ReadsRegularFilesWholeAndRefusesAnythingElseAtOnce)
{
    test::TemporaryFolder folder;
    const auto text = folder.getChildFile ("text");
    ASSERT_TRUE (text.replaceWithText ("0123456789"));
    ASSERT_TRUE (folder.getChildFile ("empty").create().wasOk());
    ASSERT_TRUE (folder.getChildFile ("folder").createDirectory().wasOk());
    test::FifoTrap fifo (folder.getChildFile ("fifo"));
    ASSERT_TRUE (fifo.isReady());
    ASSERT_TRUE (text.createSymbolicLink (folder.getChildFile ("link-to-text"), true));
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (folder.getChildFile ("link-to-zero"), true));
    ASSERT_TRUE (folder.getChildFile ("fifo").createSymbolicLink (folder.getChildFile ("link-to-fifo"), true));
    // The target is relative, so it resolves inside the temporary folder, where nothing is called
    // "nowhere". Followed, the link counts as missing; refused, it is reported as a link.
    ASSERT_EQ (::symlink ("nowhere", folder.getChildFile ("dangling").getFullPathName().toRawUTF8()), 0);

    // The limit is inclusive: ten bytes fit a limit of 10 but not 9, and an empty file fits a
    // limit of 0. With links followed, the status describes the target.
    const struct
    {
        juce::String path;
        size_t maxBytes;
        SymbolicLinks links;
        Status status;
        const char* bytes;
    } cases[] = {
        {"text", 10, SymbolicLinks::refuse, Status::ok, "0123456789"},
        {"text", 9, SymbolicLinks::refuse, Status::tooLarge, ""},
        {"empty", 0, SymbolicLinks::refuse, Status::ok, ""},
        {"missing", 100, SymbolicLinks::follow, Status::missing, ""},
        {"folder", 100, SymbolicLinks::follow, Status::folder, ""},
        {"fifo", 100, SymbolicLinks::follow, Status::notRegularFile, ""},
        {"/dev/zero", 100, SymbolicLinks::follow, Status::notRegularFile, ""},
        {"link-to-text", 10, SymbolicLinks::follow, Status::ok, "0123456789"},
        {"link-to-text", 10, SymbolicLinks::refuse, Status::symbolicLink, ""},
        {"link-to-zero", 100, SymbolicLinks::follow, Status::notRegularFile, ""},
        {"link-to-zero", 100, SymbolicLinks::refuse, Status::symbolicLink, ""},
        {"link-to-fifo", 100, SymbolicLinks::follow, Status::notRegularFile, ""},
        {"dangling", 100, SymbolicLinks::follow, Status::missing, ""},
        {"dangling", 100, SymbolicLinks::refuse, Status::symbolicLink, ""},
    };
    for (const auto& c : cases)
    {
        const auto file = c.path.startsWithChar ('/') ? juce::File (c.path) : folder.getChildFile (c.path);
        // The buffer starts with old content, so each refused row also proves that a failed read
        // leaves it empty and that nothing stale can pass for file data.
        juce::MemoryBlock bytes ("stale", 5);
        const auto read = platform::readWholeRegularFile (file, c.maxBytes, c.links, bytes);
        EXPECT_EQ (statusText (read.status), statusText (c.status)) << c.path;
        EXPECT_EQ (bytes.toString(), c.bytes) << c.path;
    }
    // Asked after the loop, so it covers both the FIFO's own path and the link that leads to it.
    EXPECT_FALSE (fifo.blockedAReader());
}

// Files under /proc report a size of 0 and cannot be mapped: they stand for a file that
// reads longer than its size says, or grows while it is read.
TEST (WholeFileReadTest, ReadsPastTheReportedSizeButNeverPastTheLimit)
{
    const juce::File status ("/proc/self/status");
    // The test rests on this: if the reported size were the true one, the reads below would prove
    // nothing about reading past it.
    ASSERT_EQ (status.getSize(), 0);

    juce::MemoryBlock bytes;
    const auto whole = platform::readWholeRegularFile (status, 1 << 20, SymbolicLinks::refuse, bytes);
    ASSERT_EQ (statusText (whole.status), "ok");
    const auto text = bytes.toString();
    EXPECT_TRUE (text.startsWith ("Name:")) << text;
    EXPECT_TRUE (text.contains ("\nPid:\t" + juce::String (::getpid()) + "\n")) << text;

    // The limits are worked out once, before the first pass, while the buffer still holds the
    // whole text; later passes empty it. A limit of 0 matches the reported size exactly, so only
    // reading on can show that the file is too large.
    for (const size_t limit : {(size_t) 0, (size_t) 16, (size_t) bytes.getSize() / 2})
    {
        const auto read = platform::readWholeRegularFile (status, limit, SymbolicLinks::refuse, bytes);
        EXPECT_EQ (statusText (read.status), "tooLarge") << limit;
        EXPECT_EQ (bytes.getSize(), 0u) << limit;
    }
}
} // namespace
