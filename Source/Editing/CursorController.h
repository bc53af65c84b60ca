#pragma once

#include "Editing/PlayheadViewFollow.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>

class DebugTimerBinding;
class Edit;
class SelectionManager;

/** Keeps the edit cursor, the committed time selection and the transport's play position
    consistent, and makes the view follow them.

    While stopped, moving the cursor moves the play position with it. While playing they are
    independent; the controller remembers whether the user moved the cursor, and on the stop
    edge (handled once, by a 30 Hz timer) either sends playback back to the cursor or, with
    insertion-follows-playback, moves the cursor to where playback stopped.

    Every cursor and selection write goes to the edit state without undo. Without a
    transport the cursor is still written, but pointer placement and the stop edge do nothing.

    Message thread only; the transport fields it touches are atomics shared with the device
    callback.
*/
class CursorController : private juce::Timer
{
public:
    /** Starts the stop-edge timer at once unless the "CursorController" debug timer switch is off. */
    CursorController (Edit& edit, SelectionManager& selectionManager);
    ~CursorController() override;

    int64_t getCursorSample() const;

    /** Moves the cursor; while stopped the play position follows. Rewriting the current
        value still refreshes the automation curves. */
    void setCursorSample (int64_t sample);

    /** Where the play command starts playback: the cursor. Forgets cursor moves made during
        the previous playback. */
    int64_t onPlayRequested();

    /** Commits [min, max] as the time selection, or clears it when a == b. During playback
        this counts as moving the cursor. */
    void onSelectionRangeChanged (int64_t a, int64_t b);
    void onSelectionCleared();

    /** UI refresh tick: while playing, pages the view to keep the playhead visible. */
    void onPlaybackTick (int64_t playheadSample);
    bool shouldFollowPlayhead() const;

    /** Pointer gestures on the ruler or a lane: the cursor goes where the pointer is (a seek
        during playback), and the view nudges at its edges. */
    void onPointerDown (int64_t pressSample, int64_t sample);
    void onPointerDrag (int64_t sample);
    /** Nothing while playing, or for a click that did not move (the press handled it). */
    void onPointerUp (int64_t pressSample, int64_t sample, bool dragged);

    /** Page-follows the sample; commands call it after moving the cursor or selection. */
    void ensureCursorVisible (int64_t sample);

    /** The stop-edge step the timer runs; public so that tests need no message loop. */
    void handleStopEdge();

    bool isCursorMovedDuringPlayback() const noexcept { return cursorMovedDuringPlayback; }

private:
    //==============================================================================
    void timerCallback() override { handleStopEdge(); }
    /** Writes the cursor, refreshing the automation curves when the value is unchanged
        (an unchanged property raises no change for the engine to react to). */
    void writeCursor (int64_t sample);
    void placeCursorByUser (int64_t sample);

    Edit& edit;
    SelectionManager& selectionManager;
    PlayheadViewFollow viewFollow;
    bool cursorMovedDuringPlayback = false;
    std::unique_ptr<DebugTimerBinding> timerBinding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CursorController)
};
