#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class EditState;

/** Which edit tool is in effect for a set of modifier keys: the one rule every lane, clip
    view and the time selection overlay ask, so that cursors and gestures always agree.

    Message thread only (it reads the edit state).
*/
class CursorLookController
{
public:
    /** True when the time selection tool is in effect: the stored tool ("timeSelection" when
        none is stored), flipped between "timeSelection" and "objectSelection" while Command
        (Ctrl) is held; any other tool id stays as it is. */
    static bool isTimeSelectionToolActive (const EditState& editState, const juce::ModifierKeys& modifiers);
};
