#include "Model/AddVideoToTrackAction.h"

#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/Video.h"
#include "Model/VideoFile.h"
#include "Model/VideoTrackState.h"

#include <memory>

bool AddVideoToTrackAction::run (Edit& edit, const Params& params)
{
    if (params.videoId.isEmpty() || params.videoFileId.isEmpty() || params.file == juce::File())
        return false;

    if (! (params.sourceInFrame < params.sourceOutFrame) || ! (params.timelineInFrame < params.timelineOutFrame) ||
        ! (params.sourceDurationFrames > 0))
        return false;

    // The mounted part must lie inside the file.
    if (params.sourceInFrame < 0 || params.sourceOutFrame > params.sourceDurationFrames)
        return false;

    auto file = std::make_shared<VideoFile> (params.videoFileId, params.file, params.name);
    Video video (params.videoId, std::move (file), params.sourceInFrame, params.sourceOutFrame, params.timelineInFrame,
                 params.timelineOutFrame, params.sourceDurationFrames);

    // The shots tile the mounted duration and are mapped onto the timeline one to one, so
    // both ranges must be equally long (the same rule a later move keeps).
    int64_t timelineLength = 0;
    if (__builtin_sub_overflow (params.timelineOutFrame, params.timelineInFrame, &timelineLength) ||
        timelineLength != video.getMountedDurationFrames())
        return false;

    if (! edit.getVideoTrackState().addVideo (std::move (video)))
        return false;

    edit.getEditState().bumpVideoTrackRevision();
    return true;
}
