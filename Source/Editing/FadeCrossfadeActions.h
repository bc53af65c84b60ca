#pragma once

#include "Editing/SelectionFadeResolvers.h"
#include "Editing/TracksUndoableAction.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

// Undoable actions that make and change fades and crossfades. Every change goes through a
// track operation or a snapshot restore, which hold the clip lock themselves. A first
// perform that changes nothing leaves no undo step. Message thread only.

/** Applies the fades and crossfades resolved from a time selection, each on its own track. */
class ApplyFadeFromSelectionAction : public TracksUndoableAction
{
public:
    ApplyFadeFromSelectionAction (Edit& edit, std::vector<juce::String> trackIds,
                                  std::vector<SelectionFadeRequest> requests);
};

/** Removes selected crossfades by id, per track. */
class DeleteSelectedCrossfadesAction : public TracksUndoableAction
{
public:
    DeleteSelectedCrossfadesAction (Edit& edit, std::vector<juce::String> trackIds,
                                    std::unordered_map<juce::String, std::vector<juce::String>> crossfadeIdsByTrack);
};

/** Moves the cuts of several crossfades; a cut beyond what the clips allow is clamped. */
class MoveSelectedCrossfadesAction : public TracksUndoableAction
{
public:
    struct MoveRequest
    {
        juce::String crossfadeId;
        juce::String trackId;
        int64_t newCutSample = 0;
    };

    MoveSelectedCrossfadesAction (Edit& edit, std::vector<juce::String> trackIds, std::vector<MoveRequest> moves);
};

/** An action on one track that keeps that track's snapshot itself. Undo and redo after the
    track was deleted, or whose restore is refused, tell the edit's undo manager
    (EditUndoManager::refuse) and return its answer. */
class OneTrackSnapshotAction : public juce::UndoableAction
{
public:
    bool perform() override;
    bool undo() override;

protected:
    /** The change: true when it changed the track. Runs on the first perform only. */
    using Change = std::function<bool (AudioTrack&)>;
    OneTrackSnapshotAction (Edit& edit, juce::String trackId, juce::String crossfadeId, bool valueInRange,
                            Change change);

private:
    bool restore (bool toBefore, const juce::String& what);

    Edit& edit;
    juce::String trackId;
    juce::String crossfadeId;
    bool valueInRange;
    Change change;
    /** What the change did to the track, kept as the change it is; empty when the track
        reported a change its commits did not make. */
    std::vector<AudioTrackContentChange> changes;
    bool hasAfterSnapshots = false;
};

/** Moves one crossfade's cut (clamped into what its clips allow), as a crossfade drag ends. */
class MoveCrossfadeCutAction : public OneTrackSnapshotAction
{
public:
    MoveCrossfadeCutAction (Edit& edit, juce::String trackId, juce::String crossfadeId, int64_t newCutSample);
};

/** Changes one crossfade's half length; 0 or less is refused before anything is copied. */
class TrimCrossfadeAction : public OneTrackSnapshotAction
{
public:
    TrimCrossfadeAction (Edit& edit, juce::String trackId, juce::String crossfadeId, int64_t newHalfLength);
};

/** Adds ConstantPower crossfades (exponent 2) from selection requests; a pair that already
    has a crossfade keeps its id but takes the new shape. A refused restore stops undo or
    redo at that track and tells the edit's undo manager, which takes the step back. */
class AddCrossfadeFromSelectionAction : public juce::UndoableAction
{
public:
    AddCrossfadeFromSelectionAction (Edit& edit, std::vector<SelectionCrossfadeRequest> requests);

    bool perform() override;
    bool undo() override;

private:
    std::vector<juce::String> requestTrackIds() const;
    bool restoreTracks (const std::vector<AudioTrackContentSnapshot>& snapshots);

    Edit& edit;
    std::vector<SelectionCrossfadeRequest> requests;
    std::vector<AudioTrackContentSnapshot> beforeSnapshots;
    std::vector<AudioTrackContentSnapshot> afterSnapshots;
    bool hasAfterSnapshots = false;
};
