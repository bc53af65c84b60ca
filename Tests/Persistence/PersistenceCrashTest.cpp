#include "Persistence/PersistedTextFile.h"
#include "Persistence/PersistenceAdapter.h"
#include "PersistenceCrashChildFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

// A child process saves the five project files and dies at each step of the commit, or at
// random moments; reopening the root must then give all old or all new files.

namespace
{
constexpr size_t crashFileBytes = 2 * 1024 * 1024;

juce::File crashChild()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("PersistenceCrashChild");
}

class PersistenceCrashTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (crashChild().existsAsFile()) << crashChild().getFullPathName(); }

    juce::File root() const { return folder.getChildFile ("Project/exports"); }

    /** Runs the child to its end; returns its exit code and what it printed. */
    std::pair<int, juce::String> runChild (juce::StringArray arguments, int timeoutMs = 120000)
    {
        arguments.insert (0, crashChild().getFullPathName());
        test::BoundedChildProcess child (arguments);
        const auto outcome = child.waitForEnd (std::chrono::milliseconds (timeoutMs));
        if (outcome.ended != test::BoundedChildProcess::Outcome::Ended::exited)
            return {-1, outcome.describe()};
        // The framework's start-up banner comes first; the child's answer is its last line.
        auto lines = juce::StringArray::fromLines (outcome.output.trim());
        return {outcome.number, lines[lines.size() - 1]};
    }

    void saveGeneration (int generation)
    {
        const auto [code, output] = runChild ({"save", root().getFullPathName(), juce::String (generation),
                                               juce::String ((juce::int64) crashFileBytes)});
        ASSERT_EQ (code, 0) << output;
    }

    /** Reopens the root as a load does and returns the one generation all five files hold
        (checked byte for byte), or -1 when they differ or a file is damaged. */
    int reopenedGeneration()
    {
        PersistenceAdapter::ReadAccess access;
        juce::String error;
        if (! PersistenceAdapter().prepareRootForReading (root(), access, &error))
            return -1;

        const auto generation = crashChildFiles::generationOf (root().getChildFile (crashChildFiles::names[0]));
        for (int i = 0; i < crashChildFiles::count; ++i)
        {
            juce::MemoryBlock stored;
            if (! root().getChildFile (crashChildFiles::names[i]).loadFileAsData (stored)
                || stored != PersistedTextFile::toStoredBytes (crashChildFiles::content (generation, i, crashFileBytes)))
                return -1;
        }
        const auto left = root().getChildFile (".bm").findChildFiles (juce::File::findDirectories, false);
        return left.isEmpty() ? generation : -1;
    }

    test::TemporaryFolder folder;
};

TEST_F (PersistenceCrashTest, DyingAtEachStepLeavesAllOldOrAllNewFiles)
{
    saveGeneration (1);
    ASSERT_EQ (reopenedGeneration(), 1);

    struct Case
    {
        const char* step;
        int index;
        int failPublish; // -1: none
        int expected;    // generation found on reopen: 1 old, 2 new
    };
    const Case cases[] = {
        {"staged", 0, -1, 1},    {"staged", 4, -1, 1},     {"linked", 0, -1, 1},  {"linked", 4, -1, 1},
        {"journal", 0, -1, 2},   {"published", 0, -1, 2},  {"published", 3, -1, 2}, {"published", 4, -1, 2},
        {"cleanup", 0, -1, 2},   {"rollback", 4, 2, 1},    {"rollback", 0, 2, 1},   {"rollback", 1, 4, 1},
    };
    int generation = 1;
    for (const auto& c : cases)
    {
        const auto [code, output] = runChild ({"save", root().getFullPathName(), juce::String (generation + 1),
                                               juce::String ((juce::int64) crashFileBytes), c.step,
                                               juce::String (c.index), juce::String (c.failPublish)});
        EXPECT_EQ (code, 3) << c.step << " " << c.index << ": " << output; // died where asked
        const auto found = reopenedGeneration();
        EXPECT_EQ (found, c.expected == 1 ? generation : generation + 1) << c.step << " " << c.index;
        generation = juce::jmax (generation, found);
    }
}

TEST_F (PersistenceCrashTest, RandomKillsWhileSavingNeverMixGenerations)
{
    saveGeneration (1);
    int previous = 1;
    juce::Random random (4242);
    int sawNew = 0;
    for (int round = 0; round < 50; ++round)
    {
        test::BoundedChildProcess child (juce::StringArray {crashChild().getFullPathName(), "loop",
                                                            root().getFullPathName(),
                                                            juce::String ((juce::int64) crashFileBytes)});
        ASSERT_TRUE (child.isStarted());
        // Every tenth round waits for one whole save first, so that a loaded machine, where a
        // save can take longer than any delay below, still sees new generations.
        if (round % 10 == 9)
            ASSERT_TRUE (child.waitForOutput ("saved", std::chrono::minutes (5))) << child.getOutput();
        juce::Thread::sleep (300 + random.nextInt (2700)); // a save takes about a second here
        child.kill(); // SIGKILL
        const auto outcome = child.waitForEnd (std::chrono::seconds (10));
        ASSERT_TRUE (outcome.killedBy (SIGKILL) || outcome.exitedWith (0)) << outcome.describe();

        const auto found = reopenedGeneration();
        ASSERT_GE (found, previous) << "round " << round;
        sawNew += found > previous ? 1 : 0;
        previous = found;
    }
    EXPECT_GT (sawNew, 0); // the kills did not all land before the first commit
}

// A write refused by the system (here the file size limit, EFBIG, as a full disk gives
// ENOSPC) fails the save with the system's reason, and removes what was staged at once.
TEST_F (PersistenceCrashTest, AFileSizeLimitFailsTheStageAndKeepsTheProject)
{
    saveGeneration (1);
    const auto [code, output] = runChild ({"fsize", root().getFullPathName(), "65536"});
    EXPECT_EQ (code, 1);
    EXPECT_TRUE (output.startsWith ("Failed to stage draft file: " + root().getChildFile (".bm/draft-").getFullPathName()))
        << output;
    EXPECT_TRUE (output.endsWith ("/session_core.bmjson: " + juce::String (std::strerror (EFBIG)))) << output;
    EXPECT_EQ (root().getChildFile (".bm").findChildFiles (juce::File::findDirectories, false).size(), 0);
    EXPECT_EQ (reopenedGeneration(), 1);
}

TEST_F (PersistenceCrashTest, AnotherProcessHoldingTheLockMakesASaveFail)
{
    saveGeneration (1);
    test::BoundedChildProcess holder (juce::StringArray {crashChild().getFullPathName(), "hold", root().getFullPathName()});
    ASSERT_TRUE (holder.waitForOutput ("locked", std::chrono::minutes (2))) << holder.getOutput();

    PersistenceAdapter::DraftTransaction transaction;
    juce::String error;
    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (PersistenceAdapter().beginDraftTransaction (root(), transaction, &error));
    // Refused without waiting for the holder, which keeps the lock until it is killed.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 10000u);
    EXPECT_EQ (error, "Persistence root is locked by another process: " + root().getFullPathName());

    // A load waits for the lock and gets it once the holder is gone.
    PersistenceAdapter::ReadAccess access;
    // Not a wait: the holder goes half a second on, so that the load meets the held lock.
    std::thread release ([&holder] { juce::Thread::sleep (500); holder.kill(); });
    EXPECT_TRUE (PersistenceAdapter().prepareRootForReading (root(), access, &error)) << error;
    release.join();
    EXPECT_EQ (crashChildFiles::generationOf (root().getChildFile (crashChildFiles::names[4])), 1);
}

} // namespace
