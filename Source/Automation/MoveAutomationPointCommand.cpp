/*
 * Looks the point up in the edit's current lane, narrows the target to the gap between its
 * neighbours and performs the move as one undoable action. The lookups come before the transaction
 * opens, so a request refused here leaves the undo history alone.
 */
#include "Automation/MoveAutomationPointCommand.h"

#include "Automation/AutomationManager.h"
#include "Automation/MoveAutomationPointAction.h"

#include <algorithm>
#include <iterator>
#include <memory>

MoveAutomationPointCommand::MoveAutomationPointCommand (Edit& editToUse) : edit (editToUse) {}

bool MoveAutomationPointCommand::moveAutomationPoint (const ParameterId& id, juce::int64 fromSample,
                                                      juce::int64 toSample, float value)
{
    if (! id.isValid() || fromSample <= 0 || toSample < 0)
        return false;

    const auto points = edit.getAutomationManager().getAutomationLane (id);
    const auto it =
        std::find_if (points.begin(), points.end(), [fromSample] (const auto& p) { return p.sample == fromSample; });
    if (it == points.end())
        return false;

    // The point stays strictly between its neighbours, so the lane never collapses two
    // points into one.
    auto target = toSample;
    // With neighbours at 100 and 200, a target of 50 becomes 101 and a target of 250 becomes 199.
    if (it != points.begin() && target <= std::prev (it)->sample)
        target = std::prev (it)->sample + 1;
    if (std::next (it) != points.end() && target >= std::next (it)->sample)
        target = std::next (it)->sample - 1;
    target = std::max<juce::int64> (target, 0);

    const auto clamped = juce::jlimit (0.0f, 1.0f, value);
    // Compared after clamping: a point at 101 between 100 and 102 has no room, so it gets past
    // here only with a new value.
    if (target == fromSample && clamped == it->value)
        return false;

    auto& undoManager = edit.getUndoManager();
    auto action = std::make_unique<MoveAutomationPointAction> (edit, id, fromSample, target, clamped);
    undoManager.beginNewTransaction ("Move Automation Point");
    return undoManager.perform (action.release());
}
