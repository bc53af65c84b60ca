#pragma once

class Edit;

/** Merges the shot under the edit cursor into the shot before it; the merged shot keeps
    the previous shot's id and name. Not undoable.

    Message thread only.
*/
class MergeVideoShotWithPreviousAction
{
public:
    MergeVideoShotWithPreviousAction() = delete;

    /** True when a shot lies under the cursor and it is not its video's first shot. */
    static bool canRun (Edit& edit);

    /** Makes the merge and bumps the video track revision; false and unchanged otherwise. */
    static bool run (Edit& edit);
};
