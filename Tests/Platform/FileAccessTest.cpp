#include "Platform/FileAccess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
    EXPECT_FALSE (file->readAt (~(uint64_t) 0, bytes, 1)) << "an offset no file can have";
    EXPECT_TRUE (file->readAt (10, bytes, 0));
}

TEST (ReadOnlyFileTest, OnlyRegularFilesOpenAndAFifoIsNotWaitedOn)
{
    test::TemporaryFolder folder;
    const auto fifo = folder.getChildFile ("fifo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    EXPECT_EQ (platform::ReadOnlyFile::open (fifo), nullptr);
    EXPECT_EQ (platform::ReadOnlyFile::open (folder.getFolder()), nullptr);
    EXPECT_EQ (platform::ReadOnlyFile::open (folder.getChildFile ("missing")), nullptr);
}
} // namespace
