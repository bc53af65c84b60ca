#pragma once

#include <juce_core/juce_core.h>

class Edit;

/** Renames the shot under the edit cursor. Not undoable.

    Message thread only.
*/
class RenameCurrentVideoShotAction
{
public:
    RenameCurrentVideoShotAction() = delete;

    /** Gives the shot under the cursor the trimmed name and bumps the video track
        revision; false and unchanged when no shot lies under the cursor or the name is
        empty after trimming. */
    static bool run (Edit& edit, const juce::String& newName);
};
