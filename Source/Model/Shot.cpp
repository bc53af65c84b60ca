/*
 * Holds a half-open frame range and derives new shots from it. A split builds both halves through
 * the constructor, which gives each a fresh id, then puts the old id back on the left one. The cut
 * frame becomes the left end and the right start, the equality that the merge test looks for.
 */
#include "Model/Shot.h"

#include "Model/StoredIds.h"
#include "Model/Uuid.h"

Shot::Shot (juce::String videoIdToUse, int64_t start, int64_t end, juce::String nameToUse)
    : id (uuid::generate_uuid_v4()), videoId (std::move (videoIdToUse)), startFrame (start), endFrame (end),
      name (std::move (nameToUse))
{
}

bool Shot::rename (const juce::String& newName)
{
    const auto trimmed = newName.trim();
    if (trimmed.isEmpty())
        return false;

    name = trimmed;
    return true;
}

bool Shot::containsVideoLocalFrame (int64_t mountedFrame) const noexcept
{
    return startFrame <= mountedFrame && mountedFrame < endFrame;
}

std::optional<std::pair<std::shared_ptr<Shot>, std::shared_ptr<Shot>>>
Shot::splitAtVideoLocalFrame (int64_t mountedFrame, const juce::String& rightName) const
{
    // Strict on both sides so that neither half is empty: [10, 20) splits at 11 to 19, but not at
    // 10 or 20.
    if (! (startFrame < mountedFrame && mountedFrame < endFrame))
        return std::nullopt;

    const auto trimmedRightName = rightName.trim();
    if (trimmedRightName.isEmpty())
        return std::nullopt;

    auto left = std::make_shared<Shot> (videoId, startFrame, mountedFrame, name);
    left->setIdForRestore (id);
    left->tracks = tracks;

    auto right = std::make_shared<Shot> (videoId, mountedFrame, endFrame, trimmedRightName);
    right->tracks = tracks;

    return std::make_pair (std::move (left), std::move (right));
}

bool Shot::canMergeWithPrevious (const Shot& previous) const noexcept
{
    return previous.videoId == videoId && previous.endFrame == startFrame;
}

bool Shot::setIdForRestore (const juce::String& storedId)
{
    if (! storedIds::isWellFormed (storedId))
        return false;
    id = storedId;
    return true;
}

void Shot::addTrack (std::weak_ptr<Track> track)
{
    // The weak pointer does not keep the track alive, and a track added twice is listed twice.
    tracks.push_back (std::move (track));
}
