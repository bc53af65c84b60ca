#pragma once

#include "Model/ClipGainEnvelope.h"
#include "Model/Edit.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

// The four clip-gain point commands of the clip-gain curve overlay. Each checks its
// arguments, builds its action over all targets, opens a transaction named after itself
// when the mode is NewTransaction (JoinTransaction acts inside the open one), and returns
// the undo manager's result of performing the action: false when no clip changed, in which
// case no undo step is recorded. Message thread only.

/** "Delete Clip Gain Point". */
class DeleteClipGainPointCommand
{
public:
    explicit DeleteClipGainPointCommand (Edit& editToUse) : edit (editToUse) {}

    /** False for a negative sample or no targets. */
    bool run (const std::vector<ClipGainTarget>& targets, int64_t sample, Edit::TransactionMode mode) const;

private:
    Edit& edit;
};

/** "Insert Clip Gain Point". */
class InsertClipGainPointCommand
{
public:
    explicit InsertClipGainPointCommand (Edit& editToUse) : edit (editToUse) {}

    /** False for a negative sample or no targets; the value is clamped by the envelope. */
    bool run (const std::vector<ClipGainTarget>& targets, int64_t sample, float value,
              Edit::TransactionMode mode) const;

private:
    Edit& edit;
};

/** "Move Clip Gain Point". */
class MoveClipGainPointCommand
{
public:
    explicit MoveClipGainPointCommand (Edit& editToUse) : edit (editToUse) {}

    /** False for a negative from or to sample or no targets. */
    bool run (const std::vector<ClipGainTarget>& targets, int64_t fromSample, int64_t toSample, float value,
              Edit::TransactionMode mode) const;

private:
    Edit& edit;
};

/** "Move Clip Gain Segment Value". */
class MoveClipGainSegmentValueCommand
{
public:
    explicit MoveClipGainSegmentValueCommand (Edit& editToUse) : edit (editToUse) {}

    /** False for a negative start, a negative end, a non-finite delta or no targets. */
    bool run (const std::vector<ClipGainTarget>& targets, int64_t startSample, std::optional<int64_t> endSample,
              float delta, Edit::TransactionMode mode) const;

private:
    Edit& edit;
};
