/*
 * Keeps a flat list of the tracks on show and a map from track id to list position, both derived
 * from the infos the edit state publishes. A change of the hierarchy revision drives the updates:
 * applying the last splice to the list is tried first, and a full rebuild follows when that is
 * refused. Lookups by index or id read the two containers directly. Lookups by pixel add up the
 * tracks' heights from the top on each call, so they cost time in proportion to the list.
 */
#include "Model/TrackDisplayController.h"

#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/Track.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

TrackDisplayController::TrackDisplayController (Edit& e) : edit (e), stateRoot (e.getEditState().getRoot())
{
    rebuildCache();
    // JUCE ties a listener to the ValueTree object it was added to, so the tree is held as a
    // member; added to a temporary, the listener would be gone with it.
    stateRoot.addListener (this);
}

TrackDisplayController::~TrackDisplayController()
{
    stateRoot.removeListener (this);
}

void TrackDisplayController::rebuildCache()
{
    visibleTracks.clear();
    displayIndexById.clear();
    // applyLastInfoSplice compares this with the current revision to tell whether a splice starts
    // from exactly this list.
    builtRevision = edit.getEditState().getTrackHierarchyRevision();

    const auto& infos = edit.getEditState().getTrackHierarchyTrackInfosInDisplayOrder();

    if (! infos.empty())
    {
        // Infos may have been published before a track was removed: such ids are skipped.
        const auto& trackMap = edit.getTrackMap();
        for (const auto& info : infos)
        {
            if (info.trackId.isEmpty())
                continue;

            // A skipped info leaves the list shorter than the infos, which makes the count check
            // in applyLastInfoSplice refuse the next splice.
            if (const auto found = trackMap.find (info.trackId); found != trackMap.end() && found->second != nullptr)
                visibleTracks.push_back (found->second);
        }
    }
    else
    {
        for (auto& track : edit.getTracksInHierarchyOrder())
            if (track != nullptr)
                visibleTracks.push_back (std::move (track));
    }

    // try_emplace keeps the first entry, so an id listed at positions 2 and 5 is found at 2.
    for (size_t i = 0; i < visibleTracks.size(); ++i)
        displayIndexById.try_emplace (visibleTracks[i]->getId(), (int) i);
}

//==============================================================================
std::vector<juce::String> TrackDisplayController::getVisibleTrackIdsInOrder() const
{
    std::vector<juce::String> ids;
    ids.reserve (visibleTracks.size());
    for (const auto& track : visibleTracks)
        ids.push_back (track->getId());
    return ids;
}

std::optional<juce::String> TrackDisplayController::getTrackIdAtDisplayIndex (int displayIndex) const
{
    if (displayIndex < 0 || displayIndex >= (int) visibleTracks.size())
        return std::nullopt;
    return visibleTracks[(size_t) displayIndex]->getId();
}

std::shared_ptr<Track> TrackDisplayController::getTrackAtDisplayIndex (int displayIndex) const
{
    if (displayIndex < 0 || displayIndex >= (int) visibleTracks.size())
        return {};
    return visibleTracks[(size_t) displayIndex];
}

std::optional<int> TrackDisplayController::getDisplayIndexForTrackId (const juce::String& trackId) const
{
    const auto found = displayIndexById.find (trackId);
    if (found == displayIndexById.end())
        return std::nullopt;
    return found->second;
}

namespace
{
/** A band's height in whole pixels, in 64 bits so that sums over a session cannot overflow. */
int64_t displayBandHeight (const Track& track) noexcept
{
    // The fraction is cut, so 80.7 gives 80; a height that is zero, negative, infinite or not a
    // number gives an empty band.
    const auto h = track.getHeight();
    return std::isfinite (h) && h > 0.0f ? (int64_t) std::min (h, Track::maximumHeight) : 0;
}
} // namespace

//==============================================================================
int TrackDisplayController::getDisplayIndexAtY (int y) const
{
    // Bands are recomputed from the current heights so that resizing a track needs no rebuild.
    int64_t top = 0;
    for (size_t i = 0; i < visibleTracks.size(); ++i)
    {
        const auto bottom = top + displayBandHeight (*visibleTracks[i]);
        // The bottom edge belongs to the next band. With heights 40, 0 and 60, y = 39 gives 0, y =
        // 40 gives 2 because the empty band holds no y, and y = 100 gives -1.
        if (y >= top && y < bottom)
            return (int) i;
        top = bottom;
    }
    return -1;
}

int TrackDisplayController::getClampedDisplayIndexAtY (int y) const
{
    if (visibleTracks.empty())
        return -1;
    if (y < 0)
        return 0;

    // With y at least 0 and no gaps between bands, a miss can only lie at or below the last
    // bottom, hence the last index.
    const int index = getDisplayIndexAtY (y);
    return index >= 0 ? index : (int) visibleTracks.size() - 1;
}

juce::Rectangle<int> TrackDisplayController::getTrackBoundsAtDisplayIndex (int displayIndex, int width) const
{
    if (displayIndex < 0 || width <= 0 || displayIndex >= (int) visibleTracks.size())
        return {};

    int64_t top = 0;
    for (int i = 0; i < displayIndex; ++i)
        top += displayBandHeight (*visibleTracks[(size_t) i]);

    // Sums are kept in 64 bits; a band reaching beyond the int range is cut at its end.
    constexpr int64_t intMax = std::numeric_limits<int>::max();
    // A band from 2147483600 with height 100 is cut to height 47; one that starts beyond the int
    // range gets height 0.
    const auto clampedTop = std::min (top, intMax);
    const auto bottom = std::min (top + displayBandHeight (*visibleTracks[(size_t) displayIndex]), intMax);
    return {0, (int) clampedTop, width, (int) (bottom - clampedTop)};
}

int64_t TrackDisplayController::getTotalBandHeight() const
{
    int64_t total = 0;
    for (const auto& track : visibleTracks)
        total += displayBandHeight (*track);
    return total;
}

//==============================================================================
void TrackDisplayController::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == EditState::kTrackHierarchyRevisionId && ! applyLastInfoSplice())
        rebuildCache();
}

bool TrackDisplayController::applyLastInfoSplice()
{
    const auto& editState = edit.getEditState();
    const auto& splice = editState.getLastTrackHierarchyInfoSplice();
    const auto revision = editState.getTrackHierarchyRevision();
    const auto& infos = editState.getTrackHierarchyTrackInfosInDisplayOrder();

    // A splice describes one step only: a list built at revision 7 can take the splice of revision
    // 8, but at revision 9 it has missed a step and must be rebuilt.
    if (! splice.has_value() || splice->revision != revision || builtRevision != revision - 1 || infos.empty())
        return false;

    // One visible track per info before the change (so not the list made without infos),
    // and a track for every new info: then the list changes exactly where the infos did.
    const auto previousCount = infos.size() - splice->insertedCount + splice->replacedCount;
    // With 10 infos now, 1 inserted and 0 replaced, the list must hold 9 tracks.
    if (visibleTracks.empty() || visibleTracks.size() != previousCount)
        return false;

    const auto& trackMap = edit.getTrackMap();
    std::vector<std::shared_ptr<Track>> inserted;
    inserted.reserve (splice->insertedCount);

    // Every new track is looked up before the list is touched, so a refusal here leaves it
    // unchanged.
    for (size_t i = splice->first; i < splice->first + splice->insertedCount; ++i)
    {
        const auto found = trackMap.find (infos[i].trackId);
        if (infos[i].trackId.isEmpty() || found == trackMap.end() || found->second == nullptr)
            return false;
        inserted.push_back (found->second);
    }

    const auto begin = visibleTracks.begin() + (std::ptrdiff_t) splice->first;
    visibleTracks.erase (begin, begin + (std::ptrdiff_t) splice->replacedCount);
    // The erase invalidated the iterator above, so the position is worked out again from the
    // start.
    visibleTracks.insert (visibleTracks.begin() + (std::ptrdiff_t) splice->first, inserted.begin(), inserted.end());

    // Tracks before the splice keep their index. Those after it already have an entry, so it is
    // overwritten here, where try_emplace would keep the old index.
    for (auto i = splice->first; i < visibleTracks.size(); ++i)
        displayIndexById[visibleTracks[i]->getId()] = (int) i;

    builtRevision = revision;
    return true;
}
