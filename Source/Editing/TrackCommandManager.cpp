/*
 * Changes arm, input monitoring, solo, mute and height of an edit's tracks. All but the heights
 * are written to the EditState through the edit's undo manager, after a named transaction is
 * begun, so a command undoes as one step. Solo and user-mute commands finish with
 * updateMuteStates, which derives the resulting mute of every track and therefore has to follow
 * their last write. Switching a solo also spreads to the folders above a track and, for a folder,
 * to what lies below. Heights go straight to the tracks without a transaction, and a callback
 * reports a change.
 */
#include "Editing/TrackCommandManager.h"

#include "Model/Edit.h"
#include "Model/FolderTrack.h"
#include "Model/Track.h"
#include "Model/TrackDisplayController.h"
#include "Model/TrackHierarchyController.h"
#include "Model/TrackRules.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace trackcommandmanager_detail
{
// Serves twice: as the nudge that keeps a height already on a step from finding that step again,
// and as the difference a resize must exceed to count as a change.
constexpr float heightChangeTolerance = 0.001f;

// Keeps the first occurrence of each id, in the given order; insert().second is false for a
// repeat. Without it, an id listed twice would be resized by two steps or have its solo toggled
// back.
std::vector<juce::String> uniqueNonEmpty (const std::vector<juce::String>& ids)
{
    std::vector<juce::String> result;
    std::unordered_set<juce::String> seen;
    for (const auto& id : ids)
        if (id.isNotEmpty() && seen.insert (id).second)
            result.push_back (id);
    return result;
}
} // namespace trackcommandmanager_detail

TrackCommandManager::TrackCommandManager (Edit& e) : edit (e) {}

juce::UndoManager* TrackCommandManager::undo() const { return &edit.getUndoManager(); }

void TrackCommandManager::beginTransaction (const juce::String& name) const { undo()->beginNewTransaction (name); }

// Null for an empty or unknown id. Commands on a single track test this before they begin a
// transaction, so such an id neither writes state nor splits the undo history.
std::shared_ptr<Track> TrackCommandManager::getTrackById (const juce::String& trackId) const
{
    if (trackId.isEmpty())
        return {};
    const auto& map = edit.getTrackMap();
    const auto found = map.find (trackId);
    return found != map.end() ? found->second : nullptr;
}

//==============================================================================
void TrackCommandManager::writeSwitch (const juce::String& trackId, const juce::String& transactionName,
                                       const std::function<void (EditState&)>& write)
{
    if (getTrackById (trackId) == nullptr)
        return;
    beginTransaction (transactionName);
    // The callback runs before this method returns, which is why the callers' lambdas may capture
    // their arguments by reference.
    write (edit.getEditState());
}

void TrackCommandManager::setArmState (const juce::String& trackId, TrackArmState state)
{
    writeSwitch (trackId, "Set Arm", [&] (EditState& es) { es.setTrackArmState (trackId, (int) state, undo()); });
}

void TrackCommandManager::toggleArmState (const juce::String& trackId)
{
    writeSwitch (trackId, "Toggle Arm", [&] (EditState& es)
    {
        // Any stored value other than Armed toggles to Armed.
        const auto armed = es.getTrackArmState (trackId) == (int) TrackArmState::Armed;
        es.setTrackArmState (trackId, (int) (armed ? TrackArmState::NotArmed : TrackArmState::Armed), undo());
    });
}

void TrackCommandManager::setInputMonitoringState (const juce::String& trackId, TrackInputMonitoringState state)
{
    writeSwitch (trackId, "Set Input Monitoring",
                 [&] (EditState& es) { es.setTrackInputMonitoringState (trackId, (int) state, undo()); });
}

void TrackCommandManager::toggleInputMonitoringState (const juce::String& trackId)
{
    writeSwitch (trackId, "Toggle Input Monitoring", [&] (EditState& es)
    {
        const auto on = es.getTrackInputMonitoringState (trackId) == (int) TrackInputMonitoringState::On;
        es.setTrackInputMonitoringState (
            trackId, (int) (on ? TrackInputMonitoringState::Off : TrackInputMonitoringState::On), undo());
    });
}

//==============================================================================
int TrackCommandManager::soloOf (const juce::String& trackId) const
{
    return edit.getEditState().getTrackSoloState (trackId);
}

// Writes one track's value and nothing else. The transaction, the spread to folders and the mute
// refresh are up to the callers.
void TrackCommandManager::writeSolo (const juce::String& trackId, int state)
{
    edit.getEditState().setTrackSoloState (trackId, state, undo());
}

// The value a track falls back to when its solo goes off. The solo-safe flag is stored apart from
// the solo state and so outlives a solo: a safe track goes from SoloSafe to Soloed and back to
// SoloSafe.
TrackSoloState TrackCommandManager::getDisabledSoloState (const juce::String& trackId) const
{
    return edit.getEditState().getTrackSoloSafeState (trackId) ? TrackSoloState::SoloSafe : TrackSoloState::NotSoloed;
}

// Sets this one track and leaves its folders and children as they are, unlike requestSoloState,
// which spreads the change through switchSolo.
void TrackCommandManager::setSoloState (const juce::String& trackId, TrackSoloState state)
{
    if (getTrackById (trackId) == nullptr)
        return;
    beginTransaction ("Set Solo");
    setSoloStateInternal (trackId, state);
    updateMuteStates();
}

void TrackCommandManager::setSoloStateInternal (const juce::String& trackId, TrackSoloState state)
{
    writeSolo (trackId, (int) state);
}

// Calls visit for what lies below the folder, not for the folder itself, and returns true as soon
// as visit does; a caller that wants the whole subtree returns false from visit. A child id
// without a track is skipped together with anything below it. The hierarchy must be free of
// cycles, as visited folders are not remembered.
bool TrackCommandManager::visitDescendants (const juce::String& folderId,
                                            const std::function<bool (const juce::String&)>& visit) const
{
    // Iterative: a deep hierarchy must not cost stack.
    std::vector<juce::String> pending {folderId};
    const auto& hierarchy = edit.getTrackHierarchyController();
    while (! pending.empty())
    {
        // A copy, since pop_back destroys the element.
        const auto current = pending.back();
        pending.pop_back();
        for (const auto& childId : hierarchy.getChildrenTrackIds (current))
        {
            const auto child = getTrackById (childId);
            if (child == nullptr)
                continue;
            if (visit (childId))
                return true;
            if (isFolderKind (*child))
                pending.push_back (childId);
        }
    }
    return false;
}

bool TrackCommandManager::hasActiveSoloInFolder (const juce::String& folderId) const
{
    return folderId.isNotEmpty() && visitDescendants (folderId, [this] (const juce::String& id)
                                                      { return soloOf (id) == (int) TrackSoloState::Soloed; });
}

// This also replaces SoloSafe. The separate flag lets setFolderAndDescendantsSoloDisabled bring it
// back.
void TrackCommandManager::setFolderAndDescendantsSolo (const juce::String& folderId, TrackSoloState state)
{
    if (folderId.isEmpty())
        return;

    writeSolo (folderId, (int) state);
    visitDescendants (folderId, [this, state] (const juce::String& id)
    {
        writeSolo (id, (int) state);
        return false;
    });
}

void TrackCommandManager::setFolderAndDescendantsSoloDisabled (const juce::String& folderId)
{
    if (folderId.isEmpty())
        return;

    writeSolo (folderId, (int) getDisabledSoloState (folderId));
    visitDescendants (folderId, [this] (const juce::String& id)
    {
        writeSolo (id, (int) getDisabledSoloState (id));
        return false;
    });
}

// Switches off the enclosing folders that no longer hold a soloed track. The track's own state
// must be written first, or it would still count. The walk may stop at the first folder that keeps
// a solo, because the folders above contain that same track. Example: Outer holds a soloed A and
// the folder Inner, which holds B. Switching B off clears Inner, while Outer stays on because of
// A.
void TrackCommandManager::switchOffAncestors (const Track& track)
{
    for (auto* ancestor = track.getParent(); ancestor != nullptr; ancestor = ancestor->getParent())
    {
        if (hasActiveSoloInFolder (ancestor->getId()))
            break;
        writeSolo (ancestor->getId(), (int) getDisabledSoloState (ancestor->getId()));
    }
}

void TrackCommandManager::applySoloOnAudio (const std::shared_ptr<Track>& track, bool solo)
{
    if (track == nullptr)
        return;

    if (solo)
    {
        writeSolo (track->getId(), (int) TrackSoloState::Soloed);
        // The ancestors need the solo as well: left at NotSoloed, updateMuteStates would set them
        // to MutedBySolo.
        for (auto* ancestor = track->getParent(); ancestor != nullptr; ancestor = ancestor->getParent())
            writeSolo (ancestor->getId(), (int) TrackSoloState::Soloed);
        return;
    }

    writeSolo (track->getId(), (int) getDisabledSoloState (track->getId()));
    switchOffAncestors (*track);
}

void TrackCommandManager::applySoloOnFolder (const std::shared_ptr<FolderTrack>& folder, bool solo)
{
    if (folder == nullptr)
        return;

    if (solo)
    {
        setFolderAndDescendantsSolo (folder->getId(), TrackSoloState::Soloed);
        for (auto* ancestor = folder->getParent(); ancestor != nullptr; ancestor = ancestor->getParent())
            writeSolo (ancestor->getId(), (int) TrackSoloState::Soloed);
        return;
    }

    setFolderAndDescendantsSoloDisabled (folder->getId());
    switchOffAncestors (*folder);
}

// The folder path needs both the class and the kind to say folder; everything else is handled as a
// single track. A null track fails the cast, so it is not dereferenced here, and applySoloOnAudio
// returns on it.
void TrackCommandManager::switchSolo (const std::shared_ptr<Track>& track, bool on)
{
    if (auto folder = std::dynamic_pointer_cast<FolderTrack> (track); folder != nullptr && isFolderKind (*track))
        applySoloOnFolder (folder, on);
    else
        applySoloOnAudio (track, on);
}

void TrackCommandManager::requestSoloState (const juce::String& trackId, TrackSoloState state)
{
    const auto track = getTrackById (trackId);
    if (track == nullptr)
        return;
    beginTransaction ("Set Solo");
    // Anything but Soloed means off, and getDisabledSoloState picks the off value: asking for
    // SoloSafe on a track without the flag gives NotSoloed.
    switchSolo (track, state == TrackSoloState::Soloed);
    updateMuteStates();
}

void TrackCommandManager::toggleSoloState (const juce::String& trackId)
{
    const auto track = getTrackById (trackId);
    if (track == nullptr)
        return;

    beginTransaction ("Toggle Solo");
    const auto soloed = soloOf (trackId) == (int) TrackSoloState::Soloed;
    // Exclusive mode clears the other solos only when this track is being switched on. A track
    // already soloed is just switched off.
    if (edit.getEditState().getSoloMode() == EditState::SoloMode::Exclusive && ! soloed)
    {
        clearAllSoloStates();
        switchSolo (track, true);
    }
    else
    {
        switchSolo (track, ! soloed);
    }
    updateMuteStates();
}

void TrackCommandManager::clearAndSolo (const juce::String& trackId)
{
    const auto track = getTrackById (trackId);
    if (track == nullptr)
        return;

    beginTransaction ("Clear And Solo");
    // Read before the clear, which would reset it. Called twice on the same track, the command
    // first solos it alone, then leaves nothing soloed.
    const auto wasSoloed = soloOf (trackId) == (int) TrackSoloState::Soloed;
    clearAllSoloStates();
    if (! wasSoloed)
        switchSolo (track, true);
    updateMuteStates();
}

void TrackCommandManager::toggleSoloSelection (const std::vector<juce::String>& trackIds)
{
    struct Entry
    {
        std::shared_ptr<Track> track;
        int depth = 0;
        int position = 0;
    };

    std::vector<Entry> entries;
    for (const auto& id : trackcommandmanager_detail::uniqueNonEmpty (trackIds))
        if (auto track = getTrackById (id))
            entries.push_back ({std::move (track)});

    if (entries.empty())
        return;

    std::unordered_map<juce::String, int> positions;
    const auto ordered = edit.getTracksInHierarchyOrder();
    for (size_t i = 0; i < ordered.size(); ++i)
        positions.emplace (ordered[i]->getId(), (int) i);

    for (auto& entry : entries)
    {
        // Depth is the number of enclosing folders, 0 at the top level.
        for (auto* ancestor = entry.track->getParent(); ancestor != nullptr; ancestor = ancestor->getParent())
            ++entry.depth;
        const auto found = positions.find (entry.track->getId());
        entry.position = found != positions.end() ? found->second : entry.depth;
    }

    // A folder has a smaller depth than its contents, so it is switched first and its spread
    // cannot overwrite what a selected child is set to afterwards. Tracks of equal depth follow
    // hierarchy order.
    std::stable_sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
                      { return a.depth != b.depth ? a.depth < b.depth : a.position < b.position; });

    beginTransaction ("Toggle Solo Selection");
    if (edit.getEditState().getSoloMode() == EditState::SoloMode::Exclusive)
    {
        // Nothing toggles in exclusive mode: the selection ends up soloed even if all of it was
        // soloed before.
        clearAllSoloStates();
        for (const auto& entry : entries)
            switchSolo (entry.track, true);
    }
    else
    {
        // Each track toggles from the state it has when its turn comes: a folder handled
        // first has already soloed the tracks below it.
        for (const auto& entry : entries)
            switchSolo (entry.track, soloOf (entry.track->getId()) != (int) TrackSoloState::Soloed);
    }
    updateMuteStates();
}

void TrackCommandManager::clearAllSolo()
{
    beginTransaction ("Clear All Solo");
    clearAllSoloStates();
    updateMuteStates();
}

// Begins no transaction and refreshes no mutes, so that it can be one step inside the larger solo
// commands. Tracks with the solo-safe flag return to SoloSafe, the others to NotSoloed.
void TrackCommandManager::clearAllSoloStates()
{
    for (const auto& track : edit.getTracks())
        writeSolo (track->getId(), (int) getDisabledSoloState (track->getId()));
}

void TrackCommandManager::toggleSoloSafeState (const juce::String& trackId)
{
    if (getTrackById (trackId) == nullptr)
        return;

    beginTransaction ("Toggle Solo Safe");
    auto& state = edit.getEditState();
    const auto wasSafe = state.getTrackSoloSafeState (trackId);
    const auto solo = soloOf (trackId);
    state.setTrackSoloSafeState (trackId, ! wasSafe, undo());

    // Keeps the solo value in step with the flag by moving it between NotSoloed and SoloSafe. A
    // Soloed track stays soloed, and the new flag takes effect when that solo is switched off.
    if (wasSafe && solo == (int) TrackSoloState::SoloSafe)
        writeSolo (trackId, (int) TrackSoloState::NotSoloed);
    else if (! wasSafe && solo == (int) TrackSoloState::NotSoloed)
        writeSolo (trackId, (int) TrackSoloState::SoloSafe);

    updateMuteStates();
}

//==============================================================================
void TrackCommandManager::setMuteState (const juce::String& trackId, TrackMuteState state)
{
    // Writes the resulting mute directly and leaves the user mute alone; the next updateMuteStates
    // derives this value afresh.
    writeSwitch (trackId, "Set Mute", [&] (EditState& es) { es.setTrackMuteState (trackId, (int) state, undo()); });
}

void TrackCommandManager::setUserMuteState (const juce::String& trackId, TrackMuteState state)
{
    if (getTrackById (trackId) == nullptr)
        return;
    beginTransaction ("Set Mute");
    edit.getEditState().setTrackUserMuteState (trackId, (int) state, undo());
    updateMuteStates();
}

// Toggles the user's own mute, not the resulting one: a track at MutedBySolo without a user mute
// becomes MutedByUser. The callers begin the transaction and refresh the mutes, so
// toggleMuteSelection can change several tracks in one undo step.
void TrackCommandManager::toggleUserMute (const juce::String& trackId)
{
    auto& state = edit.getEditState();
    const auto muted = state.getTrackUserMuteState (trackId) == (int) TrackMuteState::MutedByUser;
    state.setTrackUserMuteState (trackId, (int) (muted ? TrackMuteState::NotMuted : TrackMuteState::MutedByUser),
                                 undo());
}

void TrackCommandManager::toggleMuteState (const juce::String& trackId)
{
    if (getTrackById (trackId) == nullptr)
        return;
    beginTransaction ("Toggle Mute");
    toggleUserMute (trackId);
    updateMuteStates();
}

void TrackCommandManager::toggleMuteSelection (const std::vector<juce::String>& trackIds)
{
    // Collected up front, so that a list without a known track begins no transaction.
    std::vector<juce::String> known;
    for (const auto& id : trackIds)
        if (getTrackById (id) != nullptr)
            known.push_back (id);
    if (known.empty())
        return;

    beginTransaction ("Toggle Mute Selection");
    for (const auto& id : known)
        toggleUserMute (id);
    updateMuteStates();
}

// A user mute wins over the track's own solo value, which wins over solos elsewhere. Example: A is
// Soloed, B is SoloSafe, C and D are NotSoloed, and D has a user mute. A and B get NotMuted, C
// gets MutedBySolo and D gets MutedByUser. Without A's solo, C would be NotMuted, as SoloSafe
// alone silences nothing.
void TrackCommandManager::updateMuteStates()
{
    auto& state = edit.getEditState();
    const auto& tracks = edit.getTracks();

    const auto soloActive = std::any_of (tracks.begin(), tracks.end(), [this] (const auto& track)
                                         { return soloOf (track->getId()) == (int) TrackSoloState::Soloed; });

    for (const auto& track : tracks)
    {
        const auto& id = track->getId();
        auto mute = TrackMuteState::NotMuted;
        if (state.getTrackUserMuteState (id) == (int) TrackMuteState::MutedByUser)
            mute = TrackMuteState::MutedByUser;
        else if (soloOf (id) != (int) TrackSoloState::NotSoloed)
            mute = TrackMuteState::NotMuted;
        else if (soloActive)
            mute = TrackMuteState::MutedBySolo;
        state.setTrackMuteState (id, (int) mute, undo());
    }
}

//==============================================================================
float TrackCommandManager::getSteppedTrackHeight (float height, bool up)
{
    // NaN counts as the smallest height, as Track::setHeight stores it.
    auto h = std::isnan (height) ? heightSteps[0] : std::max (height, heightSteps[0]);
    // Both searches rely on heightSteps being in ascending order.
    constexpr auto count = std::size (heightSteps);

    if (up)
    {
        // With steps of 40, 60 and 80, a height of 59.9995 becomes 60.0005 here and goes on to 80
        // instead of creeping to 60.
        h += trackcommandmanager_detail::heightChangeTolerance;
        for (size_t i = 0; i + 1 < count; ++i)
            if (heightSteps[i] > h)
                return heightSteps[i];
        return heightSteps[count - 1];
    }

    // The same nudge downwards: with those steps, 60.0005 becomes 59.9995 and goes to 40. Below
    // the second step the result is the first one.
    h -= trackcommandmanager_detail::heightChangeTolerance;
    for (size_t i = count - 1; i > 0; --i)
        if (heightSteps[i] < h)
            return heightSteps[i];
    return heightSteps[0];
}

// Takes the outcome of a whole batch, so the callback runs once however many tracks were resized.
void TrackCommandManager::notifyHeightsChanged (bool changed) const
{
    if (changed && onTrackHeightsChanged != nullptr)
        onTrackHeightsChanged();
}

void TrackCommandManager::resizeByHeightStep (const std::vector<juce::String>& trackIds, bool up)
{
    bool changed = false;
    for (const auto& id : trackcommandmanager_detail::uniqueNonEmpty (trackIds))
    {
        const auto track = getTrackById (id);
        if (track == nullptr)
            continue;
        const auto before = track->getHeight();
        track->setHeight (getSteppedTrackHeight (before, up));
        // Judged by the height read back from the track, so one already at the last step in the
        // asked direction does not count as changed.
        changed = changed || std::abs (track->getHeight() - before) > trackcommandmanager_detail::heightChangeTolerance;
    }
    notifyHeightsChanged (changed);
}

void TrackCommandManager::resizeSelectedTracksByHeightStep (const std::vector<juce::String>& trackIds, bool up)
{
    resizeByHeightStep (trackIds, up);
}

// Includes tracks that are not visible, whereas fitAllTracksToViewportHeight resizes the visible
// ones only.
void TrackCommandManager::resizeAllTracksByHeightStep (bool up)
{
    std::vector<juce::String> ids;
    for (const auto& track : edit.getTracks())
        ids.push_back (track->getId());
    resizeByHeightStep (ids, up);
}

void TrackCommandManager::fitAllTracksToViewportHeight()
{
    if (fitTracksAvailableHeightProvider == nullptr)
        return;
    const auto available = fitTracksAvailableHeightProvider();
    if (available < 1)
        return;

    const auto& visible = edit.getTrackDisplayController().getVisibleTracksInOrder();
    if (visible.empty())
        return;

    // Divided as floating point, so no pixels are lost to rounding down: 500 over 8 tracks asks
    // for 62.5 each.
    const auto each = (float) ((double) available / (double) visible.size());
    bool changed = false;
    for (const auto& track : visible)
    {
        const auto before = track->getHeight();
        track->setHeight (each);
        changed = changed || std::abs (track->getHeight() - before) > trackcommandmanager_detail::heightChangeTolerance;
    }
    notifyHeightsChanged (changed);
}

// An empty function is allowed and makes fitAllTracksToViewportHeight do nothing.
void TrackCommandManager::setFitTracksAvailableHeightProvider (std::function<int()> provider)
{
    fitTracksAvailableHeightProvider = std::move (provider);
}

// An empty function is allowed here too; heights then change without a report.
void TrackCommandManager::setOnTrackHeightsChanged (std::function<void()> callback)
{
    onTrackHeightsChanged = std::move (callback);
}
