/*
 * Exercises PersistenceService on real files in a temporary folder. The fixture writes a WAV file,
 * promotes it to get an audio file id and builds an edit around that id; a test then saves the
 * edit as a manifest plus four bucket files, often alters those files on disk, and loads them
 * again. The outcome is judged by comparing the reloaded edit, the raw bytes or the whole error
 * text, so rewording a message breaks tests. One service lives through a test, so the root folder,
 * audio records and peak places set by one load are what the next load starts from, and several
 * tests load a good project first for that reason.
 */
#include "Model/AudioFile.h"
#include "Model/PeakFile.h"
#include "Persistence/AudioPersistenceRepository.h"
#include "Persistence/AutomationPersistenceRepository.h"
#include "Persistence/GuardedJsonReader.h"
#include "Persistence/PeakPersistenceRepository.h"
#include "Persistence/PersistedJsonWriter.h"
#include "Persistence/PersistenceManifest.h"
#include "Persistence/PersistenceService.h"
#include "Persistence/ProjectAudioService.h"
#include "Model/PeakCacheManager.h"
#include "PersistenceTestEdits.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace persistencetest;

// The manifest changes with each save because it counts them, while the four buckets are expected
// to stay identical for an unchanged edit. Tests that compare across successful saves therefore
// take the manifest out first; tests of a refused save compare all five.
const juce::StringArray projectFiles {"brindlemoor.manifest.json", "session_core.bmjson", "automation.bmjson",
                                      "audio.bmjson", "video.bmjson"};

// GoogleTest builds a new fixture for each test, so folder, service and edit start fresh. SetUp
// does not save, which is why the first save() in a test is expected to produce generation 1.
class PersistenceServiceTest : public ::testing::Test
{
protected:
    // The order matters: the WAV must exist before it can be promoted, and promotion yields the id
    // that makeEveryKindEdit needs for its clips. A fatal assertion here keeps the test body from
    // running.
    void SetUp() override
    {
        wav = folder.getChildFile ("Media/take.wav");
        ASSERT_TRUE (wav.getParentDirectory().createDirectory().wasOk());
        // Two channels of 96000 frames at 48 kHz, two seconds. A sample depends on both channel
        // and frame, for example channel 1 at frame 8 gives 0.001 * (1 + 8 % 7) = 0.002, so
        // rendered audio is not plain silence and the channels differ.
        ASSERT_TRUE (test::writeFloatWavFile (wav, 2, 96000, 48000.0,
                                              [] (int c, juce::int64 i) { return 0.001f * (float) (c + i % 7); }));
        audioId = service.getProjectAudioService().promoteForProject (wav, PromoteFailurePolicy::Fail).audioFileId;
        ASSERT_TRUE (audioId.isNotEmpty());
        edit = makeEveryKindEdit (audioId);
        addAutomationAndVideo (*edit);
    }

    // The peak cache is a process-wide object that outlives the fixture. TearDown runs before the
    // members are destroyed, so the resolver is emptied while the service still exists and does
    // not carry over into the next test.
    void TearDown() override { PeakCacheManager::get().setResolvePeakStorageTargetFn ({}); }

    juce::File project() const { return folder.getChildFile ("Project"); }
    juce::File root() const { return project().getChildFile ("exports"); }

    // The assertion is fatal only for this helper: a failed save marks the test as failed and
    // returns here, and the calling test goes on with whatever is on disk.
    void save()
    {
        juce::String error;
        ASSERT_TRUE (service.saveEdit (*edit, root(), &error)) << error;
    }

    // The result of loadFileAsData is ignored on purpose of the comparison: a file that cannot be
    // read leaves an empty block under its name. The map thus has an entry for each of the five
    // names, and a file that vanished between two calls shows up as changed bytes.
    std::map<juce::String, juce::MemoryBlock> readProjectFiles() const
    {
        std::map<juce::String, juce::MemoryBlock> files;
        for (const auto& name : projectFiles)
        {
            juce::MemoryBlock bytes;
            root().getChildFile (name).loadFileAsData (bytes);
            files[name] = bytes;
        }
        return files;
    }

    // Uses a non-fatal expectation, so an unexpected success is reported with the entry's path and
    // the caller still compares the returned text. Table-driven tests can then run through their
    // remaining cases.
    juce::String loadFailure (const juce::File& entry)
    {
        juce::String error;
        EXPECT_EQ (service.loadEdit (entry, &error), nullptr) << entry.getFullPathName();
        return error;
    }

    // Members are destroyed in reverse order of declaration: the edit goes first, then the
    // service, and the folder last. Keep the folder first so that the files outlast the objects
    // that use them.
    test::TemporaryFolder folder;
    PersistenceService service;
    juce::File wav;
    juce::String audioId;
    std::shared_ptr<Edit> edit;
};

TEST_F (PersistenceServiceTest, OpensOneProjectFromEveryEntry)
{
    save();
    // The copy holds the manifest's bytes under a name of its own with an upper-case extension, so
    // opening it checks that neither the standard file name nor the letter case of the extension
    // is required. The buckets are still found beside it.
    ASSERT_TRUE (root().getChildFile ("brindlemoor.manifest.json").copyFileTo (root().getChildFile ("Copy.BMK")));
    // An old-style brindlemoor.json is accepted as an entry only because a manifest lies next to
    // it; its own content is just an empty object. The same file alone in a folder, tried at the
    // end of this test, gives the legacy error instead.
    ASSERT_TRUE (root().getChildFile ("brindlemoor.json").replaceWithText ("{}"));

    for (const auto& entry : {root(), root().getChildFile ("brindlemoor.manifest.json"), root().getChildFile ("Copy.BMK"),
                              root().getChildFile ("brindlemoor.json")})
    {
        juce::String error;
        const auto loaded = service.loadEdit (entry, &error);
        ASSERT_NE (loaded, nullptr) << entry.getFullPathName() << ": " << error;
        expectEditsEqual (*edit, *loaded);
        expectProjectDataEqual (*edit, *loaded);
        EXPECT_EQ (service.getProjectAudioService().getPersistenceRootDirectory(), root());
        // The static_cast is unchecked, so the track with id b1 must remain an AudioTrack with at
        // least one clip in the edit the fixture builds.
        const auto& clip = *static_cast<const AudioTrack&> (*TrackLookup::findTrackById (*loaded, "b1")).getClips()[0];
        ASSERT_NE (clip.getAudioFile(), nullptr);
        EXPECT_EQ (clip.getFormat(), ChannelsFormat::Stereo) << "a resolved clip takes its file's channels";
    }

    // project() is the parent of the exports folder and holds no manifest itself. A directory is
    // therefore not searched downwards: the error names the manifest path expected directly inside
    // it.
    EXPECT_EQ (loadFailure (project()), "Missing file: " + project().getChildFile ("brindlemoor.manifest.json").getFullPathName());
    EXPECT_EQ (loadFailure (folder.getChildFile ("nothing.txt")),
               "Invalid persistence entry point. Expected manifest file or persistence directory.");
    const auto legacy = folder.getChildFile ("Old/brindlemoor.json");
    ASSERT_TRUE (legacy.getParentDirectory().createDirectory().wasOk() && legacy.replaceWithText ("{}"));
    EXPECT_EQ (loadFailure (legacy), "Legacy brindlemoor.json loading is unsupported. Expected brindlemoor.manifest.json");
}

TEST_F (PersistenceServiceTest, SavingTwiceGivesTheSameBytesAndLeavesOnlyTheProject)
{
    save();
    auto first = readProjectFiles();
    save();
    auto second = readProjectFiles();

    // The manifest keeps the project's id and counts the saves; the rest is byte for byte.
    const auto manifestOf = [] (const juce::MemoryBlock& bytes) { return juce::JSON::parse (bytes.toString()); };
    const auto before = manifestOf (first["brindlemoor.manifest.json"]);
    const auto after = manifestOf (second["brindlemoor.manifest.json"]);
    EXPECT_EQ (before.getProperty ("projectId", {}).toString().length(), 32);
    EXPECT_EQ (after.getProperty ("projectId", {}), before.getProperty ("projectId", {}));
    EXPECT_EQ ((int) before.getProperty ("generation", {}), 1);
    EXPECT_EQ ((int) after.getProperty ("generation", {}), 2);
    // Removed from both maps only after its fields have been checked, because the generation goes
    // from 1 to 2 and the bytes cannot match.
    first.erase ("brindlemoor.manifest.json");
    second.erase ("brindlemoor.manifest.json");
    EXPECT_EQ (second, first);

    // Directory iteration has no guaranteed order, so the names are sorted before they are joined
    // into one string. The listing is not recursive and skips hidden entries, so a leftover
    // visible file would lengthen the string and fail the comparison.
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (root(), false, "*", juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (","), "audio.bmjson,automation.bmjson,brindlemoor.manifest.json,cache,session_core.bmjson,video.bmjson");
    EXPECT_EQ (root().getChildFile (".bm").getNumberOfChildFiles (juce::File::findDirectories), 0)
        << "no draft or backup is left behind";
}

// A file may hold automation of a control its track cannot have at the project's output format:
// the pan and width a reopened non-stereo project gave its tracks, or the width a stereo track
// kept after it took a mono file. The project opens with the controls of its format; that
// automation, which no output plays, is left out and is gone from the next save, while every
// other lane keeps its points.
TEST_F (PersistenceServiceTest, AutomationOfAControlTheTrackCannotHaveIsLeftOutAtOpen)
{
    using Keys = std::vector<juce::String>;
    // Each case gives the project's output format, the track's own format and the controls
    // expected to survive the load. With Quad output a stereo track loses both pan and width; with
    // Stereo output a mono track loses only width. The lists are compared as vectors, so their
    // order counts as well as their content.
    const struct
    {
        ChannelsFormat output;
        ChannelsFormat format;
        Keys controls;
    } cases[] = {
        {ChannelsFormat::Quad, ChannelsFormat::Stereo, {"native.mute", "native.volume"}},
        {ChannelsFormat::Stereo, ChannelsFormat::Mono, {"native.mute", "native.pan", "native.volume"}},
    };
    // These are registered by hand so that the written edit holds pan and width whatever the
    // formats in the case would allow. Without that step there would be no unsuitable automation
    // in the file for the load to drop.
    const std::vector<ParameterDefinition> stereoControls {{"native.pan", "Pan", {-1.0f, 1.0f}, 0.0f, false},
                                                           {"native.width", "Width", {0.0f, 1.0f}, 1.0f, false}};
    // Both values lie inside the pan range of -1 to 1 and the width range of 0 to 1, so no lane is
    // dropped because of its values. The two points are also what the size check on kept lanes
    // counts.
    const std::vector<Automation::Point> points {{0, 0.25f}, {48000, 0.75f}};

    for (const auto& c : cases)
    {
        const auto name = ChannelsFormatToToken (c.output) + " " + ChannelsFormatToToken (c.format);
        SCOPED_TRACE (name);
        Edit written;
        written.getEditState().setProjectOutputFormat (c.output);
        auto dir = TrackGroupFolder::create (*findGroupFolderByKey ("DIR"), nullptr);
        auto track = std::make_shared<AudioTrack> ("Dialog");
        track->setFormat (c.format);
        attach (written, {{dir, "a1"}, {track, "b7"}}, {"a1"}, {{"a1", {"b7"}}});
        for (const auto& definition : stereoControls)
            written.registerTrackParameter ("b7", definition);
        for (const auto* key : {"native.volume", "native.pan", "native.width"})
            ASSERT_TRUE (written.getAutomationManager().restoreCommittedPoints (ParameterId::fromTrackId ("b7", key), points));
        juce::String error;
        const auto at = folder.getChildFile (name);
        ASSERT_TRUE (service.saveEdit (written, at, &error)) << error;

        const auto loaded = service.loadEdit (at, &error);
        ASSERT_NE (loaded, nullptr) << error;
        EXPECT_EQ (trackControls (*loaded, "b7"), c.controls);
        Keys saved;
        // Serializing the loaded edit shows what a save would write without touching the disk.
        // Only lanes owned by b7 are collected, since the folder a1 may have lanes of its own. The
        // expected list includes native.mute although no points were restored for it, so a lane is
        // written for that control even without points.
        const auto nextSave = AutomationPersistenceRepository().serialize (*loaded);
        for (const auto& lane : *nextSave["lanes"].getArray())
            if (lane["parameterId"]["ownerId"] == juce::var ("b7"))
                saved.push_back (lane["parameterId"]["key"].toString());
        EXPECT_EQ (saved, c.controls) << "the lanes the next save writes";
        for (const auto* key : {"native.volume", "native.pan", "native.width"})
        {
            const auto id = ParameterId::fromTrackId ("b7", key);
            const bool kept = std::find (c.controls.begin(), c.controls.end(), key) != c.controls.end();
            EXPECT_EQ (loaded->getAutomationManager().hasAutomationLane (id), kept) << key;
            if (kept)
                EXPECT_EQ (loaded->getAutomationManager().getCommittedPoints (id).size(), 2u) << key;
        }
    }
}

TEST_F (PersistenceServiceTest, AFailedSaveKeepsThePublishedFiles)
{
    save();
    const auto before = readProjectFiles();

    auto& track = static_cast<AudioTrack&> (*TrackLookup::findTrackById (*edit, "b1"));
    // Both clips are given an empty audio file id, which the save must reject before it replaces
    // anything already on disk.
    track.replaceClips ({clip ("d5", {}, 0, 0, 10), clip ("d6", {}, 0, 10, 20)});
    juce::String error;
    EXPECT_FALSE (service.saveEdit (*edit, root(), &error));
    EXPECT_EQ (error, "Clip missing AudioFileId");
    EXPECT_EQ (readProjectFiles(), before);

    auto stray = std::make_shared<AudioTrack> ("Stray");
    ASSERT_TRUE (stray->setIdForImport ("ee") && edit->getTrackLifecycleService().addImportedTrack (stray));
    // Clearing the clips removes the cause of the first failure. Otherwise the save could stop at
    // the missing id again and the stray track, which was added without being placed in the
    // hierarchy, would not be what the error reports.
    track.replaceClips ({});
    EXPECT_FALSE (service.saveEdit (*edit, root(), &error));
    EXPECT_EQ (error, "Hierarchy does not account for every track");
    EXPECT_EQ (readProjectFiles(), before);
}

TEST_F (PersistenceServiceTest, ABucketAtTheReadersLimitRoundTripsAndOneByteMoreIsNotPublished)
{
    save();
    const auto before = readProjectFiles();
    const auto& bytes = service.getLastPhaseTimes().bucketBytes;
    // The position of the largest bucket is used as an index into the name list below, so that
    // list must keep the order of bucketBytes. The assertion on the file's size catches a
    // mismatch. Index and limit are both plain values taken before the next save.
    const auto largest = (size_t) std::distance (bytes.begin(), std::max_element (bytes.begin(), bytes.end()));
    const auto limit = bytes[largest];
    const auto name = juce::StringArray {"session_core.bmjson", "automation.bmjson", "audio.bmjson", "video.bmjson"}[(int) largest];
    ASSERT_EQ ((size_t) root().getChildFile (name).getSize(), limit);

    // Every save counts itself in the manifest: the buckets are compared byte for byte.
    const auto bucketsOf = [] (std::map<juce::String, juce::MemoryBlock> files)
    {
        files.erase (PersistenceManifest::defaultFilename());
        return files;
    };
    {
        // The limit holds for the enclosing block only, hence the braces: the two limits must not
        // overlap. If the largest bucket has 5000 bytes, this block allows 5000 and both save and
        // load succeed; the later one allows 4999 and both are refused.
        const GuardedJsonReader::ScopedTextByteLimitForTesting atTheLimit (limit);
        save();
        EXPECT_EQ (bucketsOf (readProjectFiles()), bucketsOf (before));
        juce::String error;
        const auto loaded = service.loadEdit (root(), &error);
        ASSERT_NE (loaded, nullptr) << error;
        expectEditsEqual (*edit, *loaded);
    }
    // Taken after the second successful save, so it includes the manifest as that save left it.
    // The refused save can then be compared on all five files, which also proves that it did not
    // raise the generation.
    const auto published = readProjectFiles();
    {
        const GuardedJsonReader::ScopedTextByteLimitForTesting oneByteShort (limit - 1);
        juce::String error;
        EXPECT_FALSE (service.saveEdit (*edit, root(), &error));
        EXPECT_EQ (error, "The project is too large to save: " + name + " would exceed " + juce::String (limit - 1)
                              + " bytes, the most a project file can hold. Nothing was saved.");
        EXPECT_EQ (readProjectFiles(), published);
        // The same figure is the reader's: what the writer refuses could not be opened.
        EXPECT_EQ (loadFailure (root()), "Failed to parse bucket JSON: " + name);
    }
}

TEST_F (PersistenceServiceTest, ABucketMemberInAnotherShapeFailsTheOpenWithItsName)
{
    // "tracks" holding an object used to open as an empty project, which the next save
    // wrote over the real one.
    const struct
    {
        const char* file;
        const char* member;
        const char* message;
    } cases[] = {
        {"session_core.bmjson", "tracks", "SessionCore bucket tracks must be an array"},
        {"automation.bmjson", "lanes", "Automation bucket lanes must be an array"},
        {"audio.bmjson", "records", "Audio bucket records must be an array"},
        {"video.bmjson", "videos", "Video bucket videos must be an array"},
    };
    for (const auto& c : cases)
    {
        // Saving at the top of each round replaces the file damaged in the round before, so just
        // one bucket is wrong at a time.
        save();
        const auto file = root().getChildFile (c.file);
        auto value = GuardedJsonReader::parse (file.loadFileAsString());
        ASSERT_TRUE (value.has_value());
        // Turns a member such as "tracks": [...] into "tracks": {"0": [...]}. The text stays valid
        // JSON with the same data inside, so the load gets past parsing and has to fail on the
        // member's shape.
        juce::DynamicObject::Ptr wrapped = new juce::DynamicObject();
        wrapped->setProperty ("0", (*value)[c.member]);
        value->getDynamicObject()->setProperty (c.member, juce::var (wrapped.get()));
        ASSERT_TRUE (file.replaceWithText (PersistedJsonWriter::toText (*value)));
        EXPECT_EQ (loadFailure (root()), c.message) << c.file;
    }
}

TEST_F (PersistenceServiceTest, ARelativeVideoPathIsTakenWithinTheProjectAndKeptByTheNextSave)
{
    save();
    const auto bucket = root().getChildFile ("video.bmjson");
    const auto text = bucket.loadFileAsString();
    // Checks that the quoted absolute path is really in the text; replace would otherwise change
    // nothing and the test would load the unmodified project. Including the opening quote makes
    // the replacement drop only the leading slash.
    ASSERT_TRUE (text.contains ("\"/media/picture.mov\""));
    ASSERT_TRUE (bucket.replaceWithText (text.replace ("\"/media/picture.mov\"", "\"media/picture.mov\"")));

    juce::String error;
    const auto loaded = service.loadEdit (root(), &error);
    ASSERT_NE (loaded, nullptr) << error;
    const auto& videos = loaded->getVideoTrackState().getVideos();
    ASSERT_EQ (videos.size(), 1u);
    // The relative path is resolved against the folder holding the manifest, not the working
    // directory. The save that follows then writes the resolved path in full.
    EXPECT_EQ (videos[0].getFile()->getFile(), root().getChildFile ("media/picture.mov"));
    EXPECT_EQ (videos[0].getShots().size(), edit->getVideoTrackState().getVideos()[0].getShots().size());

    ASSERT_TRUE (service.saveEdit (*loaded, root(), &error)) << error;
    EXPECT_TRUE (bucket.loadFileAsString().contains (
        "\"" + root().getChildFile ("media/picture.mov").getFullPathName() + "\""));
}

TEST_F (PersistenceServiceTest, AMovedProjectReadsItsWaveformsFromItsOwnCache)
{
    // The peak file used to be asked for before the audio file id was bound: it went to
    // the machine's local cache, and a project carried elsewhere rebuilt every waveform.
    save();
    {
        juce::String error;
        const auto loaded = service.loadEdit (root(), &error);
        ASSERT_NE (loaded, nullptr) << error;
    }
    ASSERT_TRUE (root().getChildFile ("cache/peak/" + audioId + ".peak").existsAsFile())
        << "opening a project keeps its peaks in the project";

    const auto moved = folder.getChildFile ("Elsewhere/Project");
    ASSERT_TRUE (moved.getParentDirectory().createDirectory().wasOk());
    // Only the project folder moves. The WAV lies in Media beside it and stays where it was, so
    // the clip can still find its audio and the test is about the peak file alone.
    ASSERT_TRUE (project().moveFileTo (moved));
    const auto movedRoot = moved.getChildFile ("exports");
    ASSERT_TRUE (movedRoot.getChildFile (".bm").deleteRecursively()) << "another machine has no local cache";
    const auto peak = movedRoot.getChildFile ("cache/peak/" + audioId + ".peak");
    // The inode number identifies the file itself. A rebuilt peak file could have the very same
    // content, so comparing bytes would not tell it from the carried one. The first reading is
    // taken after the move and before the load.
    struct stat carried {};
    ASSERT_EQ (::stat (peak.getFullPathName().toRawUTF8(), &carried), 0);

    juce::String error;
    const auto reopened = service.loadEdit (movedRoot, &error);
    ASSERT_NE (reopened, nullptr) << error;
    const auto& clip = *static_cast<const AudioTrack&> (*TrackLookup::findTrackById (*reopened, "b1")).getClips()[0];
    ASSERT_NE (clip.getAudioFile(), nullptr);
    EXPECT_NE (clip.getAudioFile()->getPeakFile(), nullptr);
    struct stat reopenedStat {};
    ASSERT_EQ (::stat (peak.getFullPathName().toRawUTF8(), &reopenedStat), 0);
    EXPECT_EQ (reopenedStat.st_ino, carried.st_ino) << "the carried peak file is read, not rebuilt";
    EXPECT_EQ (movedRoot.getChildFile (".bm/peak").getNumberOfChildFiles (juce::File::findFiles, "*.peak"), 0);
}

TEST_F (PersistenceServiceTest, ValidatesTheFolderBeforeReadingBuckets)
{
    save();
    // A damaged session core must not be what the load reports: the missing bucket comes first.
    ASSERT_TRUE (root().getChildFile ("session_core.bmjson").replaceWithText ("garbage"));
    ASSERT_TRUE (root().getChildFile ("video.bmjson").deleteFile());
    EXPECT_EQ (loadFailure (root()), "Missing required bucket file: " + root().getChildFile ("video.bmjson").getFullPathName());
}

TEST_F (PersistenceServiceTest, RefusesBucketsAndManifestsThatDoNotParse)
{
    // 100000 nested arrays make well-formed JSON of 200000 bytes. Its depth is what must be
    // refused: a parser recursing once per level without a bound could exhaust the stack.
    const juce::String deep = juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000);
    // The cases stop at different stages. A bare null is valid JSON but no object, a 30-digit
    // number does not fit a 64-bit integer, and the cut-off object is not complete; these share
    // the parse message. The empty video id and schema version 2 parse well and fail on their
    // content. The manifest has a message of its own for the deep text.
    const struct
    {
        const char* file;
        juce::String text;
        juce::String message;
    } cases[] = {
        {"automation.bmjson", "null", "Failed to parse bucket JSON: automation.bmjson"},
        {"session_core.bmjson", "{\"schemaVersion\": 3,", "Failed to parse bucket JSON: session_core.bmjson"},
        {"session_core.bmjson", deep, "Failed to parse bucket JSON: session_core.bmjson"},
        {"audio.bmjson", "{\"schemaVersion\": 123456789012345678901234567890}", "Failed to parse bucket JSON: audio.bmjson"},
        {"video.bmjson", "{\"schemaVersion\": 5, \"videos\": [{\"id\": \"\"}]}", "Mounted video id must be non-empty"},
        {"session_core.bmjson", "{\"schemaVersion\": 2}", "Unsupported session_core bucket schemaVersion"},
        {"brindlemoor.manifest.json", deep, "Manifest root must be a JSON object"},
    };
    for (const auto& c : cases)
    {
        save();
        ASSERT_TRUE (root().getChildFile (c.file).replaceWithText (c.text));
        EXPECT_EQ (loadFailure (root()), c.message) << c.file;
    }

    save();
    const auto huge = root().getChildFile ("session_core.bmjson");
    // Truncating to a larger size extends the file with zero bytes, so the test need not write
    // that much data. One byte over the limit must give the size error and not the parse error,
    // which shows that size is checked before content.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), (off_t) GuardedJsonReader::maxTextBytes + 1), 0);
    EXPECT_EQ (loadFailure (root()), "File is too large: " + huge.getFullPathName());
}

// A project folder comes from anywhere: whatever sits at one of its file names, the open
// fails at once with the name, never waits on a FIFO or reads a device.
TEST_F (PersistenceServiceTest, FilesThatAreNoRegularFilesFailTheOpenAtOnce)
{
    // Lies outside the project and receives a copy of the genuine file before it is replaced. A
    // link to it therefore leads to valid content, and the load can fail only because the entry is
    // a link.
    const auto elsewhere = folder.getChildFile ("elsewhere.bmjson");
    enum class Planted
    {
        fifo,
        linkToDevZero,
        linkToRegularFile
    };
    const struct
    {
        const char* file;
        const char* entry; // opened: the root, or a file in it
        Planted kind;
        const char* message;
    } cases[] = {
        {"brindlemoor.manifest.json", "", Planted::fifo, "Not a regular file: "},
        {"brindlemoor.manifest.json", "", Planted::linkToDevZero, "File is a symbolic link: "},
        {"brindlemoor.manifest.json", "", Planted::linkToRegularFile, "File is a symbolic link: "},
        {"Copy.bmk", "Copy.bmk", Planted::fifo, "Not a regular file: "},
        {"Copy.bmk", "Copy.bmk", Planted::linkToDevZero, "Not a regular file: "}, // a name the user chose is followed
        {"session_core.bmjson", "", Planted::fifo, "Not a regular file: "},
        {"video.bmjson", "", Planted::linkToDevZero, "File is a symbolic link: "},
        {"audio.bmjson", "", Planted::linkToRegularFile, "File is a symbolic link: "},
    };
    for (const auto& c : cases)
    {
        save();
        const auto file = root().getChildFile (c.file);
        // Copy.bmk does not exist when its rounds begin, so there is nothing to copy; the second
        // condition accepts that, while a failed copy of an existing file still stops the test.
        ASSERT_TRUE (file.copyFileTo (elsewhere) || ! file.exists());
        file.deleteFile();
        // Stays null in the link cases, which the later check for a blocked reader allows for. In
        // the FIFO cases the trap must live until the load has returned, and it is released before
        // the file is deleted.
        std::unique_ptr<test::FifoTrap> fifo;
        if (c.kind == Planted::fifo)
        {
            fifo = std::make_unique<test::FifoTrap> (file);
            ASSERT_TRUE (fifo->isReady());
        }
        else
        {
            const auto target = c.kind == Planted::linkToDevZero ? juce::File ("/dev/zero") : elsewhere;
            ASSERT_TRUE (target.createSymbolicLink (file, true));
        }

        const auto entry = juce::String (c.entry).isEmpty() ? root() : root().getChildFile (c.entry);
        EXPECT_EQ (loadFailure (entry), c.message + file.getFullPathName()) << c.file;
        EXPECT_FALSE (fifo != nullptr && fifo->blockedAReader()) << c.file << ": the open waited on a FIFO";
        fifo.reset();
        // Removes the planted entry itself; for a link that leaves its target alone. Copy.bmk in
        // particular is not one of the files a save writes, so nothing else would clear it for the
        // next round.
        file.deleteFile();
    }
}

TEST_F (PersistenceServiceTest, AManifestIsReadUpToOneMebibyte)
{
    save();
    const auto manifest = root().getChildFile ("brindlemoor.manifest.json");
    const auto saved = manifest.loadFileAsString();
    ASSERT_TRUE (saved.startsWithChar ('{'));

    // Padded to the limit with a member the reader ignores, it still opens; a byte more
    // and it is refused unparsed.
    const auto padded = [&saved] (size_t size)
    {
        const juce::String head = "{\"padding\": \"";
        const juce::String tail = "\"," + saved.substring (1);
        const auto fill = (int) size - head.getNumBytesAsUTF8() - tail.getNumBytesAsUTF8();
        return head + juce::String::repeatedString ("x", fill) + tail;
    };
    const auto atLimit = padded (PersistenceManifest::maxFileBytes);
    ASSERT_EQ (atLimit.getNumBytesAsUTF8(), PersistenceManifest::maxFileBytes);
    // Written as raw bytes because replaceWithText may convert line endings, which would change
    // the length and miss the limit by a few bytes.
    ASSERT_TRUE (manifest.replaceWithData (atLimit.toRawUTF8(), atLimit.getNumBytesAsUTF8()));
    juce::String error;
    EXPECT_NE (service.loadEdit (root(), &error), nullptr) << error;

    const auto overLimit = padded (PersistenceManifest::maxFileBytes + 1);
    ASSERT_TRUE (manifest.replaceWithData (overLimit.toRawUTF8(), overLimit.getNumBytesAsUTF8()));
    EXPECT_EQ (loadFailure (root()), "File is too large: " + manifest.getFullPathName());
}

TEST_F (PersistenceServiceTest, AFailedLoadLeavesTheAudioRecordsAsTheyWere)
{
    save();
    const auto other = folder.getChildFile ("Other/exports");
    ASSERT_TRUE (service.saveEdit (*edit, other));
    ASSERT_TRUE (other.getChildFile ("session_core.bmjson").replaceWithText ("{\"schemaVersion\": 9}"));
    // This audio bucket is valid but empty. If the load applied it before finding the bad session
    // core, the repository would end up with no records instead of the one expected below.
    ASSERT_TRUE (other.getChildFile ("audio.bmjson").replaceWithText ("{\"schemaVersion\": 1, \"records\": []}"));

    // Saving to the other folder came last, so the good project is loaded again to make its root
    // and records the state that the failed load must leave in place.
    ASSERT_NE (service.loadEdit (root()), nullptr);
    const auto records = service.getAudioRepository().createSnapshot();
    ASSERT_EQ (records.size(), 1u);

    juce::String error;
    EXPECT_EQ (service.loadEdit (other, &error), nullptr);
    EXPECT_EQ (error, "Unsupported session_core bucket schemaVersion");
    const auto after = service.getAudioRepository().createSnapshot();
    ASSERT_EQ (after.size(), 1u);
    EXPECT_EQ (after[0].audioFileId, records[0].audioFileId);
    EXPECT_EQ (service.getProjectAudioService().getPersistenceRootDirectory(), root());
}

TEST_F (PersistenceServiceTest, AFailedLoadPutsThePeakPlacesBack)
{
    const auto& peaks = service.getPeakRepository();
    int opened = 0;
    // Where the peaks of an audio file opened by path go now, as the process-wide cache asks.
    const auto externalPeakFolder = [&]
    {
        // Each call copies the WAV to a new name, copy1.wav, copy2.wav and so on. An audio file
        // opened earlier may already have its peak file, and asking for it again would not show
        // where peaks go now.
        const auto copy = folder.getChildFile ("Media/copy" + juce::String (++opened) + ".wav");
        EXPECT_TRUE (wav.copyFileTo (copy));
        const auto peak = AudioFile::get (copy)->getPeakFile();
        return peak == nullptr ? juce::File() : peak->getFile().getParentDirectory();
    };

    save();
    const auto other = folder.getChildFile ("Other/exports");
    ASSERT_TRUE (service.saveEdit (*edit, other));
    ASSERT_TRUE (other.getChildFile ("session_core.bmjson").replaceWithText ("{\"schemaVersion\": 9}"));
    ASSERT_NE (service.loadEdit (root()), nullptr);
    // Two places are followed: peaks of audio known by id belong in the project's own cache
    // folder, while peaks of a file opened only by path go to the .bm folder beside exports. Both
    // must be unchanged after the failed load.
    const auto projectPlace = root().getChildFile ("cache/peak/" + audioId + ".peak");
    EXPECT_EQ (peaks.resolveProjectPeakFilePath (audioId), projectPlace);
    EXPECT_EQ (externalPeakFolder(), project().getChildFile (".bm/peak"));

    EXPECT_EQ (loadFailure (other), "Unsupported session_core bucket schemaVersion");
    EXPECT_EQ (peaks.resolveProjectPeakFilePath (audioId), projectPlace);
    EXPECT_EQ (externalPeakFolder(), project().getChildFile (".bm/peak"));

    // A project whose caches cannot be made opens without peak places rather than with
    // those of the project open before it.
    const auto readOnlyCaches = folder.getChildFile ("NoCache/exports");
    ASSERT_TRUE (service.saveEdit (*edit, readOnlyCaches));
    ASSERT_TRUE (readOnlyCaches.getChildFile ("cache").deleteRecursively());
    // A plain file with the name of the cache folder makes creating the directory fail, whatever
    // rights the user running the test has.
    ASSERT_TRUE (readOnlyCaches.getChildFile ("cache").replaceWithText ("in the way"));
    // Loads the good project first so that there are peak places that could wrongly linger. The
    // load after it must succeed and yet resolve to an empty path for both kinds of peaks.
    ASSERT_NE (service.loadEdit (root()), nullptr);
    juce::String error;
    ASSERT_NE (service.loadEdit (readOnlyCaches, &error), nullptr) << error;
    EXPECT_EQ (peaks.resolveProjectPeakFilePath (audioId), juce::File());
    EXPECT_EQ (externalPeakFolder(), juce::File());

    juce::String peakError;
    // The load above succeeds in spite of the blocked folder, so the repository is called directly
    // to check that it reports the failure and names the folder it could not create.
    EXPECT_FALSE (service.getPeakRepository().setDerivedRootDirectories (readOnlyCaches.getChildFile ("cache"),
                                                                         project().getChildFile (".bm"), &peakError));
    EXPECT_EQ (peakError, "Failed to create peak folder: " + readOnlyCaches.getChildFile ("cache").getFullPathName());
}

TEST_F (PersistenceServiceTest, ClipsWhoseAudioIsMissingLoadUnresolvedAndKeepTheirCrossfade)
{
    save();
    const auto firstText = root().getChildFile ("session_core.bmjson").loadFileAsString();
    // What the crossfade plays while the audio is there.
    juce::AudioBuffer<float> expected (2, 2000);
    {
        // The block ends the life of this edit before the WAV is moved away, so its clips do not
        // keep the audio file in use during the next load.
        const auto opened = service.loadEdit (root());
        ASSERT_NE (opened, nullptr);
        const auto& track = static_cast<const AudioTrack&> (*TrackLookup::findTrackById (*opened, "b1"));
        ASSERT_EQ (track.getCrossfades().size(), 1u);
        track.renderInto (expected, 47000, true);
    }
    const auto aside = folder.getChildFile ("Aside/take.wav");
    ASSERT_TRUE (aside.getParentDirectory().createDirectory().wasOk() && wav.moveFileTo (aside));

    juce::String error;
    const auto loaded = service.loadEdit (root(), &error);
    ASSERT_NE (loaded, nullptr) << error;
    const auto& track = static_cast<const AudioTrack&> (*TrackLookup::findTrackById (*loaded, "b1"));
    const auto& clips = track.getClips();
    ASSERT_EQ (clips.size(), 2u);
    EXPECT_EQ (clips[0]->getAudioFile(), nullptr);
    EXPECT_EQ (clips[0]->getAudioFileId(), audioId);
    const auto& original = static_cast<const AudioTrack&> (*TrackLookup::findTrackById (*edit, "b1"));
    for (size_t i = 0; i < clips.size(); ++i)
        expectClipsEqual (*original.getClips()[i], *clips[i]);
    expectEditsEqual (*edit, *loaded);

    // The missing side renders nothing; with both sides missing the crossfade is silent.
    juce::AudioBuffer<float> missing (2, 2000);
    // The AudioBuffer constructor does not clear its samples, so the zeros checked below must have
    // been written by renderInto; a render that merely skipped the missing clips would not be
    // enough.
    track.renderInto (missing, 47000, true);
    for (int c = 0; c < missing.getNumChannels(); ++c)
        for (int i = 0; i < missing.getNumSamples(); ++i)
            ASSERT_EQ (missing.getSample (c, i), 0.0f) << c << " " << i;

    // Saved again, the text is the one first saved: the crossfade is kept as stored.
    ASSERT_TRUE (service.saveEdit (*loaded, root(), &error)) << error;
    EXPECT_EQ (root().getChildFile ("session_core.bmjson").loadFileAsString(), firstText);

    // With the file back the crossfade plays as it did before the audio went missing.
    ASSERT_TRUE (aside.moveFileTo (wav));
    const auto restored = service.loadEdit (root(), &error);
    ASSERT_NE (restored, nullptr) << error;
    const auto& back = static_cast<const AudioTrack&> (*TrackLookup::findTrackById (*restored, "b1"));
    ASSERT_NE (back.getClips()[0]->getAudioFile(), nullptr);
    ASSERT_EQ (back.getCrossfades().size(), 1u);
    juce::AudioBuffer<float> played (2, 2000);
    back.renderInto (played, 47000, true);
    // Comparing two silent buffers would also succeed, so this makes sure there is something to
    // hear. The buffer starts at frame 47000, so samples 760 up to 1240 cover frames 47760 up to
    // 48240, centred on frame 48000.
    EXPECT_GT (expected.getMagnitude (0, 760, 480), 0.0f) << "the crossfade region sounds";
    for (int c = 0; c < expected.getNumChannels(); ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (played.getSample (c, i), expected.getSample (c, i)) << c << " " << i;
}
} // namespace
