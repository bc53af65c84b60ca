#pragma once

#include <functional>

// The gesture protocol every value control reports through: begin (value), update (value)
// for each drag event, end. Empty callbacks are skipped. Message thread.

struct FaderGestureCallbacks
{
    std::function<void (float)> begin;
    std::function<void (float)> update;
    std::function<void()> end;

    void callBegin (float value) const
    {
        if (begin)
            begin (value);
    }

    void callUpdate (float value) const
    {
        if (update)
            update (value);
    }

    void callEnd() const
    {
        if (end)
            end();
    }

    /** An Alt-click reset: begin, update and end at once. */
    void callCompleteGesture (float value) const
    {
        callBegin (value);
        callUpdate (value);
        callEnd();
    }
};
