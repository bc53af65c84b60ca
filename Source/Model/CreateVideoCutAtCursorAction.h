#pragma once

class Edit;

/** Cuts the shot under the edit cursor at the cursor's frame: the left part keeps the
    shot's id and name, the right part is named by appending " B". Not undoable.

    Message thread only.
*/
class CreateVideoCutAtCursorAction
{
public:
    CreateVideoCutAtCursorAction() = delete;

    /** True when a shot lies under the cursor and the cursor is strictly inside it (the
        first frame of a shot is no cut point). */
    static bool canRun (Edit& edit);

    /** Makes the cut and bumps the video track revision; false and unchanged otherwise. */
    static bool run (Edit& edit);
};
