/*
 * Looks the video up by id and leaves the decision about its first shot to the video itself.
 */
#include "Model/EnsureInitialVideoShotAction.h"

#include "Model/Edit.h"
#include "Model/Video.h"
#include "Model/VideoTrackState.h"

bool EnsureInitialVideoShotAction::run (Edit& edit, const juce::String& videoId, const juce::String& shotName)
{
    // Trimmed for this test only; the lookup below takes the id as given.
    if (videoId.trim().isEmpty())
        return false;

    auto* video = edit.getVideoTrackState().findVideoById (videoId);
    if (video == nullptr)
        return false;

    return video->addInitialShotIfEmpty (shotName);
}
