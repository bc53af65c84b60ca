/*
 * Turns a clicked clip and the edit cursor into a move list with one entry, and leaves planning
 * and overlap handling to MoveSelectedClipsAction. Source and destination are the same track, so
 * only the clip's time changes.
 */
#include "Editing/MoveClickedClipToCursorCommand.h"

#include "Editing/ClipRangeActions.h"
#include "Editing/MoveSelectedClipsAction.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/EditState.h"

#include <algorithm>

MoveClickedClipToCursorCommand::MoveClickedClipToCursorCommand (Edit& e) : edit (e) {}

bool MoveClickedClipToCursorCommand::run (const juce::String& clipId, const juce::String& trackId,
                                          bool endOnCursor) const
{
    const auto cursor = edit.getEditState().getCursorSample();
    if (clipId.isEmpty() || trackId.isEmpty() || cursor < 0)
        return false;

    const auto* track = findAudioTrack (edit, trackId);
    const auto* clip = track != nullptr ? findFirstClipById (*track, clipId) : nullptr;
    if (clip == nullptr)
        return false;

    // With the cursor at 1000, a clip of 400 samples gets start 600 when its end goes on the
    // cursor, else 1000. With the cursor at 300 the first case gives -100, which the action's
    // planning shifts to 0.
    const auto target = endOnCursor ? cursor - clip->getClipLength() : cursor;

    // The move starts a clip that would begin before 0 at 0: a clip already there stays
    // too, and leaves no step.
    if (clip->getSessionStartSample() == std::max<int64_t> (0, target))
        return false;

    auto& undoManager = edit.getUndoManager();
    undoManager.beginNewTransaction ("Move Clip To Cursor");
    return undoManager.perform (new MoveSelectedClipsAction (
        edit, {trackId}, {MoveSelectedClipsAction::ClipMove {clipId, trackId, trackId, target}}));
}
