#pragma once

#include "Automation/ParameterId.h"
#include "Model/ClipGainEnvelope.h"
#include "Model/Edit.h"

#include <cstdint>
#include <vector>

// The two range-offset commands of the wheel session and the curve editors. Each checks
// its arguments, builds its action, opens a transaction named after itself when the mode
// is NewTransaction and returns what the undo manager's perform returns (false when
// nothing changed: no undo step is left). Message thread only.

/** "Offset Automation Points In Range". */
class OffsetAutomationPointsInRangeCommand
{
public:
    explicit OffsetAutomationPointsInRangeCommand (Edit& editToUse) : edit (editToUse) {}

    /** False for a negative or empty range or no ids. */
    bool run (const std::vector<ParameterId>& ids, int64_t start, int64_t end, float offset,
              Edit::TransactionMode mode) const;

private:
    Edit& edit;
};

/** "Offset Clip Gain Points In Range". */
class OffsetClipGainPointsInRangeCommand
{
public:
    explicit OffsetClipGainPointsInRangeCommand (Edit& editToUse) : edit (editToUse) {}

    /** False for a negative or empty range, a non-finite offset or no targets. */
    bool run (const std::vector<ClipGainTarget>& targets, int64_t start, int64_t end, float offset,
              Edit::TransactionMode mode) const;

private:
    Edit& edit;
};
