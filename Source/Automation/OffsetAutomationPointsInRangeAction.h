#pragma once

#include "Automation/Automation.h"
#include "Automation/AutomationUndoableAction.h"
#include "Automation/ParameterDefinition.h"

#include <vector>

/** Adds an offset to the committed values inside [start, end) of every given lane while the
    curve outside the range stays as it was. Each lane's definition comes from the edit's
    parameter store; a lane without one is left alone.

    Message thread only.
*/
class OffsetAutomationPointsInRangeAction : public AutomationUndoableAction
{
public:
    OffsetAutomationPointsInRangeAction (Edit& edit, const std::vector<ParameterId>& ids, juce::int64 start,
                                         juce::int64 end, float offset);

    /** The pure computation of the offset, also used to preview it on copies. Anchors the
        curve's former values at start and end - 1 (which move with the range) and at
        start - 1 and end (which keep the curve outside unchanged; none before a range that
        starts at 0, none after one that ends at the largest sample), adds the offset to every
        point in [start, end) clamped to [0, 1], and leaves the list sorted with one point per
        sample. Returns whether the list differs from the incoming one in any point, exactly.
        False, leaving the points untouched, for an empty or negative range, a non-finite
        offset or a definition whose range start exceeds its end.
        Any thread: works only on its arguments. */
    static bool applyOffsetToPointsInRange (const ParameterDefinition& definition, juce::int64 start, juce::int64 end,
                                            float offset, std::vector<Automation::Point>& points);
};
