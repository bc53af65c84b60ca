/*
 * Turns requests in user terms (a file, the edit cursor, a typed timecode) into timeline frames
 * and video ids, then hands them to the model's video actions. Adding is a two-step operation,
 * mount and first shot, that takes the mount back when the second step fails. The commands that
 * convert between samples and frames use the edit state's timecode rates, and give up with false
 * before reaching an action when a conversion yields nothing.
 */
#include "Editing/VideoCommands.h"

#include "Model/AddVideoToTrackAction.h"
#include "Model/Edit.h"
#include "Model/EnsureInitialVideoShotAction.h"
#include "Model/RemoveVideoAction.h"
#include "Model/SetVideoStartTimecodeAction.h"
#include "Model/Timecode.h"
#include "Model/Uuid.h"
#include "Model/Video.h"
#include "Model/VideoTrackState.h"


//==============================================================================
AddVideoToProjectCommand::AddVideoToProjectCommand (Edit& e) : edit (e) {}

bool AddVideoToProjectCommand::run (const Request& request) const
{
    // A default File has an empty path, so this tests that a path was given, not that the file
    // exists on disk.
    if (request.file == juce::File() || request.durationFrames < 1)
        return false;

    AddVideoToTrackAction::Params params;
    // The id is generated here rather than returned by the action, because the shot step and the
    // rollback below both need it to name this video.
    params.videoId = uuid::generate_uuid_v4();
    params.videoFileId = uuid::generate_uuid_v4();
    params.file = request.file;
    params.name = request.name.isNotEmpty() ? request.name : request.file.getFileNameWithoutExtension();
    // The out frames are exclusive. A start of 100 and a duration of 250 give source 0 to 250 and
    // timeline 100 to 350, so the last frame covered is 349.
    params.sourceInFrame = 0;
    params.sourceOutFrame = request.durationFrames;
    params.timelineInFrame = request.startFrame;
    params.timelineOutFrame = request.startFrame + request.durationFrames;
    params.sourceDurationFrames = request.durationFrames;

    if (! AddVideoToTrackAction::run (edit, params))
        return false;

    if (EnsureInitialVideoShotAction::run (edit, params.videoId, "Shot 1"))
        return true;

    // No video may stay mounted without a shot.
    edit.getVideoTrackState().removeVideoById (params.videoId);
    // The rollback edits the track state directly instead of running an action, so the revision is
    // bumped by hand.
    edit.getEditState().bumpVideoTrackRevision();
    return false;
}

//==============================================================================
RemoveVideoAtCursorCommand::RemoveVideoAtCursorCommand (Edit& e) : edit (e) {}

bool RemoveVideoAtCursorCommand::run() const
{
    // Rounding down picks the frame the cursor is inside. At 48000 Hz and 25 fps a frame lasts
    // 1920 samples, so sample 3839 is still in frame 1; rounding to nearest would give 2.
    const auto frame = Timecode::samplesToFrames (edit.getEditState().getCursorSample(),
                                                  edit.getEditState().getTimecodeRates(), Timecode::FrameRounding::down);
    if (! frame.has_value())
        return false;

    const auto* video = edit.getVideoTrackState().findVideoForTimelineFrame (*frame);
    if (video == nullptr)
        return false;

    return RemoveVideoAction::run (edit, video->getId());
}

//==============================================================================
SetVideoStartTimecodeCommand::SetVideoStartTimecodeCommand (Edit& e) : edit (e) {}

bool SetVideoStartTimecodeCommand::run (const juce::String& timecodeText) const
{
    const auto rates = edit.getEditState().getTimecodeRates();
    const auto samples = Timecode::parseTimecodeToSamples (timecodeText.trim(), rates);
    if (! samples)
        return false;

    // A frame need not be a whole number of samples: at 48000 Hz and 30000/1001 fps it lasts
    // 1601.6. If frame 1 arrives as sample 1601, rounding down would give frame 0, while nearest
    // gives 1.
    const auto frame = Timecode::samplesToFrames (*samples, rates, Timecode::FrameRounding::nearest);
    if (! frame.has_value())
        return false;

    return SetVideoStartTimecodeAction::run (edit, *frame);
}
