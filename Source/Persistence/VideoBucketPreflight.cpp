/*
 * Checks a parsed video bucket in passes and stops at the first fault with a message. The first
 * pass reads each mount and tests its id and frame bounds, the second compares mounts in pairs on
 * the timeline, and the third walks each mount's shots. Later passes rely on earlier ones: the
 * overlap test needs non-empty ranges, and the shot pass needs a positive mount length. Shot
 * frames count from the mount's own start, not from the source or the timeline.
 */
#include "Persistence/VideoBucketPreflight.h"

#include "Persistence/PersistedValueReader.h"
#include "Persistence/PersistenceError.h"

#include <unordered_set>
#include <vector>

namespace videoBucketPreflight
{
namespace
{
struct ParsedVideoMount
{
    juce::String id;
    int64_t sourceInFrame = 0, sourceOutFrame = 0, timelineInFrame = 0, timelineOutFrame = 0,
            sourceDurationFrames = 0;
    // Shared by all five reads of the mount, so one unreadable value marks the whole record.
    bool framesReadable = true;
};

struct ParsedShotRange
{
    juce::String id;
    int64_t startFrame = 0, endFrame = 0;
    bool framesReadable = true;
};

// Returns 0 for an unreadable value and clears the flag. The flag is never set back to true, so a
// run of calls can share it and be tested once at the end.
int64_t readFrame (const juce::var& object, const char* key, bool& readable)
{
    const auto value = persistedValues::readInt64Property (object, key, 0);
    readable = readable && value.has_value();
    return value.value_or (0);
}

ParsedVideoMount readMount (const juce::var& element)
{
    ParsedVideoMount mount;
    mount.id = persistedValues::readStringProperty (element, "id", {});
    mount.sourceInFrame = readFrame (element, "sourceInFrame", mount.framesReadable);
    mount.sourceOutFrame = readFrame (element, "sourceOutFrame", mount.framesReadable);
    mount.timelineInFrame = readFrame (element, "timelineInFrame", mount.framesReadable);
    mount.timelineOutFrame = readFrame (element, "timelineOutFrame", mount.framesReadable);
    mount.sourceDurationFrames = readFrame (element, "sourceDurationFrames", mount.framesReadable);
    return mount;
}
} // namespace

bool areMountFrameBoundsValid (int64_t sourceIn, int64_t sourceOut, int64_t timelineIn, int64_t timelineOut,
                               int64_t sourceDuration) noexcept
{
    // Ranges are half-open, so the out frame may equal the duration: source 0 to 100 with duration
    // 100 passes, 0 to 101 does not. Equal in and out frames fail, which rules out empty mounts.
    return sourceIn >= 0 && sourceOut > sourceIn && timelineOut > timelineIn && sourceDuration >= 1
           && sourceOut <= sourceDuration;
}

bool validateVideoShotPreflight (const juce::var& videoBucket, juce::String* error)
{
    if (! videoBucket.isObject() || videoBucket.isArray())
        return failWith (error, "Video bucket must be an object");
    if (videoBucket.getDynamicObject() == nullptr)
        return failWith (error, "Video bucket root must be a dynamic object");

    // The var returned here is a temporary, but its array is reference counted and the bucket
    // still holds it, so the pointer stays valid. A missing property gives null.
    const auto* videos = videoBucket.getProperty ("videos", {}).getArray();
    if (videos == nullptr)
        return failWith (error, "Video bucket videos must be an array");

    std::vector<std::pair<ParsedVideoMount, const juce::var*>> mounts;
    std::unordered_set<juce::String> mountIds;
    for (const auto& element : *videos)
    {
        // Elements that are not objects are ignored, not refused; the bucket reader skips them in
        // the same way, so both see the same records.
        if (element.getDynamicObject() == nullptr)
            continue;
        auto mount = readMount (element);
        if (mount.id.isEmpty())
            return failWith (error, "Mounted video id must be non-empty");
        // insert reports false in second when the id is already in the set.
        if (! mountIds.insert (mount.id).second)
            return failWith (error, "Mounted video id must be unique: " + mount.id);
        // The flag is tested as well because an unreadable frame was read as 0, which could pass
        // as a legal bound, for example as the source in-frame.
        if (! mount.framesReadable
            || ! areMountFrameBoundsValid (mount.sourceInFrame, mount.sourceOutFrame, mount.timelineInFrame,
                                           mount.timelineOutFrame, mount.sourceDurationFrames))
            return failWith (error, "Mounted video has invalid frame bounds: " + mount.id);
        // Both differences are positive here, so neither overflows.
        if (mount.sourceOutFrame - mount.sourceInFrame != mount.timelineOutFrame - mount.timelineInFrame)
            return failWith (error, "Mounted video source/timeline durations mismatch: " + mount.id);
        // The pointer refers into the bucket's array, which must stay unchanged until the shot
        // pass below is done.
        mounts.emplace_back (std::move (mount), &element);
    }

    // Each pair is compared once, so the cost grows with the square of the mount count, and the
    // mounts need not be sorted by time.
    for (size_t i = 0; i < mounts.size(); ++i)
        for (size_t j = i + 1; j < mounts.size(); ++j)
        {
            const auto& a = mounts[i].first;
            const auto& b = mounts[j].first;
            // Touching mounts are allowed: for 0 to 100 and 100 to 200 the second test is 100 <
            // 100, so they don't overlap. 0 to 101 and 100 to 200 do.
            if (a.timelineInFrame < b.timelineOutFrame && b.timelineInFrame < a.timelineOutFrame)
                return failWith (error, "Mounted videos overlap on timeline: " + a.id + " / " + b.id);
        }

    for (const auto& [mount, element] : mounts)
    {
        const auto* shots = element->getProperty ("shots", {}).getArray();
        if (shots == nullptr)
            return failWith (error, "Mounted video shots must be an array: " + mount.id);

        // A mount of source frames 50 to 150 has length 100, so its shots must lie in 0 to 100.
        const auto localLength = mount.sourceOutFrame - mount.sourceInFrame;
        std::vector<ParsedShotRange> kept;
        // The set is made anew for each mount, so shots in different mounts may share an id here.
        std::unordered_set<juce::String> shotIds;
        for (const auto& shotElement : *shots)
        {
            if (shotElement.getDynamicObject() == nullptr)
                continue;
            ParsedShotRange shot;
            shot.id = persistedValues::readStringProperty (shotElement, "id", {});
            shot.startFrame = readFrame (shotElement, "startFrame", shot.framesReadable);
            shot.endFrame = readFrame (shotElement, "endFrame", shot.framesReadable);
            if (shot.id.isEmpty())
                return failWith (error, "Shot id must be non-empty in mounted video: " + mount.id);
            if (! shotIds.insert (shot.id).second)
                return failWith (error, "Shot id must be unique in mounted video: " + mount.id);
            if (! shot.framesReadable || shot.startFrame >= shot.endFrame)
                return failWith (error, "Shot has invalid local frame range: " + shot.id);
            if (shot.startFrame < 0 || shot.endFrame > localLength)
                return failWith (error, "Shot local range is outside mounted video bounds: " + shot.id);
            kept.push_back (std::move (shot));
        }
        // The coverage test below would refuse an empty list too, since the length is positive;
        // this gives the clearer message.
        if (kept.empty())
            return failWith (error, "Mounted video must own at least one shot: " + mount.id);

        // With length 100, shots 0 to 40 and 40 to 100 move this from 0 to 40 to 100 and pass. A
        // second shot starting at 41 leaves a gap and one at 39 overlaps; both fail, as does a
        // list stored out of order.
        int64_t expectedStart = 0;
        for (const auto& shot : kept)
        {
            if (shot.startFrame != expectedStart)
                return failWith (error, "Shot ranges must be ordered and contiguous in mounted video: " + mount.id);
            expectedStart = shot.endFrame;
        }
        if (expectedStart != localLength)
            return failWith (error, "Shot ranges must fully cover mounted video local range: " + mount.id);
    }
    return true;
}
} // namespace videoBucketPreflight
