/*
 * Merges the shot at the cursor into the one before it; run resolves the shot again for itself, so
 * it does not depend on an earlier canRun.
 */
#include "Model/MergeVideoShotWithPreviousAction.h"

#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/VideoShotActionContext.h"
#include "Model/VideoTrackState.h"

bool MergeVideoShotWithPreviousAction::canRun (Edit& edit)
{
    const auto current = VideoShotActionContext::resolveCurrentShotAtCursor (edit);
    if (! current.has_value())
        return false;

    const auto context = edit.getVideoTrackState().resolveShotAtTimelineFrame (current->timelineFrame);
    return context.has_value() && context->shotIndex > 0;
}

bool MergeVideoShotWithPreviousAction::run (Edit& edit)
{
    const auto current = VideoShotActionContext::resolveCurrentShotAtCursor (edit);
    if (! current.has_value())
        return false;

    auto* video = edit.getVideoTrackState().findVideoById (current->videoId);
    if (video == nullptr || ! video->mergeShotWithPrevious (current->shotId))
        return false;

    // Reached only after a successful merge, so a refused one leaves the revision as it was.
    edit.getEditState().bumpVideoTrackRevision();
    return true;
}
