/*
 * Both entry points end in runForShot: the cursor variant only resolves which video and shot are
 * meant, and the revision moves only once a rename went through.
 */
#include "Model/RenameCurrentVideoShotAction.h"

#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/VideoShotActionContext.h"
#include "Model/VideoTrackState.h"

bool RenameCurrentVideoShotAction::run (Edit& edit, const juce::String& newName)
{
    const auto current = VideoShotActionContext::resolveCurrentShotAtCursor (edit);
    return current.has_value() && runForShot (edit, current->videoId, current->shotId, newName);
}

bool RenameCurrentVideoShotAction::runForShot (Edit& edit, const juce::String& videoId, const juce::String& shotId,
                                               const juce::String& newName)
{
    auto* video = edit.getVideoTrackState().findVideoById (videoId);
    // The null test comes first, so renameShot is never called on a missing video.
    if (video == nullptr || ! video->renameShot (shotId, newName))
        return false;

    edit.getEditState().bumpVideoTrackRevision();
    return true;
}
