/*
 * Shows the chains of one or more attached tracks as a single list, with a row only where all
 * non-null tracks hold the same plug-in at the same position. Each row carries one insert
 * reference per track, so the append, remove and move commands act on the tracks together. Rows
 * are rebuilt when tracks are attached, after a successful append and when the runtime graph
 * reports a rebuild. Attaching other tracks also takes the plug-in editor window along to the same
 * chain position, or closes it when the new tracks do not match there.
 */
#include "Gui/Panels/PluginChain/TrackPluginChainListController.h"

#include "Model/IRuntimeGraphActions.h"
#include "Model/Track.h"
#include "Model/TrackPluginInstance.h"

#include <algorithm>

namespace
{
/** The insert position and the plug-in the editor window showed across the previous tracks. */
struct ProjectedSessionMatch
{
    int slotIndex = 0;
    // Held by value, so the match does not depend on the previous track's chain staying as it was.
    std::optional<TrackPluginInstance> instance;
};

std::optional<int> findPluginSlotIndex (const Track& track, const juce::String& pluginInstanceId)
{
    return track.getPlugins().indexOf (pluginInstanceId);
}

// Null for a negative index or one past the end, which lets callers probe a position that a
// shorter chain lacks. The pointer goes into the track's own list; do not keep it across a change
// of the chain.
const TrackPluginInstance* instanceAt (const Track& track, int index)
{
    const auto& instances = track.getPlugins().getInstances();
    return index >= 0 && index < (int) instances.size() ? &instances[(size_t) index] : nullptr;
}

/** The shown session as one insert position over the tracks, or empty when it is not one. */
std::optional<ProjectedSessionMatch> matchProjectedSession (const PluginEditorDisplaySession& session,
                                                            const std::vector<std::shared_ptr<Track>>& tracks)
{
    // A session over fewer or more tracks than these cannot be their common position.
    if (session.members.size() != tracks.size())
        return std::nullopt;

    // The member whose plug-in id is the session's key sets the position that the other tracks are
    // then measured against.
    const auto primary = std::find_if (session.members.begin(), session.members.end(),
                                       [&] (const PluginEditorDisplayMember& m) { return m.pluginId == session.key; });
    if (primary == session.members.end())
        return std::nullopt;

    const auto primaryTrack = std::find_if (tracks.begin(), tracks.end(),
                                            [&] (const auto& t) { return t->getId() == primary->trackId; });
    if (primaryTrack == tracks.end())
        return std::nullopt;
    const auto slot = findPluginSlotIndex (**primaryTrack, primary->pluginId);
    if (! slot.has_value())
        return std::nullopt;
    const auto* primaryInstance = instanceAt (**primaryTrack, *slot);

    for (const auto& track : tracks)
    {
        const auto member = std::find_if (session.members.begin(), session.members.end(),
                                          [&] (const PluginEditorDisplayMember& m) { return m.trackId == track->getId(); });
        // Each track must show exactly the insert at this position. With key a2 at index 1 of
        // track A, and b2 shown for track B, b2 must be at index 1 of B and be the same plug-in;
        // at index 0 the session is no match.
        const auto* instance = instanceAt (*track, *slot);
        if (member == session.members.end() || instance == nullptr || instance->getInstanceId() != member->pluginId
            || ! TrackPluginChainListController::isSamePlugin (*instance, *primaryInstance))
            return std::nullopt;
    }

    return ProjectedSessionMatch {*slot, *primaryInstance};
}
} // namespace

//==============================================================================
TrackPluginChainListController::TrackPluginChainListController (Edit& editToUse, IRuntimeGraphActions& graphActionsToUse,
                                                                PluginEditorWindowsManager& windowsToUse)
    : PluginChainListController (windowsToUse), graphActions (graphActionsToUse), appendCommand (editToUse, graphActionsToUse),
      removeCommand (editToUse, graphActionsToUse, windowsToUse), moveCommand (editToUse, graphActionsToUse)
{
    graphActions.addListener (*this);
}

TrackPluginChainListController::~TrackPluginChainListController()
{
    // Unregisters before the members go, so that no graph callback reaches a half-destroyed
    // controller.
    graphActions.removeListener (*this);
}

// Compares the plug-in, not the insert: instance ids are left out because they differ between
// tracks. The path alone would not do, since one file can contain several plug-ins.
bool TrackPluginChainListController::isSamePlugin (const TrackPluginInstance& a, const TrackPluginInstance& b)
{
    const auto& x = a.getEntry();
    const auto& y = b.getEntry();
    return x.format == y.format && x.path == y.path && x.name == y.name;
}

void TrackPluginChainListController::attachTracks (std::vector<std::shared_ptr<Track>> tracks)
{
    // Taken before the assignment, because the shown session can only be matched against the
    // tracks it was opened for. The refresh comes last and is needed even when the window was left
    // alone and announced nothing.
    const auto previous = nonNullTracks();
    attachedTracks = std::move (tracks);
    carryEditorWindowOver (previous);
    refresh();
}

// Leaves the editor window as it is. The next attachTracks then finds no previous tracks and does
// not carry the window over either.
void TrackPluginChainListController::clearTracks()
{
    attachedTracks.clear();
    clearRowsSilently();
}

std::vector<juce::String> TrackPluginChainListController::getAttachedTrackIds() const
{
    std::vector<juce::String> ids;
    for (const auto& track : nonNullTracks())
        ids.push_back (track->getId());
    return ids;
}

std::vector<std::shared_ptr<Track>> TrackPluginChainListController::nonNullTracks() const
{
    std::vector<std::shared_ptr<Track>> tracks;
    for (const auto& track : attachedTracks)
        if (track != nullptr)
            tracks.push_back (track);
    return tracks;
}

bool TrackPluginChainListController::canAddPlugin() const
{
    return ! attachedTracks.empty();
}

void TrackPluginChainListController::refresh()
{
    setRows (buildRows());
}

void TrackPluginChainListController::graphRebuilt()
{
    // Every rebuild tells every chain; most change nothing that a row shows.
    setRowsIfChanged (buildRows());
}

std::optional<ChannelsFormat> TrackPluginChainListController::getWidestAttachedFormat() const
{
    std::optional<ChannelsFormat> widest;
    // The strict comparison keeps the first of equally wide formats; without tracks the result
    // stays empty.
    for (const auto& track : nonNullTracks())
        if (! widest.has_value() || getChannelCount (track->getFormat()) > getChannelCount (*widest))
            widest = track->getFormat();
    return widest;
}

std::vector<PluginChainListController::InternalRow> TrackPluginChainListController::buildRows() const
{
    std::vector<InternalRow> newRows;
    const auto tracks = nonNullTracks();
    if (! tracks.empty())
    {
        // Positions past the shortest chain cannot be common: chains of 3, 5 and 4 inserts are
        // compared at 0 to 2. This bound is also what allows instanceAt to be dereferenced below
        // without a check.
        int shortest = tracks.front()->getPlugins().size();
        for (const auto& track : tracks)
            shortest = std::min (shortest, track->getPlugins().size());

        for (int i = 0; i < shortest; ++i)
        {
            const auto& first = *instanceAt (*tracks.front(), i);
            const bool common = std::all_of (tracks.begin(), tracks.end(), [&] (const auto& track)
                                             { return isSamePlugin (*instanceAt (*track, i), first); });
            // Skips the position but goes on: chains A, B, C and A, X, C give rows at 0 and 2. A
            // row's index in the list can therefore differ from its chain position, which is why
            // position is stored.
            if (! common)
                continue;

            InternalRow row;
            // The first track's insert identifies the row, so the row id changes when another
            // track comes first.
            row.presentation.rowId = first.getInstanceId();
            row.presentation.name = first.getEntry().name;
            row.presentation.detail = first.getEntry().manufacturer;
            row.presentation.isOpen = isShownInEditor (first.getInstanceId());
            row.presentation.canOpen = true;
            row.presentation.canRemove = true;
            row.position = i;
            for (const auto& track : tracks)
            {
                const auto& instanceId = instanceAt (*track, i)->getInstanceId();
                row.refs.push_back ({track->getId(), instanceId});

                auto reason = graphActions.getInsertUnavailableReason (track->getId(), instanceId);
                // The first track with a reason wins. The track's name is put in front only when
                // several tracks are attached, to tell which one is meant.
                if (reason.isNotEmpty() && row.presentation.unavailableReason.isEmpty())
                    row.presentation.unavailableReason = tracks.size() > 1 ? track->getName() + ": " + reason : reason;
            }
            newRows.push_back (std::move (row));
        }
    }
    return newRows;
}

void TrackPluginChainListController::requestAddPlugin (const juce::Rectangle<int>& anchor)
{
    if (! requestPluginPickerFn)
        return;
    const auto trackIds = getAttachedTrackIds();
    if (trackIds.empty())
        return;

    // The track ids are captured now, so the plug-in goes to the tracks attached when the picker
    // opened, even if others are attached by the time the user chooses.
    requestPluginPickerFn (anchor, [weak = juce::WeakReference<PluginChainListController> (this),
                                    trackIds] (const PluginCatalogEntry& entry)
                           {
                               // The weak reference is null once the controller is gone. The
                               // downcast holds because the reference was made from this very
                               // object.
                               auto* self = static_cast<TrackPluginChainListController*> (weak.get());
                               if (self != nullptr && self->appendCommand.run (trackIds, entry))
                                   self->refresh();
                           });
}

bool TrackPluginChainListController::performRemove (const std::vector<TrackPluginRef>& refs)
{
    return removeCommand.run (refs);
}

bool TrackPluginChainListController::performMove (const std::vector<TrackPluginRef>& refs, int newIndex)
{
    return moveCommand.run (refs, newIndex);
}

// Example: the window shows position 1 of track A and track B is attached. If B has the same
// plug-in at position 1, the window switches to B's insert; otherwise it closes.
void TrackPluginChainListController::carryEditorWindowOver (const std::vector<std::shared_ptr<Track>>& previous)
{
    const auto& shown = getDisplayedSession();
    if (! shown.has_value() || previous.empty())
        return;

    const auto match = matchProjectedSession (*shown, previous);
    if (! match.has_value())
        return; // not one position over the previous tracks: the window stays as it is

    const auto next = nonNullTracks();
    if (attachedTracks.empty())
    {
        windows.closeAll();
        return;
    }

    std::vector<TrackPluginRef> refs;
    for (const auto& track : next)
    {
        const auto* instance = instanceAt (*track, match->slotIndex);
        // One track without the plug-in at this position is enough to close the window; no session
        // is built over only some of the tracks.
        if (instance == nullptr || ! isSamePlugin (*instance, *match->instance))
        {
            windows.closeAll();
            return;
        }
        refs.push_back ({track->getId(), instance->getInstanceId()});
    }

    const auto session = PluginEditorDisplaySessionBuilder::build (refs);
    if (session.key.isEmpty())
    {
        windows.closeAll();
        return;
    }
    // Attaching the same tracks again builds an equal session, which is not sent to the window a
    // second time.
    if (shown != session)
        windows.updateDisplayedPluginSession (session);
}
