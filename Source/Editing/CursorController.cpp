/*
 * Coordinates three pieces of state: the cursor and selection in the edit state, the transport's
 * atomic position and playing flag, and a local flag recording a move made during playback.
 * Commands and pointer gestures write the cursor, and touch the position according to whether
 * playback runs. A timer polls for the stop edge, where the local flag decides which side wins.
 * onPlayRequested must run before each playback, since nothing else clears that flag.
 */
#include "Editing/CursorController.h"

#include "Audio/Transport.h"
#include "Automation/AutomationManager.h"
#include "Debug/DebugTimerBinding.h"
#include "Model/Edit.h"
#include "Model/EditState.h"

#include <algorithm>

CursorController::CursorController (Edit& editToUse, SelectionManager& selection)
    : edit (editToUse), selectionManager (selection), viewFollow (editToUse)
{
    // The integer division gives an interval of 33 ms.
    timerBinding = std::make_unique<DebugTimerBinding> (
        edit.getEditState().getDebugTimersRoot(), "CursorController",
        DebugTimerBinding::switching (*this, 1000 / 30),
        true);
}

CursorController::~CursorController()
{
    // The binding was handed this timer, so it goes first and stopTimer has the last word.
    timerBinding.reset();
    stopTimer();
}

int64_t CursorController::getCursorSample() const
{
    return edit.getEditState().getCursorSample();
}

void CursorController::writeCursor (int64_t sample)
{
    auto& state = edit.getEditState();
    // Read before the write, or the comparison below would always match. Writing 480 over 480
    // refreshes the curves here; writing 960 over 480 does not.
    const auto previous = state.getCursorSample();
    state.setCursorSample (sample);
    if (sample == previous)
        edit.getAutomationManager().getRtBridge().refreshAllFromLane();
}

void CursorController::setCursorSample (int64_t sample)
{
    writeCursor (sample);
    if (const auto& transport = edit.getTransport())
    {
        // Playback carries on undisturbed; the flag makes handleStopEdge return the position to
        // the new cursor.
        if (transport->playing.load())
            cursorMovedDuringPlayback = true;
        else
            transport->position.store (sample);
    }
}

int64_t CursorController::onPlayRequested()
{
    cursorMovedDuringPlayback = false;
    return getCursorSample();
}

void CursorController::onSelectionRangeChanged (int64_t a, int64_t b)
{
    // Set even when a equals b, so collapsing a selection during playback also counts as a move.
    if (const auto& transport = edit.getTransport(); transport != nullptr && transport->playing.load())
        cursorMovedDuringPlayback = true;

    auto& state = edit.getEditState();
    // The ends may arrive in either order: 900 and 300 are stored as 300..900.
    if (a == b)
        state.clearSelectionRange();
    else
        state.setSelectionRange (std::min (a, b), std::max (a, b));
}

void CursorController::onSelectionCleared()
{
    edit.getEditState().clearSelectionRange();
}

void CursorController::onPlaybackTick (int64_t playheadSample)
{
    if (shouldFollowPlayhead())
        viewFollow.followRightEdge (playheadSample);
}

bool CursorController::shouldFollowPlayhead() const
{
    const auto& transport = edit.getTransport();
    return transport != nullptr && transport->playing.load();
}

// Unlike setCursorSample, this moves the position even during playback. A press at 48000 while
// playing jumps there, and the flag then makes the stop return to 48000 too.
void CursorController::placeCursorByUser (int64_t sample)
{
    const auto& transport = edit.getTransport();
    if (transport == nullptr)
        return;

    // A placement during playback is a seek: the position moves too.
    transport->position.store (sample);
    writeCursor (sample);
    if (transport->playing.load())
        cursorMovedDuringPlayback = true;
    else
        transport->position.store (sample);
}

void CursorController::onPointerDown (int64_t, int64_t sample)
{
    onPointerDrag (sample);
}

void CursorController::onPointerDrag (int64_t sample)
{
    placeCursorByUser (sample);
    viewFollow.followBothEdges (sample);
}

void CursorController::onPointerUp (int64_t pressSample, int64_t sample, bool dragged)
{
    const auto& transport = edit.getTransport();
    // A drag that ends back on its press sample still passes, because dragged is true.
    if ((transport != nullptr && transport->playing.load()) || (sample == pressSample && ! dragged))
        return;

    if (transport != nullptr)
        placeCursorByUser (sample);
    else
        writeCursor (sample);
    viewFollow.followBothEdges (sample);
}

void CursorController::ensureCursorVisible (int64_t sample)
{
    viewFollow.followRightEdge (sample);
}

void CursorController::handleStopEdge()
{
    const auto& transport = edit.getTransport();
    if (transport == nullptr)
        return;

    juce::int64 stopSample = 0;
    // Consuming the edge means one stop is handled once, however often the timer fires.
    if (! transport->consumeStopEdge (stopSample))
        return;

    auto& state = edit.getEditState();
    // A move made during playback takes precedence over insertion-follows-playback. Otherwise,
    // with the cursor at 1000 and a stop at 5000, following moves the cursor to 5000 and drops the
    // selection, while not following sends the position back to 1000.
    if (cursorMovedDuringPlayback)
    {
        transport->position.store (state.getCursorSample());
    }
    else if (state.getInsertionFollowsPlayback())
    {
        state.clearSelectionRange();
        state.setCursorSample (stopSample);
    }
    else
    {
        transport->position.store (state.getCursorSample());
    }

    // The flag stays set until the next play request.
    viewFollow.followRightEdge (state.getCursorSample());
}
