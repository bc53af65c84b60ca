/*
 * Drops a video from the edit by its id as given, and moves the revision only after a removal
 * succeeded.
 */
#include "Model/RemoveVideoAction.h"

#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/VideoTrackState.h"

bool RemoveVideoAction::run (Edit& edit, const juce::String& videoId)
{
    if (videoId.trim().isEmpty())
        return false;

    if (! edit.getVideoTrackState().removeVideoById (videoId))
        return false;

    edit.getEditState().bumpVideoTrackRevision();
    return true;
}
