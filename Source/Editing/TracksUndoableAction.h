#pragma once

#include "Model/AudioTrackContentSnapshot.h"
#include "Model/TrackFormatChange.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

class AudioTrack;
class Edit;

/** The undoable change of the clips and crossfades of some audio tracks. It names the
    tracks it may touch and carries one edit function for one track. The first perform runs
    the function on every named audio track (in the edit's track order, once per track
    whatever the id list repeats) while recording what each track's commits change; undo and
    redo put the recorded stretches back, so the function never runs twice and clip and
    crossfade ids survive.

    A first perform that changes nothing logs one line and returns false, so the undo
    manager keeps no step. The action keeps the changes as they are: value copies of the
    stretches of each track's lists that the edit touched, before and after. One perform,
    undo or redo costs what those stretches hold, not what the tracks hold.

    An edit that gives a track another channel format (a file of other channels laid on it)
    changes with it the track's native parameters, their automation and the lane it shows
    (TrackFormatChange): the action keeps those too, undo puts them back after the content
    and redo takes them again, each with the values the track held of them when the other
    one ran (values moved outside the history since the first run are not lost). A changed
    format counts as a change. Edits that change no
    format pay only for reading the formats.

    Message thread only; every write happens under the tracks' clip locks (track operations
    take them), never while listeners hear.

    Its size for the undo manager is the bytes its changes hold, so that the edit's history
    is bounded in memory whatever the tracks hold (Edit::undoHistoryBytes).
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

    /** The first run, or a redo. A redo whose restore is refused (see restoreChanges) logs
        why, changes nothing and tells the edit's undo manager (EditUndoManager::refuse, whose
        answer it returns: false outside the manager's redo). */
    bool perform() override;
    /** Puts the track back as it was; a refused restore logs why, changes nothing and tells
        the edit's undo manager, as a refused redo does. */
    bool undo() override;

    /** The bytes the changes hold, measured once after the first run (at least 1, capped
        at an eighth of the int range): the edit's undo manager bounds its history by
        bytes. */
    int getSizeInUnits() override;

    /** The bytes the changes hold (an estimate of strings and vectors); for measurements. */
    size_t getSnapshotBytes() const;

    /** What the first perform changed, one entry per changed track in the edit's order. */
    const std::vector<AudioTrackContentChange>& getChanges() const noexcept { return changes; }

    /** The channel formats the first perform changed, one entry per track in the edit's order. */
    const std::vector<TrackFormatChange>& getFormatChanges() const noexcept { return formatChanges; }

protected:
    Edit& edit;

private:
    std::vector<juce::String> trackIds;
    VoidEditFunction voidEdit;
    BoolEditFunction boolEdit;
    std::vector<AudioTrackContentChange> changes;
    std::vector<TrackFormatChange> formatChanges;
    bool hasAfterSnapshots = false;
    size_t sizeInBytes = 0;

    /** Puts the content, then the formats, back (toBefore: as before the first run). */
    bool restore (bool toBefore, const juce::String& what);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TracksUndoableAction)
};

//==============================================================================
// Shared by every snapshot action. Message thread only.

std::unordered_set<juce::String> makeTrackIdSet (const std::vector<juce::String>& trackIds);

/** Snapshots of the named audio tracks, in the edit's track order. */
std::vector<AudioTrackContentSnapshot> snapshotTracks (const Edit& edit, const std::vector<juce::String>& trackIds);

/** Runs the edit on each track while recording what it changes there: the changes of the
    tracks that changed (AudioTrackContentChange::changesAnything), and whether the edit
    reported a change (the bool form's results; the void form counts every run). */
std::pair<std::vector<AudioTrackContentChange>, bool>
recordTrackChanges (const std::vector<AudioTrack*>& tracks, const std::function<bool (AudioTrack&)>& edit);

/** Puts each change back onto its track (toBefore: as before the edit, else as after it),
    each track in one commit; a missing track is skipped. All or nothing: when any track does
    not hold what its change expects, a clip cannot be rebuilt or a track is being written on
    this thread, one line says which and why ("[TracksUndoableAction] <what> refused for track
    ..."), no track changes and the result is false; `refusal`, when given, receives the
    reason for the user. */
bool restoreChanges (Edit& edit, const std::vector<AudioTrackContentChange>& changes, bool toBefore,
                     const juce::String& what, juce::String* refusal = nullptr);

/** Puts each snapshot back onto its track, each track in one commit; a missing track is
    skipped. All or nothing: when any snapshot's content cannot be rebuilt, or a track is
    being written on this thread, one line says which and why ("[TracksUndoableAction]
    <what> refused for track ..."), no track changes and the result is false; `refusal`, as
    for restoreChanges. */
bool restoreSnapshots (Edit& edit, const std::vector<AudioTrackContentSnapshot>& snapshots,
                       const juce::String& what = "restore", juce::String* refusal = nullptr);

/** The audio tracks of the edit, in its track order, whose ids are in the set. */
std::vector<AudioTrack*> findAudioTracks (const Edit& edit, const std::unordered_set<juce::String>& ids);

/** The audio track with the id, or null. */
AudioTrack* findAudioTrack (const Edit& edit, const juce::String& trackId);
