#pragma once

#include <juce_core/juce_core.h>

class Edit;

/** Renames the shot under the edit cursor, or a shot named by its id. Not undoable.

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

    /** Gives the shot with that id in that video the trimmed name and bumps the video track
        revision; false and unchanged when the video or the shot is gone or the name is
        empty after trimming. A rename begun on the shot under the cursor ends here, so
        that moving the cursor meanwhile does not rename another shot. */
    static bool runForShot (Edit& edit, const juce::String& videoId, const juce::String& shotId,
                            const juce::String& newName);
};
