#include "Persistence/PeakPersistenceRepository.h"
#include "Model/AudioFile.h"
#include "Model/PeakCacheManager.h"
#include "Model/PeakFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace
{
class PeakPersistenceRepositoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        audio = folder.getChildFile ("Media/take.wav");
        audio.getParentDirectory().createDirectory();
        ASSERT_TRUE (test::writeFloatWavFile (audio, 1, 4000, 48000.0,
                                              [] (int, juce::int64 i) { return (float) (i % 100) / 100.0f; }));
    }

    void TearDown() override { PeakCacheManager::get().setResolvePeakStorageTargetFn ({}); }

    juce::File portable() const { return folder.getChildFile ("Project/exports/cache"); }
    juce::File local() const { return folder.getChildFile ("Project/.bm"); }

    test::TemporaryFolder folder;
    juce::File audio;
};
} // namespace

TEST_F (PeakPersistenceRepositoryTest, SettingTheRootsCreatesThemAndInstallsTheResolver)
{
    PeakPersistenceRepository repository;
    ASSERT_TRUE (repository.setDerivedRootDirectories (portable(), local()));
    EXPECT_TRUE (portable().isDirectory());
    EXPECT_TRUE (local().isDirectory());

    // Audio files always ask without an id: their peaks go to the local cache.
    const auto file = AudioFile::get (audio);
    ASSERT_NE (file, nullptr);
    ASSERT_NE (file->getPeakFile(), nullptr);
    const auto key = PeakPersistenceRepository::getExternalCacheKey (audio);
    EXPECT_EQ (file->getPeakFile()->getFile(), local().getChildFile ("peak/" + key + ".peak"));
}

TEST_F (PeakPersistenceRepositoryTest, RootsThatAreEmptyOrCannotBeCreatedChangeNothing)
{
    PeakPersistenceRepository repository;
    EXPECT_FALSE (repository.setDerivedRootDirectories (juce::File(), local()));
    EXPECT_FALSE (repository.setDerivedRootDirectories (portable(), juce::File()));
    EXPECT_FALSE (local().exists());

    const auto aFile = folder.getChildFile ("plain");
    ASSERT_TRUE (aFile.replaceWithText ("x"));
    EXPECT_FALSE (repository.setDerivedRootDirectories (portable(), aFile.getChildFile ("below")));

    EXPECT_FALSE (repository.resolvePeakStorageTarget (audio, std::nullopt).has_value());
    EXPECT_FALSE (repository.resolvePeakStorageTarget (audio, juce::String ("0a1b")).has_value());
    EXPECT_EQ (AudioFile::get (audio)->getPeakFile(), nullptr); // nothing installed
}

TEST_F (PeakPersistenceRepositoryTest, TargetsWithAndWithoutAProjectId)
{
    PeakPersistenceRepository repository;
    ASSERT_TRUE (repository.setDerivedRootDirectories (portable(), local()));
    const juce::String id ("3f2b8c1e-0d4a-4b6e-9f10-a2b3c4d5e6f7");

    const auto project = repository.resolvePeakStorageTarget (audio, id);
    ASSERT_TRUE (project.has_value());
    EXPECT_EQ (project->peakFile, portable().getChildFile ("peak/" + id + ".peak"));
    EXPECT_EQ (project->identity, "project:" + id);
    EXPECT_TRUE (portable().getChildFile ("peak").isDirectory());

    const auto key = PeakPersistenceRepository::getExternalCacheKey (audio);
    for (const auto& noId : {std::optional<juce::String>(), std::optional<juce::String> (juce::String())})
    {
        const auto external = repository.resolvePeakStorageTarget (audio, noId);
        ASSERT_TRUE (external.has_value());
        EXPECT_EQ (external->peakFile, local().getChildFile ("peak/" + key + ".peak"));
        EXPECT_EQ (external->identity, "external:" + key);
        EXPECT_TRUE (local().getChildFile ("peak").isDirectory());
    }
}

TEST_F (PeakPersistenceRepositoryTest, IdsThatAreNotUuidTextGiveNoTarget)
{
    PeakPersistenceRepository repository;
    ASSERT_TRUE (repository.setDerivedRootDirectories (portable(), local()));

    const char* unsafe[] = {
        "../x", "..",    ".", "a/b",  "/etc/passwd", "..\\x", "x\\y",         "abc.peak",
        "g0",   "0a 1b", " ", "a\nb", "%2e%2e",      "c:",    "0a1b/../../x", "\xc3\xa9",
    };
    for (const auto* id : unsafe)
        EXPECT_FALSE (repository.resolvePeakStorageTarget (audio, juce::String::fromUTF8 (id)).has_value()) << id;
    EXPECT_FALSE (repository.resolvePeakStorageTarget (audio, juce::String::repeatedString ("a", 65)).has_value());

    for (const auto& id : {juce::String ("0123456789abcdef0123456789ABCDEF"), juce::String::repeatedString ("f", 64)})
        EXPECT_TRUE (repository.resolvePeakStorageTarget (audio, id).has_value()) << id;

    // Nothing was created outside the cache folders.
    EXPECT_FALSE (folder.getChildFile ("Project/exports/x.peak").exists());
    EXPECT_EQ (portable().getChildFile ("peak").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (PeakPersistenceRepositoryTest, TheExternalKeyFollowsPathTimeAndSize)
{
    using Repo = PeakPersistenceRepository;
    const auto key = Repo::getExternalCacheKey (audio);
    EXPECT_EQ (key.length(), 32);
    EXPECT_TRUE (key.containsOnly ("0123456789abcdef"));
    EXPECT_TRUE (Repo::isSafeFileNameKey (key));
    EXPECT_EQ (Repo::getExternalCacheKey (audio), key);

    EXPECT_EQ (Repo::getExternalCacheKey (folder.getChildFile ("missing.wav")), "missing_file");
    EXPECT_EQ (Repo::getExternalCacheKey (folder.getFolder()), "missing_file"); // a folder is no file

    const auto copy = folder.getChildFile ("Media/copy.wav");
    ASSERT_TRUE (audio.copyFileTo (copy));
    const std::filesystem::path audioPath (audio.getFullPathName().toStdString());
    std::filesystem::last_write_time (copy.getFullPathName().toStdString(),
                                      std::filesystem::last_write_time (audioPath));
    EXPECT_NE (Repo::getExternalCacheKey (copy), key); // another path

    const auto time = std::filesystem::last_write_time (audioPath);
    std::filesystem::last_write_time (audioPath, time + std::chrono::milliseconds (1));
    const auto touchedKey = Repo::getExternalCacheKey (audio);
    EXPECT_NE (touchedKey, key); // another modification time, to the millisecond

    {
        juce::FileOutputStream out (audio);
        ASSERT_TRUE (out.openedOk());
        out.writeByte (0);
    }
    std::filesystem::last_write_time (audioPath, time + std::chrono::milliseconds (1));
    EXPECT_NE (Repo::getExternalCacheKey (audio), touchedKey); // another size
}

TEST_F (PeakPersistenceRepositoryTest, TheInstalledResolverOutlivingItsRepositoryGivesNoTarget)
{
    {
        PeakPersistenceRepository repository;
        ASSERT_TRUE (repository.setDerivedRootDirectories (portable(), local()));
    }
    const auto file = AudioFile::get (audio);
    ASSERT_NE (file, nullptr);
    EXPECT_EQ (file->getPeakFile(), nullptr);
    EXPECT_FALSE (local().getChildFile ("peak").exists());
}
