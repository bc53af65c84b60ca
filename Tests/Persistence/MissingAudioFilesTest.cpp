/*
 * Saves projects to a temporary folder, damages the media or the saved JSON, opens them again and
 * compares what the session reports and writes. The fixture tests share saveProject, whose own
 * session is gone when it returns, so what the next session knows of the project comes from the
 * disk. A test creates the media folder first, then saves, reads the bucket texts it will compare,
 * does the damage and only then opens the manifest. The last test works without a session: it
 * feeds made-up paths to the note methods of MissingAudioFiles and compares the title and the
 * text.
 */
#include "Persistence/MissingAudioFiles.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/ClipGainEnvelope.h"
#include "Model/Edit.h"
#include "Model/PeakCacheManager.h"
#include "Model/VideoTrackState.h"
#include "Persistence/ProjectAudioService.h"
#include "Persistence/Session.h"
#include "PersistenceTestEdits.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// A project whose audio files went missing or bad between a save and an open: what the
// session reports, and that a save keeps every clip and reference.

namespace
{
using namespace persistencetest;

// Keeps the order of the files, so that one comparison with a StringArray checks the names, their
// number and their order together.
juce::StringArray pathsOf (const std::vector<juce::File>& files)
{
    juce::StringArray paths;
    for (const auto& file : files)
        paths.add (file.getFullPathName());
    return paths;
}

// Each test gets a fresh temporary folder with the media beside the project, not inside it.
// Deleting or moving a take therefore leaves the saved project files as they were.
struct MissingAudioOnOpen : ::testing::Test
{
    // The peak cache manager is shared by the whole process. A resolver left installed here would
    // still answer for audio files that later tests open, with folders that are gone by then.
    void TearDown() override { PeakCacheManager::get().setResolvePeakStorageTargetFn ({}); }

    /** Saves a project into "Reel" with one audio track whose clips use, in this order,
        the media files named (a name given twice: two clips on one file); the first clip
        on "Take 1.wav" has fades and a clip gain point; with a video file, that file
        mounted at frame 0 with two shots. Returns the manifest. */
    juce::File saveProject (const juce::StringArray& clipFiles, const juce::File& videoFile = {})
    {
        // Local on purpose: this session ends with the function, and the caller opens the manifest
        // with another one. Checks in here are EXPECT, since ASSERT returns without a value and
        // does not compile in a function that returns a file; callers assert that the manifest
        // exists before they go on.
        Session session;
        session.initEmpty();
        session.setProjectDirectory (project);
        auto& edit = session.getEdit();
        auto track = std::make_shared<AudioTrack> ("Dialogue");
        // The id "a1" is what the tests look the track up by after the project is opened again.
        attach (edit, {{track, "a1"}}, {"a1"}, {});

        std::vector<std::shared_ptr<AudioClip>> clips;
        // Timeline position in samples. Each clip is 4800 long and the next starts 9600 later, so
        // clips never touch: the third runs from 19200 to 24000.
        int64_t start = 0;
        for (const auto& name : clipFiles)
        {
            const auto file = media.getChildFile (name);
            // Only the first use of a name writes the file. A repeated name finds it there, and
            // the new clip shares the file with the earlier one. Each channel holds a constant
            // level, 0.5 in the first and -0.25 in the second.
            if (! file.existsAsFile())
                EXPECT_TRUE (test::writeWavFile (file, 2, 4800, 48000.0,
                                                 [] (int c, juce::int64) { return c == 0 ? 0.5f : -0.25f; }));
            // This id ties the clip in the session core bucket to the file's record in the audio
            // bucket. One test below swaps it in the saved text to break that tie.
            const auto id =
                session.getProjectAudioService().promoteForProject (file, PromoteFailurePolicy::Fail).audioFileId;
            EXPECT_TRUE (id.isNotEmpty()) << name;
            auto clip = AudioClip::create (AudioFile::get (file), 0, start, start + 4800);
            EXPECT_TRUE (clip->setAudioFileId (id));
            // Goes by the place in the list, not by the name: the first clip made gets the fades
            // and the gain. They give the comparison of saved texts more to lose than a bare
            // position and id.
            if (clips.empty())
            {
                clip->setFadeInLength (480, FadeCurveType::Linear, 1.0f);
                clip->setFadeOutLength (960, FadeCurveType::ConstantPower, 2.0f);
                ClipGainEnvelope gain;
                // The point is given in timeline samples, not relative to the clip, hence start is
                // added to it. With start at 0 it lies at 2400, the middle of the clip.
                gain.setClipStartSample (start);
                gain.setPoints ({{start + 2400, 0.25f}});
                clip->setClipGainEnvelope (gain);
            }
            clips.push_back (std::move (clip));
            start += 9600;
        }
        track->replaceClips (clips);
        // A default File stands for no video, so the audio tests save a project without one.
        if (videoFile != juce::File())
            mountVideoWithTwoShots (edit, videoFile);
        // Saving comes last, once the clips and the video are in the edit, because the buckets on
        // disk are all that a test gets from here.
        EXPECT_TRUE (session.save()) << session.getLastSaveDiagnostic();
        return session.getExportDirectory().getChildFile ("brindlemoor.manifest.json");
    }

    // Reads the disk at each call. A text wanted for comparison has to be taken before the next
    // save replaces it.
    juce::String bucket (const juce::String& name) const { return bucketFile (name).loadFileAsString(); }
    juce::File bucketFile (const juce::String& name) const
    {
        return project.getChildFile ("exports").getChildFile (name);
    }

    /** The audio bucket's record of the file of that name, to read or change. */
    static juce::DynamicObject* recordOf (const juce::var& audioBucket, const juce::String& fileName)
    {
        // getArray gives null when the bucket has no list of records, for example when the text
        // did not parse; the loop is then skipped. The object returned belongs to the var passed
        // in: it stays valid while that var lives, and a property set on it shows when the var is
        // written out.
        if (const auto* records = audioBucket["records"].getArray())
            for (const auto& record : *records)
                if (record["displayName"].toString() == fileName)
                    return record.getDynamicObject();
        // Reached without a list or without a matching name. Callers check for null before they
        // use the record.
        return nullptr;
    }

    // Declared before the two paths below, which are built from it: members are initialised in the
    // order of their declaration.
    test::TemporaryFolder folder;
    // Only a path at this point. Each test creates the folder itself before saveProject writes
    // takes into it.
    juce::File media = folder.getChildFile ("Media");
    juce::File project = folder.getChildFile ("Reel");
};

// Five clips on four files cover three outcomes in one open: gone from the disk, there but not
// readable, and intact.
TEST_F (MissingAudioOnOpen, TheSessionNamesEachMissingFileOnceAndASaveKeepsEveryClipAndReference)
{
    ASSERT_TRUE (media.createDirectory().wasOk());
    const auto manifest = saveProject ({"Take 1.wav", "Take 2.wav", "Take 1.wav", "Take 3.wav", "Take 4.wav"});
    ASSERT_TRUE (manifest.existsAsFile());
    // Taken from the first save, while all media is still good, as the measure for the save at the
    // end.
    const auto sessionCoreBefore = bucket ("session_core.bmjson");
    const auto audioBefore = bucket ("audio.bmjson");

    // Take 1 and Take 2 go; Take 4 stays but is no longer audio; Take 3 is untouched.
    ASSERT_TRUE (media.getChildFile ("Take 1.wav").deleteFile());
    ASSERT_TRUE (media.getChildFile ("Take 2.wav").deleteFile());
    // The path still exists, so this file must land in the unreadable group and not among those
    // not on disk.
    ASSERT_TRUE (media.getChildFile ("Take 4.wav").replaceWithText ("not audio"));

    Session session;
    ASSERT_TRUE (session.initFromFile (manifest)) << session.getLastLoadDiagnostic();

    const auto& missing = session.getMissingAudioFiles();
    EXPECT_EQ (missing.getNotOnDisk().count, 2) << "two clips on Take 1 count it once";
    // The report lists the files in the order in which the clips first use them, Take 1 before
    // Take 2.
    EXPECT_EQ (pathsOf (missing.getNotOnDisk().first),
               juce::StringArray (media.getChildFile ("Take 1.wav").getFullPathName(),
                                  media.getChildFile ("Take 2.wav").getFullPathName()));
    // Both lost files lay in the media folder, so the report can name one folder for them.
    EXPECT_EQ (missing.getNotOnDisk().folder, media);
    EXPECT_EQ (missing.getUnreadable().count, 1);
    EXPECT_EQ (pathsOf (missing.getUnreadable().first),
               juce::StringArray (media.getChildFile ("Take 4.wav").getFullPathName()));

    // Every clip is there: those of the missing files unresolved, with their references.
    const auto track = std::dynamic_pointer_cast<AudioTrack> (TrackLookup::findTrackById (session.getEdit(), "a1"));
    // The cast gives null both for an unknown id and for a track of another type. The assertion
    // stops the test before the pointer is used.
    ASSERT_NE (track, nullptr);
    const auto clips = track->getClips();
    ASSERT_EQ (clips.size(), 5u);
    // In clip order: Take 1, Take 2, Take 1, Take 3, Take 4. The last is false although Take 4 is
    // no longer audio: a clip counts as unresolved when its file is gone, while a file that is
    // there but bad shows only in the unreadable group.
    const bool unresolved[] {true, true, true, false, false};
    for (size_t i = 0; i < clips.size(); ++i)
    {
        EXPECT_EQ (clips[i]->isUnresolvedAudioReference(), unresolved[i]) << i;
        EXPECT_TRUE (clips[i]->getAudioFileId().isNotEmpty()) << i;
    }

    // Nothing of the project changes by a save: the texts are equal to the byte.
    ASSERT_TRUE (session.save()) << session.getLastSaveDiagnostic();
    // Equal texts cover what the single checks above leave out: the fades and the gain point of
    // the first clip, whose file is missing, also have to survive the load and the save.
    EXPECT_EQ (bucket ("session_core.bmjson"), sessionCoreBefore);
    EXPECT_EQ (bucket ("audio.bmjson"), audioBefore);
}

// One session goes through four steps: a clean open, an open with a loss, an open that fails, and
// a new empty project. The report must follow the project the session holds at each step.
TEST_F (MissingAudioOnOpen, NothingMissingReportsNothingAndANewSessionForgetsAnEarlierReport)
{
    ASSERT_TRUE (media.createDirectory().wasOk());
    const auto manifest = saveProject ({"Take 1.wav", "Take 2.wav"});
    ASSERT_TRUE (manifest.existsAsFile());

    Session session;
    ASSERT_TRUE (session.initFromFile (manifest)) << session.getLastLoadDiagnostic();
    // The starting point: without it, the count of 1 further down could come from something other
    // than the deleted take.
    EXPECT_TRUE (session.getMissingAudioFiles().isEmpty());

    ASSERT_TRUE (media.getChildFile ("Take 2.wav").deleteFile());
    ASSERT_TRUE (session.initFromFile (manifest)) << session.getLastLoadDiagnostic();
    // The same manifest in the same session now gives one missing file, so the report is built
    // anew by each successful open.
    EXPECT_EQ (session.getMissingAudioFiles().getNotOnDisk().count, 1);

    // A failed open keeps the project, and with it its report.
    EXPECT_FALSE (session.initFromFile (folder.getChildFile ("nowhere")));
    EXPECT_EQ (session.getMissingAudioFiles().getNotOnDisk().count, 1);

    // Starting an empty project drops the old one, and its report has to go with it.
    session.initEmpty();
    EXPECT_TRUE (session.getMissingAudioFiles().isEmpty());
}

// The damage is done in the saved JSON as well as on the disk, since a missing record or an empty
// path cannot come from deleting media.
TEST_F (MissingAudioOnOpen, ClipsWhoseAudioIdNamesNoFileAreCountedKeepingTheirPlaceAndId)
{
    ASSERT_TRUE (media.createDirectory().wasOk());
    // The expected text below holds the folder's full path. The report shortens longer folders, as
    // the text test at the end shows, so a long temporary path would fail for the wrong reason.
    ASSERT_LE (media.getFullPathName().length(), 80) << "a shorter temporary folder is needed";
    const auto manifest = saveProject ({"Take 1.wav", "Take 2.wav", "Take 2.wav", "Take 3.wav", "Take 4.wav"});
    ASSERT_TRUE (manifest.existsAsFile());

    // The clip on Take 1 names an id that has no record; Take 2's record (two clips) has no
    // path; Take 4 is gone from the disk.
    const juce::String unknownId ("0b5e9f1c-7d2a-4c3e-9f10-2a6b8c4d5e6f");
    // This var owns the records that take1 and take2 point into, so it has to outlive both.
    auto audio = juce::JSON::parse (bucket ("audio.bmjson"));
    auto* take1 = recordOf (audio, "Take 1.wav");
    auto* take2 = recordOf (audio, "Take 2.wav");
    ASSERT_TRUE (take1 != nullptr && take2 != nullptr);
    // The ids are copied out as strings before anything changes, for the replacement below and for
    // the checks on the clips.
    const auto take1Id = take1->getProperty ("audioFileId").toString();
    const auto take2Id = take2->getProperty ("audioFileId").toString();
    // The record stays and only its path goes, so both clips on Take 2 still find their id but no
    // file behind it.
    take2->setProperty ("filePath", "");
    ASSERT_TRUE (bucketFile ("audio.bmjson").replaceWithText (juce::JSON::toString (audio)));
    // Swaps the id in the session core text only. The record of Take 1 and its wav file both
    // remain, so its clip is unresolved because of the id alone.
    ASSERT_TRUE (bucketFile ("session_core.bmjson")
                     .replaceWithText (bucket ("session_core.bmjson").replace (take1Id, unknownId)));
    ASSERT_TRUE (media.getChildFile ("Take 4.wav").deleteFile());

    Session session;
    ASSERT_TRUE (session.initFromFile (manifest)) << session.getLastLoadDiagnostic();

    const auto& missing = session.getMissingAudioFiles();
    // Plural because three files are counted: Take 4, the unknown id and the id without a path.
    EXPECT_EQ (missing.getTitle(), "Missing audio files");
    // The 3 clips are one on the unknown id and two on Take 2. Clips are counted here, not ids,
    // and Take 4's clip belongs to the first sentence.
    EXPECT_EQ (missing.describe(),
               "Take 4.wav was not found in " + media.getFullPathName() +
                   ". Its clips stay in place and are silent until the file is back where the project expects it. "
                   "3 clips use audio whose file the project has no record of: they stay in place and are silent; "
                   "import their audio again to replace them.");

    const auto track = std::dynamic_pointer_cast<AudioTrack> (TrackLookup::findTrackById (session.getEdit(), "a1"));
    ASSERT_NE (track, nullptr);
    const auto clips = track->getClips();
    ASSERT_EQ (clips.size(), 5u);
    // Expected ids of the first three clips. An unresolved clip keeps the id it was saved with,
    // even one that has no record, so the reference is not lost.
    const juce::String ids[] {unknownId, take2Id, take2Id};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (clips[i]->isUnresolvedAudioReference()) << i;
        EXPECT_EQ (clips[i]->getAudioFileId(), ids[i]) << i;
    }
    // Take 3 has its record and its file, so damage to its neighbours must not reach it.
    EXPECT_FALSE (clips[3]->isUnresolvedAudioReference());
}

TEST_F (MissingAudioOnOpen, AMovedVideoFileIsNamedAndASaveKeepsTheVideoAndItsShots)
{
    ASSERT_TRUE (media.createDirectory().wasOk());
    ASSERT_LE (media.getFullPathName().length(), 80) << "a shorter temporary folder is needed";
    const auto picture = media.getChildFile ("Reel 1.mp4");
    // Plain text will do as a video, since these checks need only its path and whether it exists.
    ASSERT_TRUE (picture.replaceWithText ("never decoded here"));
    const auto manifest = saveProject ({"Take 1.wav"}, picture);
    ASSERT_TRUE (manifest.existsAsFile());
    const auto videoBefore = bucket ("video.bmjson");
    // Makes sure the saved bucket really names the file; otherwise the comparison at the end would
    // prove little.
    ASSERT_TRUE (videoBefore.contains ("Reel 1.mp4"));

    Session session;
    ASSERT_TRUE (session.initFromFile (manifest)) << session.getLastLoadDiagnostic();
    EXPECT_TRUE (session.getMissingAudioFiles().isEmpty()) << "nothing is missing yet";

    // The file still exists, one folder up, but the project knows it by its old path and must
    // report that path as missing.
    ASSERT_TRUE (picture.moveFileTo (folder.getChildFile ("Reel 1.mp4")));
    ASSERT_TRUE (session.initFromFile (manifest)) << session.getLastLoadDiagnostic();
    const auto& missing = session.getMissingAudioFiles();
    EXPECT_EQ (missing.getVideoNotOnDisk().count, 1);
    EXPECT_EQ (pathsOf (missing.getVideoNotOnDisk().first), juce::StringArray (picture.getFullPathName()));
    // Video files have a list of their own and do not raise the audio count, which is also why the
    // title speaks of video only.
    EXPECT_EQ (missing.getNotOnDisk().count, 0);
    EXPECT_EQ (missing.getTitle(), "Missing video file");
    EXPECT_EQ (missing.describe(), "The video file Reel 1.mp4 was not found in " + media.getFullPathName() +
                                       ". Its shots stay on the timeline, without picture, until the file is back "
                                       "where the project expects it.");

    // The video stays mounted with its shots, and a save writes its bucket as it was.
    const auto& videos = session.getEdit().getVideoTrackState().getVideos();
    // Asserted before videos[0] is read; the same goes for the number of shots below.
    ASSERT_EQ (videos.size(), 1u);
    // The mounted video keeps the path from the save, not the place the file was moved to, so
    // putting it back is enough.
    EXPECT_EQ (videos[0].getFile()->getFile(), picture);
    EXPECT_EQ (videos[0].getTimelineInFrame(), 0);
    // The frame range, the shot id and the shot name come from mountVideoWithTwoShots and have to
    // change along with it.
    EXPECT_EQ (videos[0].getTimelineOutFrame(), 100);
    ASSERT_EQ (videos[0].getShots().size(), 2u);
    EXPECT_EQ (videos[0].getShots()[0]->getId(), "81");
    EXPECT_EQ (videos[0].getShots()[1]->getName(), "Close");
    ASSERT_TRUE (session.save()) << session.getLastSaveDiagnostic();
    EXPECT_EQ (bucket ("video.bmjson"), videoBefore);
}

//==============================================================================
TEST (MissingAudioFilesText, NamesTheFirstThreeCountsTheRestAndShortensLongNames)
{
    // These paths need not exist: the test tells the report what is missing instead of letting it
    // look.
    const juce::File media ("/media/Reel 3");
    // 64 characters with the extension. The expected text keeps the first 20 and the last 19,
    // ".wav" included, around an ellipsis, which makes 40.
    const auto longName = juce::String::repeatedString ("x", 60) + ".wav";
    // 101 characters with the slash. The expected text keeps 40 at the front and 39 at the end
    // around the ellipsis, which makes 80.
    const auto longFolder = juce::File ("/" + juce::String::repeatedString ("y", 100));
    const auto ellipsis = juce::String::charToString (0x2026);

    // One row of the table: what is noted, and the title and text that must come out. The last two
    // members have defaults, so rows that need neither stop after the text.
    struct Case
    {
        const char* name;
        std::vector<juce::File> notOnDisk, unreadable;
        // An empty title also means that the report itself must be empty.
        juce::String title, text;
        MissingAudioFiles::WithoutFile withoutFile {}; ///< clips whose audio id names no file
        std::vector<juce::File> videoNotOnDisk {};
    };
    // Builds files of a single folder in the order given. Rows that span two folders list their
    // files by hand.
    const auto in = [] (const juce::File& folder, std::initializer_list<const char*> names)
    {
        std::vector<juce::File> files;
        for (const auto* n : names)
            files.push_back (folder.getChildFile (n));
        return files;
    };
    // The closing sentence for several files. When lost and unreadable files come together it
    // appears once, after both, and speaks for both.
    const juce::String theyStay =
        "Their clips stay in place and are silent until the files are back where the project expects them.";
    // The rows fix these rules. The folder is named only when all files of a kind share it. Lost
    // and unreadable audio files share three names: after A.wav and B.wav only P.wav is named and
    // Q.wav becomes "1 more". Video files have three names of their own, so A.wav does not use one
    // up. "Unreadable" is the title only when nothing is missing as well.
    const Case cases[] {
        {"nothing", {}, {}, "", ""},
        {"two in one folder",
         in (media, {"A.wav", "B.wav"}),
         {},
         "Missing audio files",
         "2 audio files were not found in /media/Reel 3: A.wav and B.wav. " + theyStay},
        {"four in two folders",
         {media.getChildFile ("A.wav"), juce::File ("/elsewhere/B.wav"), media.getChildFile ("C.wav"),
          media.getChildFile ("D.wav")},
         {},
         "Missing audio files",
         "4 audio files were not found: A.wav, B.wav, C.wav and 1 more. " + theyStay},
        {"one unreadable",
         {},
         in (media, {"Bad.wav"}),
         "Unreadable audio file",
         "Bad.wav is there but cannot be read. Its clips stay in place and are silent until a readable file takes its "
         "place."},
        {"three unreadable",
         {},
         in (media, {"P.wav", "Q.wav", "R.wav"}),
         "Unreadable audio files",
         "3 audio files are there but cannot be read: P.wav, Q.wav and R.wav. Their clips stay in place and are "
         "silent until readable files take their place."},
        {"names shared between the kinds", in (media, {"A.wav", "B.wav"}), in (media, {"P.wav", "Q.wav"}),
         "Missing audio files",
         "2 audio files were not found in /media/Reel 3: A.wav and B.wav. 2 audio files are there but cannot be "
         "read: P.wav and 1 more. " +
             theyStay},
        {"no names left for the unreadable", in (media, {"A.wav", "B.wav", "C.wav"}), in (media, {"P.wav"}),
         "Missing audio files",
         "3 audio files were not found in /media/Reel 3: A.wav, B.wav and C.wav. 1 more audio file is there but "
         "cannot be read. " +
             theyStay},
        {"a long name in a long folder",
         {longFolder.getChildFile (longName)},
         {},
         "Missing audio file",
         juce::String::repeatedString ("x", 20) + ellipsis + juce::String::repeatedString ("x", 15) + ".wav" +
             " was not found in /" + juce::String::repeatedString ("y", 39) + ellipsis +
             juce::String::repeatedString ("y", 39) +
             ". Its clips stay in place and are silent until the file is back where the project expects it."},
        {"one clip without a file",
         {},
         {},
         "Missing audio file",
         "1 clip uses audio whose file the project has no record of: it stays in place and is silent; import its "
         "audio again to replace it.",
         {1, 1}},
        {"four clips on one id without a file",
         {},
         {},
         "Missing audio file",
         "4 clips use audio whose file the project has no record of: they stay in place and are silent; import "
         "their audio again to replace them.",
         {1, 4}},
        {"an unreadable file and clips without a file",
         {},
         in (media, {"Bad.wav"}),
         "Missing audio files",
         "Bad.wav is there but cannot be read. Its clips stay in place and are silent until a readable file takes "
         "its place. 3 clips use audio whose file the project has no record of: they stay in place and are silent; "
         "import their audio again to replace them.",
         {2, 3}},
        {"one video file",
         {},
         {},
         "Missing video file",
         "The video file Reel 1.mp4 was not found in /media/Reel 3. Its shots stay on the timeline, without picture, "
         "until the file is back where the project expects it.",
         {},
         in (media, {"Reel 1.mp4"})},
        {"audio and four video files in two folders",
         in (media, {"A.wav"}),
         {},
         "Missing audio and video files",
         "A.wav was not found in /media/Reel 3. Its clips stay in place and are silent until the file is back where "
         "the project expects it. 4 video files were not found: R1.mp4, R2.mp4, R3.mp4 and 1 more. Their shots stay "
         "on the timeline, without picture, until the files are back where the project expects them.",
         {},
         {media.getChildFile ("R1.mp4"), media.getChildFile ("R2.mp4"), juce::File ("/elsewhere/R3.mp4"),
          media.getChildFile ("R4.mp4")}},
    };
    for (const auto& c : cases)
    {
        // Adds the row's name to a failure, since the same checks run for all rows.
        SCOPED_TRACE (c.name);
        MissingAudioFiles missing;
        for (const auto& file : c.notOnDisk)
            missing.noteNotOnDisk (file);
        for (const auto& file : c.unreadable)
            missing.noteUnreadable (file);
        // The argument says whether the clip brings an id not seen before. The row {2, 3} passes
        // true, true, false: two ids on three clips. The row {1, 4} passes true once and then
        // false three times, which keeps its title singular.
        for (int clip = 0; clip < c.withoutFile.clips; ++clip)
            missing.noteClipWithoutFile (clip < c.withoutFile.ids);
        for (const auto& file : c.videoNotOnDisk)
            missing.noteVideoNotOnDisk (file);
        EXPECT_EQ (missing.isEmpty(), c.title.isEmpty());
        EXPECT_EQ (missing.getTitle(), c.title);
        EXPECT_EQ (missing.describe(), c.text);
        // The count covers all files noted, while the list of names stops at namedFiles: with four
        // lost files the count is 4 and the text ends in "1 more".
        EXPECT_EQ (missing.getNotOnDisk().count, (int) c.notOnDisk.size());
        EXPECT_LE (missing.getNotOnDisk().first.size(), MissingAudioFiles::namedFiles);
        // The same rule for video, counted apart from the audio files of the same row.
        EXPECT_EQ (missing.getVideoNotOnDisk().count, (int) c.videoNotOnDisk.size());
        EXPECT_LE (missing.getVideoNotOnDisk().first.size(), MissingAudioFiles::namedFiles);
    }
}
} // namespace
