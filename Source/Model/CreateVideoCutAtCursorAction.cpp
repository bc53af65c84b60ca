/*
 * Cuts in two the shot that lies under the edit cursor. canRun asks the shot itself whether a
 * split at that frame gives a result; run resolves the cursor afresh and splits through the owning
 * video, so it does not rely on canRun having been called.
 */
#include "Model/CreateVideoCutAtCursorAction.h"

#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/VideoShotActionContext.h"
#include "Model/VideoTrackState.h"

bool CreateVideoCutAtCursorAction::canRun (Edit& edit)
{
    const auto current = VideoShotActionContext::resolveCurrentShotAtCursor (edit);
    if (! current.has_value())
        return false;

    const auto context = edit.getVideoTrackState().resolveShotAtTimelineFrame (current->timelineFrame);
    if (! context.has_value() || context->shot == nullptr)
        return false;

    return context->shot
        ->splitAtVideoLocalFrame (current->mountedFrame,
                                  VideoShotActionContext::deriveRightShotName (current->shotName))
        .has_value();
}

bool CreateVideoCutAtCursorAction::run (Edit& edit)
{
    const auto current = VideoShotActionContext::resolveCurrentShotAtCursor (edit);
    if (! current.has_value())
        return false;

    auto* video = edit.getVideoTrackState().findVideoById (current->videoId);
    if (video == nullptr)
        return false;

    if (! video->splitShotAtLocalFrame (current->shotId, current->mountedFrame,
                                        VideoShotActionContext::deriveRightShotName (current->shotName)))
        return false;

    // Reached only once the split has gone through, so a refused cut leaves the revision as it
    // was.
    edit.getEditState().bumpVideoTrackRevision();
    return true;
}
