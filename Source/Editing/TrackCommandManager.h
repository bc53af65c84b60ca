#pragma once

#include "Model/TrackStates.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

class Edit;
class EditState;
class FolderTrack;
class Track;

/** The rules of the per-track mixer switches and of the stepped and fitted track heights.

    Every switch lives in the track's node of the edit state: arm, input monitoring, solo
    (0 off, 1 soloed, 2 off and solo-safe), the solo-safe flag, the user's mute and the
    effective mute that follows from solos and user mutes. Soloing a track solos its
    folders; soloing a folder solos everything below it.

    Undo: each user operation (the ones named after a command below) begins its own
    transaction on the edit's undo manager before it writes, so a solo click is undone on
    its own and never joins an earlier edit's step. The building blocks (setSoloStateInternal,
    clearAllSoloStates, updateMuteStates, the propagation steps) write inside whatever
    transaction their caller began. Heights are not undoable.

    Costs: a solo or mute operation is O(N) in the edit's tracks (the effective mutes are
    recomputed for all of them); switching a folder off also checks each of its ancestors
    for a remaining solo, O(depth x descendants).

    Message thread only.
*/
class TrackCommandManager
{
public:
    explicit TrackCommandManager (Edit& edit);

    //==============================================================================
    // Arm and input monitoring ("Set Arm", "Toggle Arm", "Set Input Monitoring",
    // "Toggle Input Monitoring")
    void setArmState (const juce::String& trackId, TrackArmState state);
    void toggleArmState (const juce::String& trackId);
    void setInputMonitoringState (const juce::String& trackId, TrackInputMonitoringState state);
    void toggleInputMonitoringState (const juce::String& trackId);

    //==============================================================================
    // Solo
    /** "Set Solo": writes the value as it is, then updates the mutes. */
    void setSoloState (const juce::String& trackId, TrackSoloState state);
    /** Writes the value only, in the caller's transaction. */
    void setSoloStateInternal (const juce::String& trackId, TrackSoloState state);
    /** "Set Solo": switches the track on (Soloed) or off (any other value) with its
        propagation, then updates the mutes. Nothing for an empty or unknown id. */
    void requestSoloState (const juce::String& trackId, TrackSoloState state);
    /** "Toggle Solo": in exclusive solo mode, soloing clears every other solo first. */
    void toggleSoloState (const juce::String& trackId);
    /** "Clear And Solo": clears every solo, then solos the track unless it was the one
        soloed before (so on a soloed track nothing stays soloed). */
    void clearAndSolo (const juce::String& trackId);
    /** "Toggle Solo Selection": shallowest tracks first (then in hierarchy order), each
        toggled from the state it has when its turn comes; exclusive mode solos them all
        after clearing. Mutes are updated once. */
    void toggleSoloSelection (const std::vector<juce::String>& trackIds);
    /** "Clear All Solo". */
    void clearAllSolo();
    /** Every track's solo to its disabled state, in the caller's transaction, without
        updating the mutes. */
    void clearAllSoloStates();
    /** "Toggle Solo Safe": flips the flag; an unsoloed track moves between 0 and 2, a
        soloed one stays soloed. */
    void toggleSoloSafeState (const juce::String& trackId);

    //==============================================================================
    // Mute
    /** "Set Mute": writes the effective mute directly (no recomputation). */
    void setMuteState (const juce::String& trackId, TrackMuteState state);
    /** "Set Mute": writes the user's mute, then updates the mutes. */
    void setUserMuteState (const juce::String& trackId, TrackMuteState state);
    /** "Toggle Mute": flips the user's mute between NotMuted and MutedByUser. */
    void toggleMuteState (const juce::String& trackId);
    /** "Toggle Mute Selection": toggles each id's user mute, then updates once. */
    void toggleMuteSelection (const std::vector<juce::String>& trackIds);
    /** Recomputes every track's effective mute, in the caller's transaction. */
    void updateMuteStates();

    //==============================================================================
    // Propagation (in the caller's transaction)
    /** The value a track's solo takes when switched off: SoloSafe for a solo-safe track,
        NotSoloed otherwise. */
    TrackSoloState getDisabledSoloState (const juce::String& trackId) const;
    /** Whether some track below the folder, at any depth, is soloed. */
    bool hasActiveSoloInFolder (const juce::String& folderId) const;
    void setFolderAndDescendantsSolo (const juce::String& folderId, TrackSoloState state);
    void setFolderAndDescendantsSoloDisabled (const juce::String& folderId);
    void applySoloOnAudio (const std::shared_ptr<Track>& track, bool solo);
    void applySoloOnFolder (const std::shared_ptr<FolderTrack>& folder, bool solo);

    /** The edit's track with the id; empty for an empty or unknown id. */
    std::shared_ptr<Track> getTrackById (const juce::String& trackId) const;

    //==============================================================================
    // Heights
    /** The keyboard size steps in pixels. */
    static constexpr float heightSteps[] = {20.0f, 40.0f, 60.0f, 80.0f, 120.0f, 160.0f,
                                            200.0f, 320.0f, 480.0f, 800.0f, 1200.0f};

    /** The next step above (up) or below the height; 0.001 px of slack so that a height
        a rounding away from a step counts as that step. */
    static float getSteppedTrackHeight (float height, bool up);
    void resizeSelectedTracksByHeightStep (const std::vector<juce::String>& trackIds, bool up);
    void resizeAllTracksByHeightStep (bool up);
    /** Shares the provider's height equally among the visible tracks (each keeps its
        20 px floor). Nothing without a provider, a height below 1 or visible tracks. */
    void fitAllTracksToViewportHeight();

    /** The height the track lanes have, in pixels; may be empty. */
    void setFitTracksAvailableHeightProvider (std::function<int()> provider);
    /** Called once after a height command changed at least one height; may be empty. */
    void setOnTrackHeightsChanged (std::function<void()> callback);

private:
    //==============================================================================
    juce::UndoManager* undo() const;
    void beginTransaction (const juce::String& name) const;
    /** For a known track: begins the named transaction and runs the write. */
    void writeSwitch (const juce::String& trackId, const juce::String& transactionName,
                      const std::function<void (EditState&)>& write);
    /** Calls visit for every track below the folder, at any depth, until it returns true;
        returns whether it did. */
    bool visitDescendants (const juce::String& folderId, const std::function<bool (const juce::String&)>& visit) const;
    int soloOf (const juce::String& trackId) const;
    void writeSolo (const juce::String& trackId, int state);
    void switchSolo (const std::shared_ptr<Track>& track, bool on);
    void switchOffAncestors (const Track& track);
    void toggleUserMute (const juce::String& trackId);
    void resizeByHeightStep (const std::vector<juce::String>& trackIds, bool up);
    void notifyHeightsChanged (bool changed) const;

    Edit& edit;
    std::function<int()> fitTracksAvailableHeightProvider;
    std::function<void()> onTrackHeightsChanged;

    JUCE_DECLARE_NON_COPYABLE (TrackCommandManager)
};
