/*
 * Tests the repository of audio records by itself, then the service that gives audio files their
 * project ids and turns stored ids back into files. The fixture's service and the tests share one
 * repository, so a test can plant a record and resolve it through the service, or promote a file
 * and read the record it left. Promotion looks a file up by its identity key, which the
 * canonicalizer supplies; resolving goes from id to record to path to file, and its status number
 * tells at which step it stopped.
 */
#include "Model/AudioFile.h"
#include "Model/PeakCacheManager.h"
#include "Persistence/AudioPersistenceRepository.h"
#include "Persistence/PathCanonicalizer.h"
#include "Persistence/PeakPersistenceRepository.h"
#include "Persistence/ProjectAudioService.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Fills the four text fields and leaves the rest at their defaults. The display name is taken from
// the path, so "/a.wav" gives "a.wav" and an empty path gives an empty name.
AudioFileRecord audioRecord (const juce::String& id, const juce::String& key, const juce::String& path = "/a.wav")
{
    AudioFileRecord r;
    r.audioFileId = id;
    r.identityKey = key;
    r.filePath = path;
    r.displayName = juce::File (path).getFileName();
    return r;
}

// Holds one service wired to a repository and a peak repository that the fixture owns. Both are
// declared before the service because members are initialised in that order: the service receives
// the shared pointer and the address of peaks when it is constructed, and it is destroyed before
// them.
class ProjectAudioServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wav = folder.getChildFile ("Media/take.wav");
        ASSERT_TRUE (wav.getParentDirectory().createDirectory().wasOk());
        // The 2 channels, 3000 frames and 44100 Hz written here are the values that the promotion
        // test expects to find in the record.
        ASSERT_TRUE (test::writeFloatWavFile (wav, 2, 3000, 44100.0, [] (int c, juce::int64 i) { return 0.001f * (float) (c + i % 7); }));
    }

    // Empties the callback of the process-wide peak cache manager, so nothing set during one test
    // is called in the next.
    void TearDown() override { PeakCacheManager::get().setResolvePeakStorageTargetFn ({}); }

    std::shared_ptr<AudioPersistenceRepository> repository = std::make_shared<AudioPersistenceRepository>();
    PeakPersistenceRepository peaks;
    ProjectAudioService service {repository, std::make_shared<PathCanonicalizerAbsolute>(),
                                 std::make_shared<DefaultAudioFileResolver>(), &peaks};
    test::TemporaryFolder folder;
    juce::File wav;
};

TEST (AudioPersistenceRepository, UpsertKeepsIdsAndKeysConsistentAndOrderStable)
{
    AudioPersistenceRepository repo;
    // A record needs both an id and an identity key; if either is empty it is refused and nothing
    // is stored.
    EXPECT_FALSE (repo.upsertRecord (audioRecord ("", "k")));
    EXPECT_FALSE (repo.upsertRecord (audioRecord ("a", "")));
    ASSERT_TRUE (repo.upsertRecord (audioRecord ("b", "/b")));
    ASSERT_TRUE (repo.upsertRecord (audioRecord ("a", "/a")));
    EXPECT_FALSE (repo.upsertRecord (audioRecord ("c", "/a"))); // the key belongs to "a"
    EXPECT_FALSE (repo.findById ("c").has_value());

    ASSERT_TRUE (repo.upsertRecord (audioRecord ("b", "/b2", "/b2"))); // a new key frees the old one
    EXPECT_FALSE (repo.findByIdentityKey ("/b").has_value());
    EXPECT_EQ (repo.findByIdentityKey ("/b2")->audioFileId, "b");
    // The same id and key pairing was refused for "/a" above, but "/b" has been free since "b"
    // moved to "/b2", so "c" may take it.
    EXPECT_TRUE (repo.upsertRecord (audioRecord ("c", "/b")));

    const auto snapshot = repo.createSnapshot();
    ASSERT_EQ (snapshot.size(), 3u);
    EXPECT_EQ (snapshot[0].audioFileId, "b"); // registration order, replaced in place
    EXPECT_EQ (snapshot[0].filePath, "/b2");
    EXPECT_EQ (snapshot[1].audioFileId, "a");
    EXPECT_EQ (snapshot[2].audioFileId, "c");
    EXPECT_FALSE (repo.findById ("").has_value());
    EXPECT_FALSE (repo.findByIdentityKey ("").has_value());

    // A removal frees the id and the key; the records after it keep their order and ids.
    EXPECT_FALSE (repo.removeRecord ("none"));
    ASSERT_TRUE (repo.removeRecord ("b"));
    EXPECT_FALSE (repo.findById ("b").has_value());
    EXPECT_FALSE (repo.findByIdentityKey ("/b2").has_value());
    // Removing "b" from the front moves "a" and "c" down one place. Lookups by id and by key must
    // follow that shift and still find the right records.
    EXPECT_EQ (repo.findById ("c")->identityKey, "/b");
    EXPECT_EQ (repo.findByIdentityKey ("/a")->audioFileId, "a");
    ASSERT_EQ (repo.createSnapshot().size(), 2u);
    EXPECT_EQ (repo.createSnapshot()[1].audioFileId, "c");
    // A removed id that comes back counts as new: "b" goes to the end, at index 2, and not to its
    // former first place.
    ASSERT_TRUE (repo.upsertRecord (audioRecord ("b", "/b2", "/b2")));
    EXPECT_EQ (repo.createSnapshot()[2].audioFileId, "b");

    // Unlike an upsert, a restore accepts a key that another record holds. "x" comes in with "/x",
    // the record without an id is dropped, "y" takes over "/x", and the last record gives "x" the
    // key "/x3". What remains is "x" in first place and "y" as the owner of "/x".
    repo.restoreSnapshot ({audioRecord ("x", "/x"), audioRecord ("", "/y"), audioRecord ("y", "/x"), audioRecord ("x", "/x3")});
    const auto restored = repo.createSnapshot();
    ASSERT_EQ (restored.size(), 2u); // later records replace earlier ones with the same id or key
    EXPECT_EQ (restored[0].identityKey, "/x3");
    EXPECT_EQ (repo.findByIdentityKey ("/x")->audioFileId, "y");
    EXPECT_EQ (repo.findByIdentityKey ("/x3")->audioFileId, "x");
    repo.clear();
    EXPECT_TRUE (repo.createSnapshot().empty());
}

TEST_F (ProjectAudioServiceTest, PromotionReusesTheIdOfAnIdentity)
{
    const auto first = service.promoteForProject (wav, PromoteFailurePolicy::Fail);
    ASSERT_TRUE (first.audioFileId.isNotEmpty()) << first.message;
    EXPECT_FALSE (first.importedAsUnresolved);
    EXPECT_TRUE (first.message.isEmpty());
    // Promoting the same path again finds the record by its identity key and returns its id, so
    // the repository still holds a single record.
    EXPECT_EQ (service.promoteForProject (wav, PromoteFailurePolicy::Fail).audioFileId, first.audioFileId);
    ASSERT_EQ (repository->createSnapshot().size(), 1u);

    const auto record = *repository->findById (first.audioFileId);
    // With the canonicalizer used here the identity is the full path itself, which is why the
    // symbolic link below gets an id of its own although it leads to the same file.
    EXPECT_EQ (record.identityKey, wav.getFullPathName());
    EXPECT_EQ (record.filePath, wav.getFullPathName());
    EXPECT_EQ (record.displayName, "take.wav");
    EXPECT_EQ (record.lengthSamples, 3000);
    EXPECT_EQ (record.channelCount, 2);
    EXPECT_EQ (record.sampleRate, 44100);

    // Another path to the same file is another identity.
    const auto link = folder.getChildFile ("Media/link.wav");
    ASSERT_TRUE (wav.createSymbolicLink (link, true));
    EXPECT_NE (service.promoteForProject (link, PromoteFailurePolicy::Fail).audioFileId, first.audioFileId);

    // A file that cannot be opened still gets a record, with zeros.
    const auto missing = folder.getChildFile ("Media/missing.wav");
    // The Fail policy does not reject a file that cannot be opened, since its path still yields an
    // identity. The next test shows the policy at work, when there is no identity.
    const auto unopened = service.promoteForProject (missing, PromoteFailurePolicy::Fail);
    ASSERT_TRUE (unopened.audioFileId.isNotEmpty());
    const auto zeros = *repository->findById (unopened.audioFileId);
    EXPECT_EQ (zeros.lengthSamples, 0);
    EXPECT_EQ (zeros.channelCount, 0);
    EXPECT_EQ (zeros.sampleRate, 0);
}

TEST_F (ProjectAudioServiceTest, UnresolvedImportsAndMissingDependencies)
{
    // Returns an empty identity for any file, which the service treats as a failure to
    // canonicalize.
    struct EmptyCanonicalizer : PathCanonicalizer
    {
        juce::String canonicalizeForIdentity (const juce::File&) const override { return {}; }
    };
    // Shares the fixture's repository, so records made through this service can be read and
    // counted there.
    ProjectAudioService noIdentity (repository, std::make_shared<EmptyCanonicalizer>(), nullptr, nullptr);
    const auto failed = noIdentity.promoteForProject (wav, PromoteFailurePolicy::Fail);
    EXPECT_TRUE (failed.audioFileId.isEmpty());
    EXPECT_EQ (failed.message, "Failed to canonicalize source path for project audio promotion");

    // Two rounds with the same file give two records. The key of an unresolved import is built
    // from its own new id, so a later import of that file has nothing to match.
    for (int round = 0; round < 2; ++round)
    {
        const auto unresolved = noIdentity.promoteForProject (wav, PromoteFailurePolicy::ImportAsUnresolved);
        ASSERT_TRUE (unresolved.importedAsUnresolved);
        EXPECT_EQ (unresolved.message, "Failed to promote source file with canonical identity; imported as unresolved");
        const auto record = *repository->findById (unresolved.audioFileId);
        EXPECT_EQ (record.identityKey, "unresolved:" + unresolved.audioFileId);
        EXPECT_EQ (record.filePath, wav.getFullPathName());
    }
    EXPECT_EQ (repository->createSnapshot().size(), 2u); // never reused

    // With no dependencies at all, each call still returns: promotion gives an empty result
    // without a message, even under ImportAsUnresolved, while registering and resolving explain
    // what is missing.
    ProjectAudioService bare (nullptr, nullptr, nullptr, nullptr);
    const auto nothing = bare.promoteForProject (wav, PromoteFailurePolicy::ImportAsUnresolved);
    EXPECT_TRUE (nothing.audioFileId.isEmpty());
    EXPECT_TRUE (nothing.message.isEmpty());
    juce::String error;
    EXPECT_FALSE (bare.registerRecord (audioRecord ("a", "/a"), &error));
    EXPECT_EQ (error, "Missing audio repository dependency");
    EXPECT_EQ (bare.resolveById ("a").status, 4);
    EXPECT_EQ (bare.resolveById ("a").message, "Missing project audio service dependencies");

    ASSERT_TRUE (repository->upsertRecord (audioRecord ("id-1", "/taken")));
    // The repository refuses the record because "id-1" already owns the key "/taken", and the
    // service passes that on as an error text.
    EXPECT_FALSE (service.registerRecord (audioRecord ("id-2", "/taken"), &error));
    EXPECT_EQ (error, "Failed to upsert audio record");
}

TEST_F (ProjectAudioServiceTest, ResolvingStoredIds)
{
    const auto id = service.promoteForProject (wav, PromoteFailurePolicy::Fail).audioFileId;
    const auto resolved = service.resolveById (id);
    ASSERT_EQ (resolved.status, 0) << resolved.message;
    ASSERT_NE (resolved.audioFile, nullptr);
    // Resolving also binds the opened file to the id it was asked for, so the file can be traced
    // back to its record.
    EXPECT_EQ (resolved.audioFile->getBoundAudioFileId(), id);

    // Planted directly in the repository to get a record that has an id and a key but no path.
    ASSERT_TRUE (repository->upsertRecord (audioRecord ("no-path", "/np", "")));
    struct Case
    {
        juce::String id;
        int status;
        const char* message;
    };
    // An empty id and an unknown id share status 1 and differ only in the message; a known id
    // without a path gets status 2.
    const Case cases[] = {
        {"", 1, "Empty AudioFileId"},
        {"0000", 1, "Unknown AudioFileId"},
        {"no-path", 2, "No path stored for AudioFileId"},
    };
    for (const auto& c : cases)
    {
        const auto r = service.resolveById (c.id);
        EXPECT_EQ (r.status, c.status) << c.message;
        EXPECT_EQ (r.message, c.message);
        EXPECT_EQ (r.audioFile, nullptr);
    }

    const auto doomed = folder.getChildFile ("Media/doomed.wav");
    // Works on a copy, because the original is needed again for the relative paths below.
    ASSERT_TRUE (wav.copyFileTo (doomed));
    const auto doomedId = service.promoteForProject (doomed, PromoteFailurePolicy::Fail).audioFileId;
    // The record was made while the file existed, so the id and path are still known and resolving
    // stops only at the disk check, with status 3.
    ASSERT_TRUE (doomed.deleteFile());
    const auto gone = service.resolveById (doomedId);
    EXPECT_EQ (gone.status, 3);
    EXPECT_EQ (gone.message, "Referenced audio file not found on disk");

    // Relative stored paths resolve inside the persistence root once one is set; before,
    // they name nothing (never a file in the working directory).
    ASSERT_TRUE (repository->upsertRecord (audioRecord ("rel", "rel-key", "../Media/take.wav")));
    {
        ASSERT_TRUE (folder.getChildFile ("exports").createDirectory().wasOk());
        // From this directory "../Media/take.wav" would lead to the real file. An empty result
        // therefore shows that the working directory is not consulted.
        const test::ScopedWorkingDirectory cwd (folder.getChildFile ("exports"));
        EXPECT_EQ (service.resolvePersistedAudioPath ("../Media/take.wav"), juce::File());
        EXPECT_NE (service.resolveById ("rel").status, 0);
    }
    service.setPersistenceRootDirectory (folder.getChildFile ("exports"));
    // Taken from the root "exports", the path steps up one level and into Media, which is the
    // fixture's file.
    EXPECT_EQ (service.resolvePersistedAudioPath ("../Media/take.wav"), wav);
    // An absolute path is returned unchanged whatever the root is, and an empty one still gives no
    // file rather than the root directory itself.
    EXPECT_EQ (service.resolvePersistedAudioPath (wav.getFullPathName()), wav);
    EXPECT_EQ (service.resolvePersistedAudioPath (""), juce::File());
    EXPECT_EQ (service.resolveById ("rel").status, 0);
}

} // namespace
