#pragma once

#include "Editing/IWheelTimeSelectionOffsetDelegate.h"

#include <cstddef>
#include <optional>
#include <vector>

class Edit;
class SelectionManager;

/** Runs the wheel session over the time selection: the first wheel step offers the
    selection to the delegates in priority order, the first that takes it serves the
    session, and every step adds delta x 0.05 to the offset it previews. Later selection
    changes do not reach a running session; commitActiveSession ends it with one undo
    step (the main window calls it on every key press, key state change and mouse press).

    Message thread only.
*/
class TimeSelectionValueOffsetWheelController
{
public:
    TimeSelectionValueOffsetWheelController (Edit& edit, SelectionManager& selection);

    /** Appends a delegate (not owned; it must outlive the controller's use of it). */
    void addDelegate (IWheelTimeSelectionOffsetDelegate& delegate);

    /** True when the step was taken as an offset; false (the view scrolls instead) for a
        zero or non-finite delta, or when no session runs and none can start. */
    bool handleWheelDelta (float delta);

    /** Commits and ends a running session; nothing otherwise. */
    void commitActiveSession();

    bool hasActiveSession() const noexcept { return activeSession.has_value(); }

private:
    //==============================================================================
    struct ActiveSession
    {
        size_t delegateIndex = 0;
        float offset = 0.0f;
    };

    WheelTimeSelectionOffsetContext makeContext() const;

    Edit& edit;
    SelectionManager& selection;
    std::vector<IWheelTimeSelectionOffsetDelegate*> delegates;
    std::optional<ActiveSession> activeSession;

    JUCE_DECLARE_NON_COPYABLE (TimeSelectionValueOffsetWheelController)
};
