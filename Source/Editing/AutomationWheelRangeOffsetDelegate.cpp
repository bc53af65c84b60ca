/*
 * Runs a wheel gesture as a session: begin stores the lanes' points, each update shows a preview
 * made from them, and commit or cancel ends the session. Both endings first put the stored points
 * back, so the preview itself never stays in the lanes. Without a session, the last three do
 * nothing.
 */
#include "Editing/AutomationWheelRangeOffsetDelegate.h"

#include "Automation/AutomationManager.h"
#include "Automation/OffsetAutomationPointsInRangeAction.h"
#include "Model/Edit.h"

#include <cmath>
#include <unordered_set>

AutomationWheelRangeOffsetDelegate::AutomationWheelRangeOffsetDelegate (Edit& e) : edit (e), command (e) {}

std::vector<ParameterId>
AutomationWheelRangeOffsetDelegate::collectParameterIds (const std::vector<juce::String>& trackIds) const
{
    std::vector<ParameterId> ids;
    // Two tracks can show the same lane; taken twice, it would be offset twice on commit.
    std::unordered_set<juce::String> seen;
    for (const auto& trackId : trackIds)
    {
        const auto id = edit.getEditState().getTrackSelectedAutomationParameterId (trackId);
        if (id && id->isValid() && seen.insert (id->toString()).second)
            ids.push_back (*id);
    }
    return ids;
}

bool AutomationWheelRangeOffsetDelegate::shouldHandle (const WheelTimeSelectionOffsetContext& context) const
{
    // Tests the same two conditions as begin, without starting anything.
    return context.hasRange() && ! collectParameterIds (context.automationViewTrackIds).empty();
}

bool AutomationWheelRangeOffsetDelegate::begin (const WheelTimeSelectionOffsetContext& context)
{
    if (! context.hasRange())
        return false;
    auto ids = collectParameterIds (context.automationViewTrackIds);
    if (ids.empty())
        return false;

    // Filled aside and moved in at the end, once nothing can refuse it any more.
    ActiveSession next;
    next.start = *context.start;
    next.end = *context.end;
    for (const auto& id : ids)
        next.baseline.emplace (id.toString(), edit.getAutomationManager().getCommittedPoints (id));
    // Moved only now, because the loop above still reads the ids.
    next.parameterIds = std::move (ids);
    session = std::move (next);
    return true;
}

void AutomationWheelRangeOffsetDelegate::restoreBaseline()
{
    auto& manager = edit.getAutomationManager();
    // Reads the session unchecked: callers make sure that there is one.
    for (const auto& id : session->parameterIds)
        if (const auto entry = session->baseline.find (id.toString()); entry != session->baseline.end())
            manager.restoreCommittedPoints (id, entry->second);
}

void AutomationWheelRangeOffsetDelegate::applyPreview()
{
    auto& manager = edit.getAutomationManager();
    for (const auto& id : session->parameterIds)
    {
        const auto definition = edit.getParameterStore().findParameter (id);
        const auto entry = session->baseline.find (id.toString());
        if (! definition || entry == session->baseline.end())
            continue;

        // Works on a copy, as the baseline must serve the next update. Offsets therefore do not
        // add up: 0.1 followed by 0.3 moves the points by 0.3.
        auto points = entry->second;
        if (OffsetAutomationPointsInRangeAction::applyOffsetToPointsInRange (*definition, session->start, session->end,
                                                                             session->offset, points))
            manager.restoreCommittedPoints (id, points);
    }
}

void AutomationWheelRangeOffsetDelegate::update (float offset)
{
    // An infinite or NaN offset is dropped and the last preview stays.
    if (! std::isfinite (offset) || ! session)
        return;

    session->offset = offset;
    // Needed for lanes that applyPreview leaves unwritten; they would keep the preview of the
    // previous offset.
    restoreBaseline();
    applyPreview();
}

void AutomationWheelRangeOffsetDelegate::commit()
{
    if (! session)
        return;

    // The command has to start from the original points, or its undo would lead back to the
    // preview.
    restoreBaseline();
    // The session is closed before the command runs, so code called from it sees none active. If
    // no update came, the offset is 0.
    const auto finished = std::move (*session);
    session.reset();
    command.run (finished.parameterIds, finished.start, finished.end, finished.offset,
                 Edit::TransactionMode::NewTransaction);
}

void AutomationWheelRangeOffsetDelegate::cancel()
{
    if (! session)
        return;

    restoreBaseline();
    session.reset();
}
