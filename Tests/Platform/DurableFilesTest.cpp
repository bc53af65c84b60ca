#include "Platform/DurableFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace
{
// Whatever a save moves or deletes is checked with this: a link anywhere below the root,
// or a path text that climbs out of it, must be caught; a root reached through a link and
// folders still to be created are fine.
TEST (DurableFilesTest, PathsBelowARootAreCheckedForLinksOnTheWay)
{
    test::TemporaryFolder folder;
    const auto real = folder.getChildFile ("real");
    const auto outside = folder.getChildFile ("outside");
    ASSERT_TRUE (real.getChildFile ("sub/file").create().wasOk());
    ASSERT_TRUE (outside.getChildFile ("file").create().wasOk());
    ASSERT_TRUE (outside.createSymbolicLink (real.getChildFile ("linked"), true));
    ASSERT_TRUE (outside.getChildFile ("file").createSymbolicLink (real.getChildFile ("sub/link"), true));
    const auto viaLink = folder.getChildFile ("via");
    ASSERT_TRUE (real.createSymbolicLink (viaLink, true));

    struct Case
    {
        juce::File root;
        juce::String path;
        bool inside;
    };
    const Case cases[] = {
        {real, "sub/file", true},
        {real, "sub/new/deeper/file", true}, // still to be created
        {viaLink, "sub/file", true},         // the root itself may be a link
        {real, "linked/file", false},
        {real, "linked/new/file", false},
        {real, "sub/link", false},           // the file itself is a link
        {real, "sub/../../outside/file", false},
        {real, "", false},                   // the root is not below itself
    };
    for (const auto& c : cases)
    {
        const auto path = c.path.contains ("..") ? juce::File (c.root.getFullPathName() + "/" + c.path)
                                                 : c.root.getChildFile (c.path);
        EXPECT_EQ (platform::liesBelowWithoutLinks (c.root, path), c.inside) << c.path;
    }
    EXPECT_FALSE (platform::liesBelowWithoutLinks (real, outside.getChildFile ("file")));

    EXPECT_EQ (platform::kindOfPath (real.getChildFile ("sub/file")), platform::PathKind::regularFile);
    EXPECT_EQ (platform::kindOfPath (real.getChildFile ("sub")), platform::PathKind::folder);
    EXPECT_EQ (platform::kindOfPath (real.getChildFile ("linked")), platform::PathKind::symbolicLink);
    EXPECT_EQ (platform::kindOfPath (real.getChildFile ("sub/file/below")), platform::PathKind::missing);
    EXPECT_EQ (platform::kindOfPath (real.getChildFile ("none")), platform::PathKind::missing);
}

TEST (DurableFilesTest, AFailedWriteKeepsItsSystemReason)
{
    test::TemporaryFolder folder;
    int errorNumber = 0;
    EXPECT_FALSE (platform::replaceFileDurably (folder.getChildFile ("no/such/folder/x"), "x", 1, &errorNumber));
    EXPECT_EQ (errorNumber, ENOENT);
    EXPECT_EQ (platform::describeSystemError (ENOSPC), juce::String (std::strerror (ENOSPC)));
}
} // namespace
