#pragma once

#include <cstdint>

class Edit;

/** Moves the video under the edit cursor to a new timeline start, keeping its mounted
    length. Not undoable.

    Message thread only.
*/
class SetVideoStartTimecodeAction
{
public:
    SetVideoStartTimecodeAction() = delete;

    /** Moves the video under the cursor (taken as frame 0 when the sample rate or frame
        rate is not positive) to start at `newStartFrame` and bumps the video track
        revision. False and unchanged when no video lies under the cursor, the start
        would not change, or the video would overlap another one. */
    static bool run (Edit& edit, int64_t newStartFrame);
};
