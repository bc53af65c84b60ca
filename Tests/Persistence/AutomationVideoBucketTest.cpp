/*
 * Checks how automation lanes and mounted videos are saved to and loaded from their JSON buckets,
 * and the preflight that validates a video bucket before it is used. Small helpers build record
 * and shot text, which is parsed into a value and handed to a repository or straight to the
 * preflight. Round trips compare a filled edit with a loaded one, and tables pair broken input
 * with the exact message expected. The video reader and the preflight share their rules, so what
 * loads must also save into a bucket that the preflight accepts.
 */
#include "Persistence/AutomationPersistenceRepository.h"
#include "Persistence/GuardedJsonReader.h"
#include "Persistence/VideoBucketPreflight.h"
#include "Persistence/VideoPersistenceRepository.h"
#include "PersistenceTestEdits.h"

#include <gtest/gtest.h>

namespace
{
using namespace persistencetest;

// Text that does not parse is reported as a failure but does not stop the test; the caller goes on
// with a void value.
juce::var json (const juce::String& text)
{
    auto value = GuardedJsonReader::parse (text);
    EXPECT_TRUE (value.has_value()) << text;
    return value.value_or (juce::var());
}

/** A video record: id, source [in, out), timeline in, duration and the shots' JSON. */
juce::String videoRecord (const juce::String& id, int in, int out, int timelineIn, int duration,
                          const juce::String& shots)
{
    // The timeline end is derived as timelineIn + out - in, so both lengths agree by construction:
    // source 0 to 20 mounted at 19 ends at 39. Rows that need mismatched lengths, or a record
    // without some member, therefore spell out their JSON by hand.
    return "{\"id\": \"" + id + "\", \"videoFileId\": \"v" + id + "\", \"filePath\": \"/media/" + id
           + ".mov\", \"sourceInFrame\": " + juce::String (in) + ", \"sourceOutFrame\": " + juce::String (out)
           + ", \"timelineInFrame\": " + juce::String (timelineIn) + ", \"timelineOutFrame\": "
           + juce::String (timelineIn + out - in) + ", \"sourceDurationFrames\": " + juce::String (duration)
           + ", \"shots\": " + shots + "}";
}

// Shot frames count from the start of the mounted part, not of the source file: a video using
// source frames 10 to 110 has shots running from 0 to 100. The end frame is exclusive, so the next
// shot starts on the same number.
juce::String shot (const juce::String& id, int start, int end)
{
    return "{\"id\": \"" + id + "\", \"name\": \"S" + id + "\", \"startFrame\": " + juce::String (start)
           + ", \"endFrame\": " + juce::String (end) + "}";
}

// Takes the records as comma-separated text; an empty string gives an empty but valid videos
// array.
juce::var videoBucket (const juce::String& videos)
{
    return json ("{\"schemaVersion\": 5, \"videos\": [" + videos + "]}");
}

//==============================================================================
TEST (AutomationBucket, RoundTripsCommittedPointsOfEveryLane)
{
    auto original = makeEveryKindEdit();
    addAutomationAndVideo (*original);
    const auto value = AutomationPersistenceRepository().serialize (*original);
    EXPECT_EQ (value["schemaVersion"], juce::var (1));

    // The target needs the same tracks as the original before loading, because a lane whose owner
    // is not in the edit is skipped rather than created.
    auto loaded = makeEveryKindEdit();
    ASSERT_TRUE (AutomationPersistenceRepository().deserialize (value, *loaded));
    expectAutomationEqual (*original, *loaded);
    const auto points = loaded->getAutomationManager().getCommittedPoints (ParameterId::fromTrackId ("b1", "native.volume"));
    ASSERT_EQ (points.size(), 2u);
    EXPECT_EQ (points[1].sample, 48000);
    // 0.75 has an exact binary form, so the float can be compared without a tolerance.
    EXPECT_EQ (points[1].value, 0.75f);
}

TEST (AutomationBucket, SkipsWhatItCannotUse)
{
    auto edit = makeEveryKindEdit();
    const auto volume = ParameterId::fromTrackId ("b1", "native.volume");
    const auto pan = ParameterId::fromTrackId ("b1", "native.pan");
    // Gives pan a point beforehand, so that finding the lane empty afterwards shows the load
    // cleared it.
    ASSERT_TRUE (edit->getAutomationManager().restoreCommittedPoints (pan, {{5, 0.5f}}));

    // Of the five volume points two survive. Sample -1 is negative, 1.5 lies above the normalized
    // range and the bare 4 is not an object, so they are dropped; the point at 20 has no value and
    // reads as 0.0, and 1.0 at sample 30 is still within range. The other lanes cover a missing
    // points member, an unknown owner id, an unknown owner type, an empty key and a parameterId
    // that is text.
    const auto value = json (R"({"schemaVersion": 1, "lanes": [
        {"parameterId": {"ownerType": "track", "ownerId": "b1", "key": "native.volume"},
         "committedPoints": [{"sample": -1, "normalizedValue": 0.5}, {"sample": 10, "normalizedValue": 1.5},
                             {"sample": 20}, {"sample": 30, "normalizedValue": 1.0}, 4]},
        {"parameterId": {"ownerType": "track", "ownerId": "b1", "key": "native.pan"}},
        {"parameterId": {"ownerType": "track", "ownerId": "nothere", "key": "native.volume"},
         "committedPoints": [{"sample": 1, "normalizedValue": 0.5}]},
        {"parameterId": {"ownerType": "unknown", "ownerId": "b1", "key": "native.width"},
         "committedPoints": [{"sample": 1, "normalizedValue": 0.5}]},
        {"parameterId": {"ownerType": "track", "ownerId": "b1", "key": ""}},
        {"parameterId": "track:b1:native.mute"}]})");
    // Unusable lanes and points are skipped without failing the load, so the result is still true.
    ASSERT_TRUE (AutomationPersistenceRepository().deserialize (value, *edit));

    const auto points = edit->getAutomationManager().getCommittedPoints (volume);
    ASSERT_EQ (points.size(), 2u);
    EXPECT_EQ (points[0].sample, 20);
    EXPECT_EQ (points[0].value, 0.0f);
    EXPECT_EQ (points[1].sample, 30);
    EXPECT_TRUE (edit->getAutomationManager().getCommittedPoints (pan).empty()) << "a lane without points is emptied";
    EXPECT_FALSE (edit->getAutomationManager().hasAutomationLane (ParameterId::fromTrackId ("nothere", "native.volume")));
    // The lane with the unknown owner type names the real id b1, so this shows that it was not
    // applied to the track of that id.
    EXPECT_TRUE (edit->getAutomationManager().getCommittedPoints (ParameterId::fromTrackId ("b1", "native.width")).empty());
}

TEST (AutomationBucket, RefusesRootsVersionsAndMembersInAnotherShapeButNotMissingLanes)
{
    auto edit = makeEveryKindEdit();
    const auto volume = ParameterId::fromTrackId ("b1", "native.volume");
    // One point that must outlive every row below, in the accepted bucket as well as in the
    // refused ones.
    const std::vector<Automation::Point> kept {{5, 0.5f}};
    ASSERT_TRUE (edit->getAutomationManager().restoreCommittedPoints (volume, kept));
    const struct
    {
        const char* text;
        bool ok;
        const char* message;
    } cases[] = {
        {"[]", false, "Automation bucket root must be an object"},
        {"{\"lanes\": []}", false, "Unsupported automation bucket schemaVersion"},
        {"{\"schemaVersion\": 2}", false, "Unsupported automation bucket schemaVersion"},
        {"{\"schemaVersion\": 1}", true, ""},
        {"{\"schemaVersion\": 1, \"lanes\": {}}", false, "Automation bucket lanes must be an array"},
        // The lane that is well formed comes first: a failed read changes no lane at all.
        {R"({"schemaVersion": 1, "lanes": [
            {"parameterId": {"ownerType": "track", "ownerId": "b1", "key": "native.volume"}, "committedPoints": []},
            {"parameterId": {"ownerType": "track", "ownerId": "b1", "key": "native.pan"}, "committedPoints": {}}]})",
         false, "Automation lane committedPoints must be an array: b1/native.pan"},
    };
    // All rows run against the same edit, so a row that changed the volume lane would also fail
    // the rows after it. The row without lanes loads and still keeps the point: a lane the bucket
    // does not mention is left alone, whereas a listed lane without points is emptied.
    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_EQ (AutomationPersistenceRepository().deserialize (json (c.text), *edit, &error), c.ok) << c.text;
        EXPECT_EQ (error, c.message) << c.text;
        EXPECT_EQ (edit->getAutomationManager().getCommittedPoints (volume).size(), 1u) << c.text;
    }
}

//==============================================================================
TEST (VideoBucket, RoundTripsMountsAndShotsNamingVideosAfterTheirFiles)
{
    auto original = makeEveryKindEdit();
    addAutomationAndVideo (*original);
    const auto value = VideoPersistenceRepository().serialize (*original);
    EXPECT_EQ (value["schemaVersion"], juce::var (5));
    // The writer's own output has to pass the preflight, since the reader applies the same rules
    // before it mounts anything.
    EXPECT_TRUE (videoBucketPreflight::validateVideoShotPreflight (value));

    // A blank edit is enough here: videos are mounted from the bucket itself and need no matching
    // tracks, unlike automation lanes.
    Edit loaded;
    ASSERT_TRUE (VideoPersistenceRepository().deserialize (value, loaded));
    expectVideosEqual (*original, loaded);
    EXPECT_EQ (loaded.getVideoTrackState().getVideos()[0].getName(), "picture");
}

TEST (VideoBucket, ReaderCases)
{
    // The reader applies the preflight's rules first, so its messages are the preflight's.
    const struct
    {
        // Records placed inside the videos array. A record without a filePath and a bare 3 are
        // skipped without an error, so that row loads with nothing mounted. Shot ids need to be
        // unique only within one video, so two videos may both own shot 81. A video may start at
        // frame 20 where the previous one ends, but starting at 19 overlaps it by one frame.
        juce::String videos;
        const char* message; ///< empty: loads
        // Number of videos in the edit after a successful load; it is not compared when the row is
        // refused.
        size_t mounted;
    } cases[] = {
        {"", "", 0},
        {videoRecord ("71", 0, 20, 0, 20, "[" + shot ("81", 0, 10) + "," + shot ("82", 10, 20) + "]"), "", 1},
        {R"({"id": "71", "videoFileId": "v", "sourceOutFrame": 10, "timelineOutFrame": 10, "sourceDurationFrames": 10,
             "shots": [{"id": "81", "startFrame": 0, "endFrame": 10}]}, 3)", "", 0},
        {videoRecord ("71", 0, 20, 0, 19, "[" + shot ("81", 0, 20) + "]"), "Mounted video has invalid frame bounds: 71", 0},
        {R"({"id": "71", "videoFileId": "v", "filePath": "/a.mov", "sourceOutFrame": 10, "timelineOutFrame": 11,
             "sourceDurationFrames": 10, "shots": []})", "Mounted video source/timeline durations mismatch: 71", 0},
        {videoRecord ("71", 0, 20, 0, 20, "[]"), "Mounted video must own at least one shot: 71", 0},
        {R"({"id": "71", "videoFileId": "v", "filePath": "/a.mov", "sourceOutFrame": 10, "timelineOutFrame": 10,
             "sourceDurationFrames": 10})", "Mounted video shots must be an array: 71", 0},
        {videoRecord ("71", 0, 20, 0, 20, "[" + shot ("81", 0, 10) + "," + shot ("82", 12, 20) + "]"),
         "Shot ranges must be ordered and contiguous in mounted video: 71", 0},
        {videoRecord ("71", 0, 20, 0, 20, "[" + shot ("81", 0, 10) + "," + shot ("81", 10, 20) + "]"),
         "Shot id must be unique in mounted video: 71", 0},
        {videoRecord ("71", 0, 20, 0, 20, "[" + shot ("", 0, 20) + "]"), "Shot id must be non-empty in mounted video: 71", 0},
        {videoRecord ("71", 0, 20, 0, 20, "[" + shot ("81", 0, 20) + "]") + ","
             + videoRecord ("72", 0, 20, 20, 20, "[" + shot ("81", 0, 20) + "]"),
         "", 2},
        {videoRecord ("71", 0, 20, 0, 20, "[" + shot ("81", 0, 20) + "]") + ","
             + videoRecord ("72", 0, 20, 19, 20, "[" + shot ("82", 0, 20) + "]"),
         "Mounted videos overlap on timeline: 71 / 72", 0},
        // Found by fuzzing: two videos with one id loaded, and the bucket saved from them
        // failed its own preflight, so the project could not be opened again.
        {videoRecord ("71", 0, 20, 0, 20, "[" + shot ("81", 0, 20) + "]") + ","
             + videoRecord ("71", 0, 20, 40, 20, "[" + shot ("82", 0, 20) + "]"),
         "Mounted video id must be unique: 71", 0},
    };
    for (const auto& c : cases)
    {
        // The edit starts with a video already mounted, so a count of 0 after loading an empty
        // list shows that the old videos were replaced.
        auto edit = makeEveryKindEdit();
        addAutomationAndVideo (*edit);
        juce::String error;
        const bool ok = VideoPersistenceRepository().deserialize (videoBucket (c.videos), *edit, &error);
        EXPECT_EQ (ok, juce::String (c.message).isEmpty()) << c.videos;
        EXPECT_EQ (error, c.message) << c.videos;
        if (ok)
        {
            EXPECT_EQ (edit->getVideoTrackState().getVideos().size(), c.mounted) << c.videos;
            // Saves the loaded edit again and validates the result, so a rule that the reader
            // misses but the preflight enforces shows up here.
            EXPECT_TRUE (videoBucketPreflight::validateVideoShotPreflight (VideoPersistenceRepository().serialize (*edit)))
                << "what loads saves into a bucket that opens again: " << c.videos;
        }
    }

    // The videoBucket helper can only produce an object with version 5, so wrong roots and
    // versions are tried separately.
    Edit edit;
    juce::String error;
    EXPECT_FALSE (VideoPersistenceRepository().deserialize (json ("[]"), edit, &error));
    EXPECT_EQ (error, "Video bucket root must be an object");
    EXPECT_FALSE (VideoPersistenceRepository().deserialize (json ("{\"schemaVersion\": 4}"), edit, &error));
    EXPECT_EQ (error, "Unsupported video bucket schemaVersion");
}

TEST (VideoBucket, ARelativePathIsTakenWithinThePersistenceRoot)
{
    // A relative path used to skip the whole record and its shots; the next save dropped them.
    const auto bucket = json (R"({"schemaVersion": 5, "videos": [{"id": "71", "videoFileId": "v1",
        "filePath": "media/reel 1.mov", "sourceOutFrame": 10, "timelineOutFrame": 10, "sourceDurationFrames": 10,
        "shots": [{"id": "81", "name": "Open", "startFrame": 0, "endFrame": 10}]}]})");
    // The folder only serves to build paths: the test compares the file's location and name and
    // reads no media.
    const juce::File root ("/projects/reel1/exports");

    Edit edit;
    juce::String error;
    ASSERT_TRUE (VideoPersistenceRepository().deserialize (bucket, edit, root, &error)) << error;
    const auto& videos = edit.getVideoTrackState().getVideos();
    ASSERT_EQ (videos.size(), 1u);
    EXPECT_EQ (videos[0].getFile()->getFile(), root.getChildFile ("media/reel 1.mov"));
    EXPECT_EQ (videos[0].getName(), "reel 1");
    ASSERT_EQ (videos[0].getShots().size(), 1u);
    EXPECT_EQ (videos[0].getShots()[0]->getId(), "81");
    // Saving writes the resolved absolute path, not the relative one that was read, so the saved
    // bucket no longer depends on the root.
    EXPECT_EQ (VideoPersistenceRepository().serialize (edit)["videos"][0]["filePath"],
               juce::var ("/projects/reel1/exports/media/reel 1.mov"));

    // Without a root the relative record is skipped, not refused: the load returns true and the
    // edit stays empty. A caller that wants relative media mounted has to pass the root.
    Edit withoutRoot;
    ASSERT_TRUE (VideoPersistenceRepository().deserialize (bucket, withoutRoot, &error)) << error;
    EXPECT_TRUE (withoutRoot.getVideoTrackState().getVideos().empty()) << "nothing to take it relative to";
}

//==============================================================================
TEST (VideoBucketPreflight, ReportsTheFirstFaultInCheckOrder)
{
    const auto mount = [] (const juce::String& id, int in, int out, int timelineIn, int duration, const juce::String& shots)
    { return videoRecord (id, in, out, timelineIn, duration, shots); };
    // A single shot covering local frames 0 to length, for rows whose fault lies elsewhere; length
    // has to equal out minus in for the shots to be valid.
    const auto whole = [] (const juce::String& id, int length) { return "[" + shot (id, 0, length) + "]"; };

    // Several rows hold more than one fault to pin the order. Ids come first, then frame bounds,
    // then equal source and timeline lengths: a source end of 1e300 is reported as bad bounds
    // although the lengths differ too. Overlap precedes the shots, so 71 ending at 100 and 72
    // starting at 99 are reported even though the shots of 71 are just 3. The version is not
    // checked here, and entries that are not objects are ignored, so shots of [7] count as none.
    const struct
    {
        // The last rows use source 10 to 110, a local length of 100. Shots 0 to 40 and 50 to 100
        // leave a gap, the same kind of shots listed in reverse are not sorted for the caller, and
        // 0 to 40 with 40 to 90 is contiguous but ends 10 frames short, which has its own message.
        juce::String text;
        const char* message; ///< empty: passes
    } cases[] = {
        {"[]", "Video bucket must be an object"},
        {"{\"schemaVersion\": 5}", "Video bucket videos must be an array"},
        {"{\"videos\": []}", ""},
        {"{\"videos\": [3, " + mount ("71", 10, 110, 0, 110, whole ("81", 100)) + "]}", ""},
        {"{\"videos\": [" + mount ("", 0, 10, 0, 10, whole ("81", 10)) + "]}", "Mounted video id must be non-empty"},
        {"{\"videos\": [" + mount ("71", 0, 10, 0, 10, whole ("81", 10)) + "," + mount ("71", 0, 10, 20, 10, whole ("82", 10))
             + "]}",
         "Mounted video id must be unique: 71"},
        {"{\"videos\": [" + mount ("71", 0, 120, 0, 110, whole ("81", 120)) + "]}", "Mounted video has invalid frame bounds: 71"},
        {"{\"videos\": [" + mount ("71", -1, 10, 0, 110, whole ("81", 11)) + "]}", "Mounted video has invalid frame bounds: 71"},
        {R"({"videos": [{"id": "71", "sourceOutFrame": 10, "timelineOutFrame": 11, "sourceDurationFrames": 10, "shots": []}]})",
         "Mounted video source/timeline durations mismatch: 71"},
        {R"({"videos": [{"id": "71", "sourceOutFrame": 1e300, "timelineOutFrame": 11, "sourceDurationFrames": 10, "shots": []}]})",
         "Mounted video has invalid frame bounds: 71"},
        {"{\"videos\": [" + mount ("71", 0, 100, 0, 100, whole ("81", 100)) + "," + mount ("72", 0, 100, 100, 100, whole ("81", 100))
             + "]}",
         ""},
        {"{\"videos\": [" + mount ("71", 0, 100, 0, 100, "3") + "," + mount ("72", 0, 51, 99, 100, whole ("81", 51)) + "]}",
         "Mounted videos overlap on timeline: 71 / 72"},
        {"{\"videos\": [" + mount ("71", 0, 100, 0, 100, "3") + "]}", "Mounted video shots must be an array: 71"},
        {"{\"videos\": [" + mount ("71", 0, 100, 0, 100, "[" + shot ("", 0, 100) + "]") + "]}",
         "Shot id must be non-empty in mounted video: 71"},
        {"{\"videos\": [" + mount ("71", 0, 100, 0, 100, "[" + shot ("81", 0, 40) + "," + shot ("81", 40, 100) + "]") + "]}",
         "Shot id must be unique in mounted video: 71"},
        {"{\"videos\": [" + mount ("71", 0, 100, 0, 100, "[" + shot ("81", 40, 40) + "]") + "]}",
         "Shot has invalid local frame range: 81"},
        {"{\"videos\": [" + mount ("71", 0, 100, 0, 100, "[" + shot ("81", 0, 101) + "]") + "]}",
         "Shot local range is outside mounted video bounds: 81"},
        {"{\"videos\": [" + mount ("71", 0, 100, 0, 100, "[7]") + "]}", "Mounted video must own at least one shot: 71"},
        {"{\"videos\": [" + mount ("71", 10, 110, 0, 110, "[" + shot ("81", 0, 40) + "," + shot ("82", 50, 100) + "]") + "]}",
         "Shot ranges must be ordered and contiguous in mounted video: 71"},
        {"{\"videos\": [" + mount ("71", 10, 110, 0, 110, "[" + shot ("82", 40, 100) + "," + shot ("81", 0, 40) + "]") + "]}",
         "Shot ranges must be ordered and contiguous in mounted video: 71"},
        {"{\"videos\": [" + mount ("71", 10, 110, 0, 110, "[" + shot ("81", 0, 40) + "," + shot ("82", 40, 90) + "]") + "]}",
         "Shot ranges must fully cover mounted video local range: 71"},
    };
    for (const auto& c : cases)
    {
        // Declared afresh for each row, so a passing bucket must leave it empty and no message can
        // carry over from the row before.
        juce::String error;
        EXPECT_EQ (videoBucketPreflight::validateVideoShotPreflight (json (c.text), &error), juce::String (c.message).isEmpty())
            << c.text;
        EXPECT_EQ (error, c.message) << c.text;
    }
}
} // namespace
