#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The gesture protocol every value control follows: begin (value), update (value) for each
// drag event, end; Command gives a fine drag, and releasing it ends the gesture. Holds the
// callbacks (empty ones are skipped) and the drag state. Message thread.

class FaderGesture
{
public:
    std::function<void (float)> begin;
    std::function<void (float)> update;
    std::function<void()> end;

    /** A drag starts: fine when Command is held. Calls begin. */
    void start (float value, const juce::ModifierKeys& modifiers)
    {
        dragging = true;
        fine = modifiers.isCommandDown();
        if (begin)
            begin (value);
    }

    void callUpdate (float value) const
    {
        if (update)
            update (value);
    }

    /** An Alt-click reset: begin, update and end at once, no drag. */
    void runComplete (float value)
    {
        dragging = false;
        fine = false;
        if (begin)
            begin (value);
        callUpdate (value);
        if (end)
            end();
    }

    /** Ends the drag; end is called when one was active. */
    void finish()
    {
        const bool wasDragging = dragging;
        dragging = false;
        fine = false;
        if (wasDragging && end)
            end();
    }

    /** Releasing Command during a fine drag ends the gesture; true when it did. */
    bool finishIfFineReleased (const juce::ModifierKeys& modifiers)
    {
        if (! (dragging && fine && ! modifiers.isCommandDown()))
            return false;
        finish();
        return true;
    }

    /** Pressing Command during a coarse drag turns it fine; true when it did (the caller
        re-anchors so the value does not jump). */
    bool switchToFineIfCommand (const juce::ModifierKeys& modifiers)
    {
        if (! dragging || fine || ! modifiers.isCommandDown())
            return false;
        fine = true;
        return true;
    }

    bool isDragging() const noexcept { return dragging; }
    bool isFine() const noexcept { return fine; }

private:
    bool dragging = false;
    bool fine = false;
};
