#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What a curve editor asks of its host component. Message thread.

/** The host's cursor and repaint hooks; an empty one is skipped. The editor names this
    record CurveEditor::Callbacks. */
struct CurveEditorCallbacks
{
    std::function<void (const juce::MouseCursor&)> onCursorChange; ///< sets the host's mouse cursor
    std::function<void()> onRepaintRequest;                        ///< asks the host to repaint
};
