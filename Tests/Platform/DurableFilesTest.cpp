#include "Platform/DurableFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <thread>

namespace platform
{
/** Names an attempt in a failure's text. */
void PrintTo (ExclusiveFileLock::Attempt attempt, std::ostream* out)
{
    constexpr const char* names[] = {"acquired", "heldElsewhere", "notARegularFile", "failed"};
    *out << names[(int) attempt];
}
} // namespace platform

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

//==============================================================================
// The lock a copy of the program holds on the project it has open: any other holder, in this
// process or another, is refused while it is held, and gets it once the holder lets go or
// dies. Every wait is bounded.

using LockAttempt = platform::ExclusiveFileLock::Attempt;

TEST (ExclusiveFileLockTest, AnotherHandleInThisProcessIsRefusedUntilTheHolderReleases)
{
    test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("open.lock");
    platform::ExclusiveFileLock first, second;
    ASSERT_EQ (first.tryAcquire (file), LockAttempt::acquired);
    EXPECT_EQ (second.tryAcquire (file), LockAttempt::heldElsewhere);
    EXPECT_FALSE (second.isHeld());

    first.release();
    EXPECT_EQ (second.tryAcquire (file), LockAttempt::acquired);
    EXPECT_EQ (first.tryAcquire (file), LockAttempt::heldElsewhere);
}

// The child's part of the test below: takes the lock named by the variable, says so, and
// never lets go by itself.
TEST (ExclusiveFileLockChild, HoldsTheLockUntilKilled)
{
    const auto* path = std::getenv ("BRINDLEMOOR_LOCK_CHILD_FILE");
    if (path == nullptr)
        GTEST_SKIP() << "run by ExclusiveFileLockTest.AnotherProcessHoldingItIsRefusedUntilItIsKilled in a child process";
    platform::ExclusiveFileLock lock;
    ASSERT_EQ (lock.tryAcquire (juce::File (juce::String::fromUTF8 (path))), LockAttempt::acquired);
    std::printf ("held\n");
    std::fflush (stdout);
    for (;;)
        std::this_thread::sleep_for (std::chrono::seconds (1));
}

TEST (ExclusiveFileLockTest, AnotherProcessHoldingItIsRefusedUntilItIsKilled)
{
    test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("open.lock");
    test::BoundedChildProcess child (test::commandForTest ("ExclusiveFileLockChild.HoldsTheLockUntilKilled"),
                                     {{"BRINDLEMOOR_LOCK_CHILD_FILE", file.getFullPathName().toStdString()}});
    ASSERT_TRUE (child.waitForOutput ("held", std::chrono::minutes (2))) << child.getOutput();

    platform::ExclusiveFileLock lock;
    EXPECT_EQ (lock.tryAcquire (file), LockAttempt::heldElsewhere);

    // A crash: nothing of the child's runs any more, and the system lets its lock go.
    child.kill();
    const auto outcome = child.waitForEnd (std::chrono::minutes (1));
    ASSERT_TRUE (outcome.killedBy (SIGKILL)) << outcome.describe();
    EXPECT_EQ (lock.acquireWithin (file, 30000), LockAttempt::acquired);
}

// A program started while the lock is held (a converter, a scanner) gets no copy of its
// descriptor: once this process lets go, the lock is free while that program still runs.
TEST (ExclusiveFileLockTest, AProgramStartedWhileItIsHeldDoesNotKeepIt)
{
    test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("open.lock");
    platform::ExclusiveFileLock held;
    ASSERT_EQ (held.tryAcquire (file), LockAttempt::acquired);
    test::BoundedChildProcess program (juce::StringArray {"/bin/sleep", "600"});
    ASSERT_TRUE (program.isStarted());

    held.release();
    // Until the program has replaced itself (a busy machine may take a while), its copy of this
    // process holds every descriptor; a program that kept one would hold the lock for minutes.
    platform::ExclusiveFileLock next;
    EXPECT_EQ (next.acquireWithin (file, 30000), LockAttempt::acquired);
    EXPECT_TRUE (program.isRunning());
    program.kill();
    program.waitForEnd (std::chrono::minutes (1));
}
} // namespace
