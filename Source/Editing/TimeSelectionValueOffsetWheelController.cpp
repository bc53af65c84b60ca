/*
 * Turns a series of wheel steps into one growing offset that a single delegate previews and
 * finally commits. The optional session is the whole state: it is empty until a delegate accepts,
 * then holds that delegate's index and the running total.
 */
#include "Editing/TimeSelectionValueOffsetWheelController.h"

#include "Editing/SelectionManager.h"
#include "Model/Edit.h"

#include <cmath>

TimeSelectionValueOffsetWheelController::TimeSelectionValueOffsetWheelController (Edit& e, SelectionManager& s)
    : edit (e), selection (s)
{
}

void TimeSelectionValueOffsetWheelController::addDelegate (IWheelTimeSelectionOffsetDelegate& delegate)
{
    delegates.push_back (&delegate);
}

WheelTimeSelectionOffsetContext TimeSelectionValueOffsetWheelController::makeContext() const
{
    WheelTimeSelectionOffsetContext context;
    if (const auto range = edit.getEditState().getSelectionRange())
    {
        context.start = range->start;
        context.end = range->end;
    }
    context.automationViewTrackIds = selection.getSelectedAutomationViewTrackIds();
    context.contentViewTrackIds = selection.getSelectedContentViewTrackIds();
    return context;
}

bool TimeSelectionValueOffsetWheelController::handleWheelDelta (float delta)
{
    // A NaN or infinity would stay in the running total for the rest of the session, so it is
    // refused before anything changes.
    if (! std::isfinite (delta) || delta == 0.0f)
        return false;

    if (! activeSession)
    {
        const auto range = edit.getEditState().getSelectionRange();
        if (! range || range->start >= range->end)
            return false;

        const auto context = makeContext();
        for (size_t i = 0; i < delegates.size(); ++i)
        {
            // A delegate that declines in begin does not end the search; the next one is asked.
            if (delegates[i]->shouldHandle (context) && delegates[i]->begin (context))
            {
                activeSession = ActiveSession {i, 0.0f};
                break;
            }
        }
        if (! activeSession)
            return false;
    }

    // The delegate receives the total, not the step: deltas 1, 1 and -1 give about 0.05, 0.10 and
    // 0.05.
    activeSession->offset = std::fma (delta, 0.05f, activeSession->offset);
    delegates[activeSession->delegateIndex]->update (activeSession->offset);
    return true;
}

void TimeSelectionValueOffsetWheelController::commitActiveSession()
{
    if (! activeSession)
        return;

    const auto index = activeSession->delegateIndex;
    // Cleared before the commit, so a call back into this controller from the delegate finds no
    // running session and cannot commit twice.
    activeSession.reset();
    delegates[index]->commit();
}
