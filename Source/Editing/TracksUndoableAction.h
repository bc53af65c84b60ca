#pragma once

#include "Model/AudioTrackContentSnapshot.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <unordered_set>
#include <vector>

class AudioTrack;
class Edit;

/** The undoable change of the clips and crossfades of some audio tracks. It names the
    tracks it may touch and carries one edit function for one track. The first perform
    snapshots every named audio track, runs the function on each (in the edit's track order,
    once per track whatever the id list repeats) and snapshots them again; undo and redo put
    the snapshots back, so the function never runs twice and clip and crossfade ids survive.

    A first perform that changes nothing logs one line and returns false, so the undo
    manager keeps no step. Snapshots are whole-track copies held for the action's life:
    the cost of one perform is linear in the named tracks' clips and gain points.

    Message thread only; every write happens under the tracks' clip locks (track operations
    and snapshot restores take them), never while listeners hear.

    Its size for the undo manager is the bytes its snapshots hold, so that the edit's
    history is bounded in memory whatever the tracks hold (Edit::undoHistoryBytes).
*/
class TracksUndoableAction : public juce::UndoableAction
{
public:
    /** Every run counts as a change. */
    using VoidEditFunction = std::function<void (AudioTrack&)>;
    /** True when it changed the track. */
    using BoolEditFunction = std::function<bool (AudioTrack&)>;

    TracksUndoableAction (Edit& edit, std::vector<juce::String> trackIds, VoidEditFunction editFunction);
    TracksUndoableAction (Edit& edit, std::vector<juce::String> trackIds, BoolEditFunction editFunction);
    ~TracksUndoableAction() override;

    /** The first run, or a redo. A redo whose restore is refused (see restoreSnapshots)
        logs why, changes nothing and tells the edit's undo manager (EditUndoManager::refuse,
        whose answer it returns: false outside the manager's redo). */
    bool perform() override;
    /** Puts the before-snapshots back; a refused restore logs why, changes nothing and
        tells the edit's undo manager, as a refused redo does. */
    bool undo() override;

    /** The bytes the snapshots hold, measured once after the first run (at least 1, capped
        at an eighth of the int range): the edit's undo manager bounds its history by
        bytes. */
    int getSizeInUnits() override;

    /** The bytes the snapshots hold (an estimate of strings and vectors); for measurements. */
    size_t getSnapshotBytes() const;

    const std::vector<AudioTrackContentSnapshot>& getBeforeSnapshots() const noexcept { return beforeSnapshots; }
    const std::vector<AudioTrackContentSnapshot>& getAfterSnapshots() const noexcept { return afterSnapshots; }

protected:
    Edit& edit;

private:
    std::vector<juce::String> trackIds;
    VoidEditFunction voidEdit;
    BoolEditFunction boolEdit;
    std::vector<AudioTrackContentSnapshot> beforeSnapshots;
    std::vector<AudioTrackContentSnapshot> afterSnapshots;
    bool hasAfterSnapshots = false;
    size_t sizeInBytes = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TracksUndoableAction)
};

//==============================================================================
// Shared by every snapshot action. Message thread only.

std::unordered_set<juce::String> makeTrackIdSet (const std::vector<juce::String>& trackIds);

/** Snapshots of the named audio tracks, in the edit's track order. */
std::vector<AudioTrackContentSnapshot> snapshotTracks (const Edit& edit, const std::vector<juce::String>& trackIds);

/** Puts each snapshot back onto its track, each track in one commit; a missing track is
    skipped. All or nothing: when any snapshot's content cannot be rebuilt, or a track is
    being written on this thread, one line says which and why ("[TracksUndoableAction]
    <what> refused for track ..."), no track changes and the result is false; `refusal`,
    when given, receives the reason for the user. */
bool restoreSnapshots (Edit& edit, const std::vector<AudioTrackContentSnapshot>& snapshots,
                       const juce::String& what = "restore", juce::String* refusal = nullptr);

/** The audio tracks of the edit, in its track order, whose ids are in the set. */
std::vector<AudioTrack*> findAudioTracks (const Edit& edit, const std::unordered_set<juce::String>& ids);

/** The audio track with the id, or null. */
AudioTrack* findAudioTrack (const Edit& edit, const juce::String& trackId);

/** An estimate of the bytes a snapshot holds. */
size_t estimateSnapshotBytes (const AudioTrackContentSnapshot& snapshot);
