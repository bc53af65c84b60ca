/*
 * Pins a 64-bit hash to fixed values and checks where the peak files of audio files go. The
 * repository takes two root folders: peaks asked for with a project id go below the portable one,
 * peaks of files known only by path below the local one. Setting the roots also installs a
 * resolver in the process-wide PeakCacheManager, which AudioFile::get uses when it opens a file,
 * so tests that look at an opened file's peaks set the roots first. That shared resolver is
 * withdrawn when its repository goes and cleared after each fixture test.
 */
#include "Model/AudioFile.h"
#include "Model/PeakCacheManager.h"
#include "Model/PeakFile.h"
#include "Persistence/CityHash64.h"
#include "Persistence/PeakPersistenceRepository.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace
{
// Gives each test a temporary folder with one real wav file in it. The root folders are only paths
// until a test sets them.
class PeakPersistenceRepositoryTest : public ::testing::Test
{
protected:
    // Writes 4000 samples on one channel, a ramp from 0 to 0.99 that repeats every 100 samples. A
    // failed ASSERT here keeps the test body from running without its audio file.
    void SetUp() override
    {
        audio = folder.getChildFile ("Media/take.wav");
        audio.getParentDirectory().createDirectory();
        ASSERT_TRUE (test::writeFloatWavFile (audio, 1, 4000, 48000.0,
                                              [] (int, juce::int64 i) { return (float) (i % 100) / 100.0f; }));
    }

    // Clears the shared resolver even when a test stopped early, so that the next test starts with
    // none.
    void TearDown() override { PeakCacheManager::get().setResolvePeakStorageTargetFn ({}); }

    juce::File portable() const { return folder.getChildFile ("Project/exports/cache"); }
    juce::File local() const { return folder.getChildFile ("Project/.bm"); }

    test::TemporaryFolder folder;
    juce::File audio;
    // Hex digits and hyphens, a form the repository accepts as a stored id; the test on bad ids
    // below shows what it refuses.
    const juce::String id {"3f2b8c1e-0d4a-4b6e-9f10-a2b3c4d5e6f7"};
};

TEST (CityHash64, PublishedValuesAndLengthClasses)
{
    EXPECT_EQ (cityHash64 ("", 0), 0x9ae16a3b2f90404full); // the published value of the empty text

    // Values of a reference build of the 1.0 family's city.cc over a fixed pseudo-random text,
    // one or more lengths from each class, several 64-byte chunks included.
    std::vector<char> data (1000);
    // The start value and the two constants below define the text. Change one and the reference
    // values no longer fit.
    uint64_t state = 0x2545f4914f6cdd1dull;
    for (auto& c : data)
    {
        // Unsigned arithmetic wraps at 64 bits by definition, so the text is the same on each
        // platform.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Takes the top eight bits, as the low bits of such a generator repeat after short
        // periods.
        c = (char) (state >> 56);
    }
    // Pairs of length and hash. Lengths sit on both sides of the class limits, such as 16 and 17,
    // 32 and 33, 64 and 65, where a wrong comparison would pick the wrong branch.
    const std::pair<size_t, uint64_t> reference[] = {
        {1, 0x4fc82888d13de398ull},  {3, 0xcce4fa20c2bed220ull},  {4, 0x28e637cb24d50655ull},
        {7, 0xd02c345e5b43e57eull},  {8, 0xa572020b8688df67ull},  {15, 0xff36bb3f9a5897c7ull},
        {16, 0xa6c4b046a0815c5eull}, {17, 0x5602fb820c40fffeull}, {31, 0x8f6452df2ce8b605ull},
        {32, 0x5ad5fd5da4cda160ull}, {33, 0x7fb62a522b9921b8ull}, {63, 0x083230a7e3023da7ull},
        {64, 0x54c56ed99689ef16ull}, {65, 0xe9867cf43ed15fa2ull}, {127, 0xa0d73e263a5a1611ull},
        {128, 0x6f001b87c384d114ull}, {129, 0xc6440a8a1564f559ull}, {300, 0xfb4400427b14d833ull},
        {1000, 0xc891315c22932cf5ull},
    };
    for (const auto& [length, expected] : reference)
        EXPECT_EQ (cityHash64 (data.data(), length), expected) << length;
    EXPECT_EQ (cityHash64 ("abc", 3), 0x3a912f483a4ece31ull);

    // Every length class (0-16, 17-32, 33-64, over 64 and several 64-byte chunks) reacts to
    // every byte, including the last.
    std::string text (300, 'x');
    // Each length is hashed three ways: as it is, with its last byte changed from x to y, and one
    // byte shorter. As the text is all x, the shorter one differs in nothing but its length.
    for (const size_t length : {1u, 4u, 8u, 9u, 16u, 17u, 32u, 33u, 64u, 65u, 128u, 129u, 300u})
    {
        auto changed = text.substr (0, length);
        changed.back() = 'y';
        EXPECT_NE (cityHash64 (text.data(), length), cityHash64 (changed.data(), length)) << length;
        EXPECT_NE (cityHash64 (text.data(), length), cityHash64 (text.data(), length - 1)) << length;
    }
}

TEST_F (PeakPersistenceRepositoryTest, SettingTheRootsCreatesThemAndInstallsTheResolver)
{
    PeakPersistenceRepository repository;
    EXPECT_TRUE (repository.setDerivedRootDirectories (portable(), local()));
    EXPECT_TRUE (portable().isDirectory());
    EXPECT_TRUE (local().isDirectory());
    EXPECT_EQ (repository.getLocalDerivedRootDirectory(), local());

    // Audio files opened by path ask without an id: their peaks go to the local cache.
    const auto file = AudioFile::get (audio);
    ASSERT_NE (file, nullptr);
    ASSERT_NE (file->getPeakFile(), nullptr);
    // The key is worked out from the file as it is now, so it matches the name given at opening
    // only while the file is unchanged.
    const auto key = PeakPersistenceRepository::getExternalCacheKey (audio);
    EXPECT_EQ (file->getPeakFile()->getFile(), local().getChildFile ("peak/" + key + ".peak"));
}

// Without its places the repository names no peak file: never one in the working directory.
TEST_F (PeakPersistenceRepositoryTest, WithoutPlacesNoPeakFileGoesAnywhere)
{
    // An empty folder becomes the working directory, so a relative path used by mistake would
    // leave something there to be counted at the end.
    const auto workingDirectory = folder.getChildFile ("Elsewhere");
    ASSERT_TRUE (workingDirectory.createDirectory().wasOk());
    const test::ScopedWorkingDirectory cwd (workingDirectory);

    PeakPersistenceRepository repository;
    // An empty File is the answer for "no place" where a path is returned;
    // resolvePeakStorageTarget returns an empty optional instead.
    EXPECT_EQ (repository.getLocalDerivedRootDirectory(), juce::File());
    EXPECT_EQ (repository.resolveExternalPeakFilePath (audio), juce::File());
    EXPECT_FALSE (repository.resolvePeakStorageTarget (audio, std::nullopt).has_value());

    ASSERT_TRUE (repository.setDerivedRootDirectories (portable(), local()));
    // Restoring empty places takes the roots away again, and the repository must then behave like
    // a new one.
    repository.restorePlaces ({});
    EXPECT_FALSE (repository.resolvePeakStorageTarget (audio, std::nullopt).has_value());
    EXPECT_EQ (workingDirectory.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (PeakPersistenceRepositoryTest, RootsThatAreEmptyOrCannotBeCreatedChangeNothing)
{
    PeakPersistenceRepository repository;
    juce::String error;
    // The local folder given here is valid, yet it must not be created: the check further down
    // shows that empty roots are refused before that folder is made.
    EXPECT_FALSE (repository.setDerivedRootDirectories (juce::File(), local(), &error));
    EXPECT_EQ (error, "Peak folders are not set");
    EXPECT_FALSE (repository.setDerivedRootDirectories (portable(), juce::File()));
    EXPECT_FALSE (local().exists());

    // A folder cannot be created below a plain file, which makes this call fail on any system and
    // for any user.
    const auto aFile = folder.getChildFile ("plain");
    ASSERT_TRUE (aFile.replaceWithText ("x"));
    EXPECT_FALSE (repository.setDerivedRootDirectories (portable(), aFile.getChildFile ("below"), &error));
    EXPECT_EQ (error, "Failed to create peak folder: " + aFile.getChildFile ("below").getFullPathName());

    // The portable folder in the failed call was a good one, but it is not taken over alone:
    // either both roots change or neither does.
    EXPECT_FALSE (repository.resolvePeakStorageTarget (audio, id).has_value()); // no portable root
    EXPECT_EQ (repository.resolveProjectPeakFilePath (id), juce::File());
    // The file opens without a peak file, which shows that a failed call leaves the resolver
    // uninstalled as well.
    EXPECT_EQ (AudioFile::get (audio)->getPeakFile(), nullptr); // nothing installed
}

TEST_F (PeakPersistenceRepositoryTest, TargetsWithAndWithoutAProjectId)
{
    PeakPersistenceRepository repository;
    repository.setDerivedRootDirectories (portable(), local());

    const auto project = repository.resolvePeakStorageTarget (audio, id);
    ASSERT_TRUE (project.has_value());
    EXPECT_EQ (project->peakFile, portable().getChildFile ("peak/" + id + ".peak"));
    // The prefix keeps the identities of project and external peaks apart, even if an id and a key
    // had the same text.
    EXPECT_EQ (project->identity, "project:" + id);
    EXPECT_EQ (repository.resolveProjectPeakFilePath (id), project->peakFile);

    const auto key = PeakPersistenceRepository::getExternalCacheKey (audio);
    // No id and an empty id mean the same: the audio is known only by its path and gets the local
    // place.
    for (const auto& noId : {std::optional<juce::String>(), std::optional<juce::String> (juce::String())})
    {
        const auto external = repository.resolvePeakStorageTarget (audio, noId);
        ASSERT_TRUE (external.has_value());
        EXPECT_EQ (external->peakFile, local().getChildFile ("peak/" + key + ".peak"));
        EXPECT_EQ (external->identity, "external:" + key);
    }
    EXPECT_EQ (repository.resolveExternalPeakFilePath (audio), local().getChildFile ("peak/" + key + ".peak"));
}

TEST_F (PeakPersistenceRepositoryTest, IdsThatAreNotStoredIdsGiveNoPlace)
{
    PeakPersistenceRepository repository;
    repository.setDerivedRootDirectories (portable(), local());

    // The id becomes a file name, so separators, dots, blanks and letters outside hex are refused.
    // "g0" fails for its g alone, and "0a1b/../../x" fails although it starts like a good id.
    const char* unsafe[] = {
        "../x", "..",    ".", "a/b",  "/etc/passwd", "..\\x", "x\\y",         "abc.peak",
        "g0",   "0a 1b", " ", "a\nb", "%2e%2e",      "c:",    "0a1b/../../x", "\xc3\xa9",
    };
    for (const auto* bad : unsafe)
    {
        // The last entry holds UTF-8 bytes outside ASCII, which need this conversion to become the
        // character meant.
        const auto text = juce::String::fromUTF8 (bad);
        EXPECT_FALSE (repository.resolvePeakStorageTarget (audio, text).has_value()) << bad;
        EXPECT_EQ (repository.resolveProjectPeakFilePath (text), juce::File()) << bad;
        // Without a valid place the copy has nothing to do; the count of files after the loop
        // checks that no call left one.
        repository.ensureProjectPeakFromExternalCache (text, audio);
    }
    // 65 good hex digits are still refused, so length counts as well as content. The next line
    // shows that upper and lower case both pass.
    EXPECT_FALSE (repository.resolvePeakStorageTarget (audio, juce::String::repeatedString ("a", 65)).has_value());
    EXPECT_TRUE (repository.resolvePeakStorageTarget (audio, juce::String ("0123456789abcdefABCDEF")).has_value());

    EXPECT_FALSE (folder.getChildFile ("Project/exports/x.peak").exists());
    EXPECT_EQ (portable().getChildFile ("peak").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (PeakPersistenceRepositoryTest, TheExternalKeyFollowsPathTimeAndSize)
{
    using Repo = PeakPersistenceRepository;
    const auto key = Repo::getExternalCacheKey (audio);
    EXPECT_TRUE (key.containsOnly ("0123456789abcdef"));
    // Written without leading zeros, so nothing may rely on a key having a fixed length.
    EXPECT_FALSE (key.startsWith ("0"));
    EXPECT_EQ (Repo::getExternalCacheKey (audio), key);

    // A fixed word instead of a hash. Its letters and underscore are not all hex digits, so it
    // cannot equal the key of a real file.
    EXPECT_EQ (Repo::getExternalCacheKey (folder.getChildFile ("missing.wav")), "missing_file");
    EXPECT_EQ (Repo::getExternalCacheKey (folder.getFolder()), "missing_file"); // a folder is no file

    const auto copy = folder.getChildFile ("Media/copy.wav");
    ASSERT_TRUE (audio.copyFileTo (copy));
    const std::filesystem::path audioPath (audio.getFullPathName().toStdString());
    // The copy has the same bytes and now the same time, which leaves the path as the only
    // difference.
    std::filesystem::last_write_time (copy.getFullPathName().toStdString(), std::filesystem::last_write_time (audioPath));
    EXPECT_NE (Repo::getExternalCacheKey (copy), key); // another path

    const auto time = std::filesystem::last_write_time (audioPath);
    // One millisecond is enough to change the key, so the time must not be cut to whole seconds.
    std::filesystem::last_write_time (audioPath, time + std::chrono::milliseconds (1));
    const auto touchedKey = Repo::getExternalCacheKey (audio);
    EXPECT_NE (touchedKey, key); // touched within the same second

    {
        // The stream opens at the end of the existing file, so this adds one byte. The block
        // closes it before the time is set again, as a later write would move the time.
        juce::FileOutputStream out (audio);
        ASSERT_TRUE (out.openedOk());
        out.writeByte (0);
    }
    // Back to the time that touchedKey was made with, which leaves the size as the only
    // difference.
    std::filesystem::last_write_time (audioPath, time + std::chrono::milliseconds (1));
    EXPECT_NE (Repo::getExternalCacheKey (audio), touchedKey); // another size
}

TEST_F (PeakPersistenceRepositoryTest, ALocalPeakFileIsCopiedIntoTheProjectOnce)
{
    PeakPersistenceRepository repository;
    repository.setDerivedRootDirectories (portable(), local());
    const auto external = repository.resolveExternalPeakFilePath (audio);
    const auto project = repository.resolveProjectPeakFilePath (id);

    repository.ensureProjectPeakFromExternalCache (id, audio); // no local peak yet: nothing
    EXPECT_FALSE (project.exists());

    // Any text will do as peaks here, since the file is copied and not decoded.
    ASSERT_TRUE (external.replaceWithText ("local peaks"));
    repository.ensureProjectPeakFromExternalCache (id, audio);
    EXPECT_EQ (project.loadFileAsString(), "local peaks");

    // The source changes after the first copy. The second call must find the project's file and
    // leave it alone.
    ASSERT_TRUE (external.replaceWithText ("newer local peaks"));
    repository.ensureProjectPeakFromExternalCache (id, audio);
    EXPECT_EQ (project.loadFileAsString(), "local peaks"); // the project copy stays
    EXPECT_TRUE (external.existsAsFile());                 // nothing deleted locally
    // An empty id names no project peak file; the call only has to return.
    repository.ensureProjectPeakFromExternalCache ({}, audio);
}

TEST_F (PeakPersistenceRepositoryTest, TheResolverOutlivesItsRepositoryWhileFilesOpen)
{
    std::vector<juce::File> files;
    for (int i = 0; i < 8; ++i)
    {
        files.push_back (folder.getChildFile ("Media/f" + juce::String (i) + ".wav"));
        ASSERT_TRUE (audio.copyFileTo (files.back()));
    }

    // Held by pointer so that the test can end it at a chosen moment, while the other thread is
    // opening files.
    auto repository = std::make_unique<PeakPersistenceRepository>();
    repository->setDerivedRootDirectories (portable(), local());

    std::atomic<bool> started {false};
    std::thread opener ([&]
                        {
                            // 160 opens in all, to give the withdrawal below a good chance of
                            // falling into the middle of one.
                            for (int round = 0; round < 20; ++round)
                                for (const auto& f : files)
                                {
                                    // Set before the open, so the main thread goes on as soon as
                                    // the first one is about to begin.
                                    started = true;
                                    juce::ignoreUnused (AudioFile::get (f));
                                }
                        });
    while (! started)
        std::this_thread::yield();
    repository.reset(); // withdraws its function while the thread may be running it
    // The thread uses files and started by reference, so it must end before they do, and before
    // the check that no function is left.
    opener.join();

    // A new file, so no earlier open can have given it a peak file.
    const auto later = folder.getChildFile ("Media/later.wav");
    ASSERT_TRUE (audio.copyFileTo (later));
    EXPECT_EQ (AudioFile::get (later)->getPeakFile(), nullptr); // no function installed any more

    // A repository going away withdraws only its own function.
    PeakPersistenceRepository first;
    {
        PeakPersistenceRepository second;
        second.setDerivedRootDirectories (portable(), local());
        // The later call wins: the function of first replaces that of second. When second ends
        // with the block, it must see that the installed function is not its own.
        first.setDerivedRootDirectories (portable(), local());
    }
    const auto last = folder.getChildFile ("Media/last.wav");
    ASSERT_TRUE (audio.copyFileTo (last));
    // A peak file here means that the function of first is still in place after second has gone.
    EXPECT_NE (AudioFile::get (last)->getPeakFile(), nullptr);
}

} // namespace
