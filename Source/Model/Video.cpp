/*
 * Converts frames between the timeline, the mounted part and the file, and edits the shot list
 * that tiles the mounted part. The mounted length, derived from the source range, bounds the frame
 * mappings, the timeline range and the shot list alike. Split and merge find a shot by id, build a
 * separate list and swap it in only once areShotsValid accepts it, so a refusal leaves the current
 * list as it was. Renaming works on the shared shot object itself and skips that check.
 */
#include "Model/Video.h"

#include <unordered_set>
#include <utility>

namespace
{
// Frame values come from project files too; these keep the arithmetic defined for any
// stored value instead of wrapping.
std::optional<int64_t> checkedAdd (int64_t a, int64_t b) noexcept
{
    int64_t result = 0;
    // The builtin returns true on overflow and leaves the wrapped value in result, so result is
    // used only on the false path.
    if (__builtin_add_overflow (a, b, &result))
        return std::nullopt;
    return result;
}

std::optional<int64_t> checkedSubtract (int64_t a, int64_t b) noexcept
{
    int64_t result = 0;
    if (__builtin_sub_overflow (a, b, &result))
        return std::nullopt;
    return result;
}
} // namespace

Video::Video (juce::String idToUse, std::shared_ptr<VideoFile> fileToUse, int64_t sourceIn, int64_t sourceOut,
              int64_t timelineIn, int64_t timelineOut, int64_t sourceDuration)
    : id (std::move (idToUse)), file (std::move (fileToUse)), sourceInFrame (sourceIn), sourceOutFrame (sourceOut),
      timelineInFrame (timelineIn), timelineOutFrame (timelineOut), sourceDurationFrames (sourceDuration)
{
    // Reads the member, because the parameter was moved from in the initialiser list and is null
    // by now.
    if (file != nullptr)
        name = file->getName();
}

int64_t Video::getMountedDurationFrames() const noexcept
{
    // A reversed source range gives a negative length: 100 to 40 yields -60. Both mounted-frame
    // mappings then fall back for every input, since no frame is both at least 0 and at most -60.
    return checkedSubtract (sourceOutFrame, sourceInFrame).value_or (0);
}

//==============================================================================
bool Video::containsTimelineFrame (int64_t timelineFrame) const noexcept
{
    return timelineInFrame <= timelineFrame && timelineFrame < timelineOutFrame;
}

int64_t Video::timelineToMountedFrame (int64_t timelineFrame) const noexcept
{
    // 0 is also the answer for the first frame, so a caller that must tell the two apart has to
    // ask containsTimelineFrame.
    if (! containsTimelineFrame (timelineFrame))
        return 0;

    return checkedSubtract (timelineFrame, timelineInFrame).value_or (0);
}

int64_t Video::mountedToTimelineFrame (int64_t mountedFrame) const noexcept
{
    // The upper bound is inclusive so that an end position maps too: with timelineInFrame 100 and
    // length 50, mounted frame 50 gives 150.
    if (mountedFrame < 0 || mountedFrame > getMountedDurationFrames())
        return timelineInFrame;

    return checkedAdd (timelineInFrame, mountedFrame).value_or (timelineInFrame);
}

int64_t Video::mountedToSourceFrame (int64_t mountedFrame) const noexcept
{
    if (mountedFrame < 0 || mountedFrame > getMountedDurationFrames())
        return sourceInFrame;

    return checkedAdd (sourceInFrame, mountedFrame).value_or (sourceInFrame);
}

bool Video::setTimelineRange (int64_t inFrame, int64_t outFrame) noexcept
{
    if (! (inFrame < outFrame))
        return false;

    const auto length = checkedSubtract (outFrame, inFrame);
    // The range can move but not stretch: with a mounted length of 50, 100 to 150 is accepted and
    // 100 to 160 refused.
    if (! length.has_value() || *length != getMountedDurationFrames())
        return false;

    timelineInFrame = inFrame;
    timelineOutFrame = outFrame;
    return true;
}

//==============================================================================
std::optional<Video::ShotAtFrame> Video::findShotAtLocalFrame (int64_t mountedFrame) const
{
    for (size_t i = 0; i < shots.size(); ++i)
        if (shots[i] != nullptr && shots[i]->containsVideoLocalFrame (mountedFrame))
            return ShotAtFrame {shots[i], static_cast<int> (i)};

    return std::nullopt;
}

std::optional<int> Video::findShotIndexById (const juce::String& shotId) const
{
    // Trimming serves only this emptiness test; the comparison below uses the id as given, so
    // surrounding spaces prevent a match.
    if (shotId.trim().isEmpty())
        return std::nullopt;

    for (size_t i = 0; i < shots.size(); ++i)
        if (shots[i] != nullptr && shots[i]->getId() == shotId)
            return static_cast<int> (i);

    return std::nullopt;
}

bool Video::renameShot (const juce::String& shotId, const juce::String& newName)
{
    const auto index = findShotIndexById (shotId);
    if (! index.has_value())
        return false;

    // Copies of this video hold the same shot object, so they see the new name as well.
    return shots[static_cast<size_t> (*index)]->rename (newName);
}

bool Video::splitShotAtLocalFrame (const juce::String& shotId, int64_t mountedFrame, const juce::String& rightName)
{
    const auto index = findShotIndexById (shotId);
    if (! index.has_value())
        return false;

    const auto position = static_cast<size_t> (*index);
    auto halves = shots[position]->splitAtVideoLocalFrame (mountedFrame, rightName);
    if (! halves.has_value())
        return false;

    std::vector<std::shared_ptr<Shot>> newShots;
    newShots.reserve (shots.size() + 1);
    // Splitting B in A, B, C copies A, adds the two halves, then copies C, which keeps the shots
    // in frame order.
    newShots.insert (newShots.end(), shots.begin(), shots.begin() + static_cast<std::ptrdiff_t> (position));
    newShots.push_back (std::move (halves->first));
    newShots.push_back (std::move (halves->second));
    newShots.insert (newShots.end(), shots.begin() + static_cast<std::ptrdiff_t> (position) + 1, shots.end());

    if (! areShotsValid (newShots))
        return false;

    shots = std::move (newShots);
    return true;
}

bool Video::mergeShotWithPrevious (const juce::String& shotId)
{
    const auto index = findShotIndexById (shotId);
    // The first shot has no predecessor, and position - 1 below would wrap around for index 0.
    if (! index.has_value() || *index == 0)
        return false;

    const auto position = static_cast<size_t> (*index);
    const auto& shot = shots[position];
    const auto& previous = shots[position - 1];
    if (previous == nullptr || ! shot->canMergeWithPrevious (*previous))
        return false;

    // A new shot is built instead of extending the previous one, which copies of this video may
    // still hold.
    auto merged = std::make_shared<Shot> (id, previous->getStartFrame(), shot->getEndFrame(), previous->getName());
    merged->setIdForRestore (previous->getId());

    // Keep the track associations of both halves.
    for (const auto& track : previous->getTracks())
        merged->addTrack (track);
    for (const auto& track : shot->getTracks())
    {
        // Two pointers count as the same track when neither orders before the other by owner,
        // which compares ownership rather than track contents. With T1 and T2 on the previous shot
        // and T2 and T3 on this one, only T3 is added here.
        bool alreadyThere = false;
        for (const auto& existing : merged->getTracks())
            alreadyThere = alreadyThere || (! existing.owner_before (track) && ! track.owner_before (existing));
        if (! alreadyThere)
            merged->addTrack (track);
    }

    std::vector<std::shared_ptr<Shot>> newShots;
    newShots.reserve (shots.size() - 1);
    for (size_t i = 0; i < shots.size(); ++i)
    {
        // The merged shot takes the previous shot's place and the later one is dropped: merging C
        // in A, B, C gives A and the merged shot.
        if (i == position - 1)
            newShots.push_back (merged);
        else if (i != position)
            newShots.push_back (shots[i]);
    }

    if (! areShotsValid (newShots))
        return false;

    shots = std::move (newShots);
    return true;
}

bool Video::addInitialShotIfEmpty (const juce::String& shotName)
{
    if (! shots.empty())
        return false;

    auto trimmedName = shotName.trim();
    if (trimmedName.isEmpty())
        trimmedName = "Shot 1";

    shots.push_back (std::make_shared<Shot> (id, 0, getMountedDurationFrames(), trimmedName));
    if (! areShotsValid (shots))
    {
        // The list was empty on entry, so clearing it restores the earlier state. A mounted length
        // of 0 ends up here, because a shot from 0 to 0 has no frames.
        shots.clear();
        return false;
    }

    return true;
}

bool Video::setShotsForRestore (std::vector<std::shared_ptr<Shot>> newShots)
{
    if (! areShotsValid (newShots))
        return false;

    shots = std::move (newShots);
    return true;
}

bool Video::areShotsValid (const std::vector<std::shared_ptr<Shot>>& candidateShots) const
{
    // Without this test an empty list would pass the final comparison when the mounted length is
    // 0.
    if (candidateShots.empty())
        return false;

    const auto duration = getMountedDurationFrames();
    std::unordered_set<juce::String> seenIds;
    int64_t expectedStart = 0;

    for (const auto& shot : candidateShots)
    {
        if (shot == nullptr || shot->getVideoId() != id)
            return false;

        if (shot->getId().isEmpty() || ! seenIds.insert (shot->getId()).second)
            return false;

        // Catches gaps, overlaps and wrong order at once: after a shot from 0 to 40 the next must
        // start at 40, so 50 or 30 is refused.
        if (shot->getStartFrame() != expectedStart)
            return false;

        if (! (shot->getStartFrame() < shot->getEndFrame()) || shot->getEndFrame() > duration)
            return false;

        expectedStart = shot->getEndFrame();
    }

    // Refuses a list that stops short, such as one ending at 90 when the mounted length is 100.
    return expectedStart == duration;
}
