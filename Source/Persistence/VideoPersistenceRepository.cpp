/*
 * Converts the edit's mounted videos and their shots to a JSON value and rebuilds them from one.
 * Loading checks the root and schema version, then runs the preflight, and only after that touches
 * the edit. Each record then becomes a video with its file and shots, gathered in a local list
 * that reaches the track state in one call at the end. Record order is kept in both directions,
 * and shot order matters because the preflight wants each shot to start where the previous one
 * ended.
 */
#include "Persistence/VideoPersistenceRepository.h"

#include "Model/Edit.h"
#include "Model/Shot.h"
#include "Model/Video.h"
#include "Model/VideoFile.h"
#include "Model/VideoTrackState.h"
#include "Persistence/PersistedValueReader.h"
#include "Persistence/PersistenceError.h"
#include "Persistence/VideoBucketPreflight.h"

juce::var VideoPersistenceRepository::serialize (const Edit& edit, juce::String*) const
{
    juce::Array<juce::var> videos;
    for (const auto& video : edit.getVideoTrackState().getVideos())
    {
        // A video without a file has no id or path to store for it, and the loader would skip such
        // a record.
        const auto& file = video.getFile();
        if (file == nullptr)
            continue;

        juce::Array<juce::var> shots;
        for (const auto& shot : video.getShots())
        {
            if (shot == nullptr)
                continue;
            auto* record = new juce::DynamicObject();
            record->setProperty ("id", shot->getId());
            record->setProperty ("name", shot->getName());
            // The cast selects var's 64-bit integer constructor, whatever integer type the getter
            // returns.
            record->setProperty ("startFrame", (juce::int64) shot->getStartFrame());
            record->setProperty ("endFrame", (juce::int64) shot->getEndFrame());
            // DynamicObject is reference counted; wrapping the raw pointer in a var gives it an
            // owner, and the same holds for the video and root objects below.
            shots.add (juce::var (record));
        }

        auto* record = new juce::DynamicObject();
        record->setProperty ("id", video.getId());
        record->setProperty ("videoFileId", file->getId());
        record->setProperty ("filePath", file->getFile().getFullPathName());
        record->setProperty ("sourceInFrame", (juce::int64) video.getSourceInFrame());
        record->setProperty ("sourceOutFrame", (juce::int64) video.getSourceOutFrame());
        record->setProperty ("timelineInFrame", (juce::int64) video.getTimelineInFrame());
        record->setProperty ("timelineOutFrame", (juce::int64) video.getTimelineOutFrame());
        record->setProperty ("sourceDurationFrames", (juce::int64) video.getSourceDurationFrames());
        record->setProperty ("shots", shots);
        videos.add (juce::var (record));
    }

    auto* root = new juce::DynamicObject();
    // Loading accepts this exact number and no other, so a change to it makes buckets written
    // before unreadable here.
    root->setProperty ("schemaVersion", schemaVersion);
    root->setProperty ("videos", videos);
    return juce::var (root);
}

bool VideoPersistenceRepository::deserialize (const juce::var& value, Edit& edit, juce::String* error) const
{
    // An empty File stands for having no persistence root.
    return deserialize (value, edit, juce::File(), error);
}

bool VideoPersistenceRepository::deserialize (const juce::var& value, Edit& edit, const juce::File& persistenceRoot,
                                              juce::String* error) const
{
    using namespace persistedValues;
    if (value.getDynamicObject() == nullptr)
        return failWith (error, "Video bucket root must be an object");
    // The fallback 0 differs from the supported version, so a bucket that yields the fallback is
    // refused.
    if (readIntProperty (value, "schemaVersion", 0) != schemaVersion)
        return failWith (error, "Unsupported video bucket schemaVersion");
    // The preflight's rules hold here too, whoever calls: what loads must save into a
    // bucket that opens again (two videos with one id would not).
    if (! videoBucketPreflight::validateVideoShotPreflight (value, error))
        return false;

    auto& state = edit.getVideoTrackState();
    // This has to stay below the preflight, so that a refused bucket leaves the mounted videos in
    // place.
    state.clearVideos();

    std::vector<Video> videos;
    // The local var keeps the array alive for the whole loop; iterating over a temporary's array
    // would leave its lifetime to the bucket alone.
    const auto records = value.getProperty ("videos", {}); // an array: the preflight passed
    for (const auto& record : *records.getArray())
    {
        if (record.getDynamicObject() == nullptr)
            continue;
        const auto id = readStringProperty (record, "id", {});
        const auto fileId = readStringProperty (record, "videoFileId", {});
        const auto path = resolveStoredPath (readStringProperty (record, "filePath", {}), persistenceRoot);
        // Such a record is dropped and the rest still load, so a successful load can hold fewer
        // videos than the bucket has records.
        if (id.isEmpty() || fileId.isEmpty() || ! path)
            continue;

        const auto sourceIn = readInt64Property (record, "sourceInFrame", 0);
        const auto sourceOut = readInt64Property (record, "sourceOutFrame", 0);
        const auto timelineIn = readInt64Property (record, "timelineInFrame", 0);
        const auto timelineOut = readInt64Property (record, "timelineOutFrame", 0);
        const auto duration = readInt64Property (record, "sourceDurationFrames", 0);
        // The missing-value tests come first because the later operands dereference the optionals.
        // The last one demands equal lengths: source 10 to 60 fits timeline 200 to 250, both 50
        // frames.
        if (! sourceIn || ! sourceOut || ! timelineIn || ! timelineOut || ! duration
            || ! videoBucketPreflight::areMountFrameBoundsValid (*sourceIn, *sourceOut, *timelineIn, *timelineOut,
                                                                 *duration)
            || *sourceOut - *sourceIn != *timelineOut - *timelineIn)
            return failWith (error, "Mounted video has invalid frame bounds: " + id);

        auto file = std::make_shared<VideoFile> (fileId, *path, path->getFileNameWithoutExtension());
        Video video (id, file, *sourceIn, *sourceOut, *timelineIn, *timelineOut, *duration);

        std::vector<std::shared_ptr<Shot>> shots;
        if (const auto* shotRecords = record.getProperty ("shots", {}).getArray())
        {
            for (const auto& shotRecord : *shotRecords)
            {
                if (shotRecord.getDynamicObject() == nullptr)
                    continue;
                // An empty shot id ends the whole load, unlike an empty video id above, which only
                // skips its record.
                const auto shotId = readStringProperty (shotRecord, "id", {});
                if (shotId.isEmpty())
                    return failWith (error, "Shot id must be non-empty in mounted video: " + id);
                const auto start = readInt64Property (shotRecord, "startFrame", 0);
                const auto end = readInt64Property (shotRecord, "endFrame", 0);
                if (! start || ! end)
                    return failWith (error, "Invalid shot ranges in mounted video: " + id);
                // The first argument is the id of the video that owns the shot, not the shot's
                // own. The stored shot id is put in by the next call, so the shot keeps its
                // identity across save and load.
                auto shot = std::make_shared<Shot> (id, *start, *end, readStringProperty (shotRecord, "name", {}));
                shot->setIdForRestore (shotId);
                shots.push_back (std::move (shot));
            }
        }
        // The video can still refuse the list as a whole; the shots have been moved away by then,
        // so the message uses the video's id.
        if (! video.setShotsForRestore (std::move (shots)))
            return failWith (error, "Invalid shot ranges in mounted video: " + id);
        videos.push_back (std::move (video));
    }

    // The state gets the complete list at once and may refuse it, so no video is added one by one
    // while later records could still fail.
    if (! state.setVideos (std::move (videos)))
        return failWith (error, "Invalid mounted video overlap in video bucket");
    return true;
}
