#pragma once

#include <juce_core/juce_core.h>

class Edit;

/** Moves one clip in time so that its start, or its end, lands on the edit cursor, as one
    undo step "Move Clip To Cursor" (the clip overwrites what it lands on). A clip that
    would start before 0 starts at 0.

    Message thread only.
*/
class MoveClickedClipToCursorCommand
{
public:
    explicit MoveClickedClipToCursorCommand (Edit& edit);

    /** True when the clip moved. False, with no undo step, for empty ids, a negative
        cursor, a clip not on that audio track, or a clip already in place. */
    bool run (const juce::String& clipId, const juce::String& trackId, bool endOnCursor) const;

private:
    Edit& edit;

    JUCE_DECLARE_NON_COPYABLE (MoveClickedClipToCursorCommand)
};
