#pragma once

#include "Automation/ClipGainUndoableAction.h"

#include <cstdint>
#include <optional>
#include <vector>

// The five undoable clip-gain edits. Each applies one ClipGainActions operation to every
// target clip (targets that name no clip are skipped) under the owning track's clip lock;
// ClipGainUndoableAction does the snapshots, undo and redo. Message thread only.

/** Deletes the point at a session sample. */
class DeleteClipGainPointAction : public ClipGainUndoableAction
{
public:
    DeleteClipGainPointAction (Edit& edit, std::vector<ClipGainTarget> targets, int64_t sample);
};

/** Inserts a point, or sets the value of the point already at that sample. */
class InsertClipGainPointAction : public ClipGainUndoableAction
{
public:
    InsertClipGainPointAction (Edit& edit, std::vector<ClipGainTarget> targets, int64_t sample, float value);
};

/** Moves the point at `fromSample` towards `toSample`, giving it the value. */
class MoveClipGainPointAction : public ClipGainUndoableAction
{
public:
    MoveClipGainPointAction (Edit& edit, std::vector<ClipGainTarget> targets, int64_t fromSample, int64_t toSample,
                             float value);
};

/** Adds a delta to the value at the start and, when given, the end of a segment. */
class MoveClipGainSegmentValueAction : public ClipGainUndoableAction
{
public:
    MoveClipGainSegmentValueAction (Edit& edit, std::vector<ClipGainTarget> targets, int64_t startSample,
                                    std::optional<int64_t> endSample, float delta);
};

/** Adds an offset to the curve over [start, end), clipped to each clip. */
class OffsetClipGainPointsInRangeAction : public ClipGainUndoableAction
{
public:
    OffsetClipGainPointsInRangeAction (Edit& edit, std::vector<ClipGainTarget> targets, int64_t start, int64_t end,
                                       float offset);

    /** ClipGainActions::applyOffsetToEnvelope, for previews that work on copies. Any
        thread, on an envelope the caller owns. */
    static bool applyOffsetToEnvelope (ClipGainEnvelope& envelope, int64_t a, int64_t b, float offset,
                                       int64_t clipStart, int64_t clipEnd);
};
