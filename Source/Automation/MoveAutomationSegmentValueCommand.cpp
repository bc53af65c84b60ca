/*
 * Checks that the segment's points are where the caller says, then runs the shift as an undoable
 * action in a new transaction. The action repeats these checks on the committed points when it
 * runs.
 */
#include "Automation/MoveAutomationSegmentValueCommand.h"

#include "Automation/AutomationManager.h"
#include "Automation/MoveAutomationSegmentValueAction.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

MoveAutomationSegmentValueCommand::MoveAutomationSegmentValueCommand (Edit& editToUse) : edit (editToUse) {}

bool MoveAutomationSegmentValueCommand::moveSegmentValue (const ParameterId& id, juce::int64 startSample,
                                                          std::optional<juce::int64> endSample, float delta)
{
    if (! id.isValid() || startSample < 0 || (endSample.has_value() && *endSample <= startSample) ||
        ! std::isfinite (delta))
        return false;

    const auto points = edit.getAutomationManager().getAutomationLane (id);
    const auto it =
        std::find_if (points.begin(), points.end(), [startSample] (const auto& p) { return p.sample == startSample; });
    if (it == points.end())
        return false;
    // Testing for the end of the list first keeps the next point from being read when the start is
    // the last one.
    if (endSample.has_value() && (std::next (it) == points.end() || std::next (it)->sample != *endSample))
        return false;

    auto& undoManager = edit.getUndoManager();
    auto action = std::make_unique<MoveAutomationSegmentValueAction> (edit, id, startSample, endSample, delta);
    undoManager.beginNewTransaction ("Move Automation Segment Value");
    // A shift that clamping cancels out is noticed only in here, after the transaction was opened;
    // the result is then false.
    return undoManager.perform (action.release());
}
