#include "GeneratedProject.h"
#include "Model/PeakCacheManager.h"
#include "Persistence/PersistenceService.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

// A child process saves a generated project through the persistence service, alternating
// two versions, and is killed with SIGKILL at a random moment of a save; every reopen must
// succeed and give one of the two versions. scripts/crash-test runs many more trials on
// the benchmark's project through BRINDLEMOOR_CRASH_TRIALS and BRINDLEMOOR_CRASH_CLIPS.

namespace
{
int environmentNumber (const char* name, int fallback)
{
    const auto text = juce::SystemStats::getEnvironmentVariable (name, {});
    return text.isNotEmpty() ? text.getIntValue() : fallback;
}

TEST (PersistenceSessionCrashTest, EveryKilledSaveReopensAsOneWholeVersion)
{
    const auto trials = environmentNumber ("BRINDLEMOOR_CRASH_TRIALS", 20);
    const auto clips = environmentNumber ("BRINDLEMOOR_CRASH_CLIPS", 5000);
    const auto child = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                           .getSiblingFile ("PersistenceCrashChild");
    ASSERT_TRUE (child.existsAsFile());

    test::TemporaryFolder folder;
    const auto media = folder.getChildFile ("Media");
    const auto root = folder.getChildFile ("Project/exports");
    const auto checksums = folder.getChildFile ("checksums.txt");
    ASSERT_TRUE (generatedproject::writeMedia (media, generatedproject::crashTestShape (clips)));

    juce::Random random (20261214);
    int newer = 0;
    for (int trial = 0; trial < trials; ++trial)
    {
        checksums.deleteFile();
        test::BoundedChildProcess process (juce::StringArray {child.getFullPathName(), "project", root.getFullPathName(),
                                                              media.getFullPathName(), juce::String (clips),
                                                              checksums.getFullPathName()});
        ASSERT_TRUE (process.isStarted());
        // Generous: the child builds the project and saves it once before it writes this.
        ASSERT_TRUE (test::waitWithoutMessages ([&] { return checksums.existsAsFile(); }, std::chrono::minutes (5)))
            << "trial " << trial << ": the child never saved; " << process.waitForEnd (std::chrono::seconds (0)).describe();

        // The file is written whole by a rename, so it holds both checksums and the time of
        // one save; the kill comes somewhere within the next two saves.
        const auto expected = juce::StringArray::fromLines (checksums.loadFileAsString());
        ASSERT_EQ (expected.size(), 3);
        const auto saveMs = juce::jlimit (10, 60000, expected[2].getIntValue());
        std::this_thread::sleep_for (std::chrono::milliseconds (random.nextInt (2 * saveMs)));
        process.kill();
        const auto outcome = process.waitForEnd (std::chrono::seconds (60));
        ASSERT_EQ (outcome.ended, test::BoundedChildProcess::Outcome::Ended::signalled) << outcome.describe();

        PersistenceService service;
        juce::String error;
        const auto edit = service.loadEdit (root, &error);
        ASSERT_NE (edit, nullptr) << "trial " << trial << ": " << error;
        const auto checksum = generatedproject::checksumOf (*edit);
        EXPECT_TRUE (checksum == expected[0] || checksum == expected[1]) << "trial " << trial;
        newer += checksum == expected[1] ? 1 : 0;
        // One line per trial, so that a long run shows its outcomes as it goes.
        std::printf ("trial %d: %s\n", trial,
                     checksum == expected[1] ? "second version" : checksum == expected[0] ? "first version" : "neither");
        std::fflush (stdout);
    }
    PeakCacheManager::get().setResolvePeakStorageTargetFn ({});
    std::printf ("%d trials, %d reopened the second version\n", trials, newer);
}
} // namespace
