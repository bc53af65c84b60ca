#include "Model/RenameCurrentVideoShotAction.h"

#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/VideoShotActionContext.h"
#include "Model/VideoTrackState.h"

bool RenameCurrentVideoShotAction::run (Edit& edit, const juce::String& newName)
{
    const auto current = VideoShotActionContext::resolveCurrentShotAtCursor (edit);
    if (! current.has_value())
        return false;

    auto* video = edit.getVideoTrackState().findVideoById (current->videoId);
    if (video == nullptr || ! video->renameShot (current->shotId, newName))
        return false;

    edit.getEditState().bumpVideoTrackRevision();
    return true;
}
