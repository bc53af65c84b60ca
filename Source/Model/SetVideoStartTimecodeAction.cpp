/*
 * Turns the edit cursor into a timeline frame, looks up the video there and has the video track
 * state move it. Each step that fails returns early, so the revision is bumped only after a
 * successful move.
 */
#include "Model/SetVideoStartTimecodeAction.h"

#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/VideoShotActionContext.h"
#include "Model/VideoTrackState.h"

bool SetVideoStartTimecodeAction::run (Edit& edit, int64_t newStartFrame)
{
    const auto frame = VideoShotActionContext::getCursorTimelineFrame (edit, int64_t {0});
    if (! frame.has_value())
        return false;

    auto& videos = edit.getVideoTrackState();
    const auto* video = videos.findVideoForTimelineFrame (*frame);
    if (video == nullptr)
        return false;

    // Copy the id: the move may touch the video it points into.
    const auto videoId = video->getId();
    if (! videos.moveVideoStartFrame (videoId, newStartFrame))
        return false;

    edit.getEditState().bumpVideoTrackRevision();
    return true;
}
