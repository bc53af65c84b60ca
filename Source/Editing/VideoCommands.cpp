#include "Editing/VideoCommands.h"

#include "Audio/Transport.h"
#include "Model/AddVideoToTrackAction.h"
#include "Model/Edit.h"
#include "Model/EnsureInitialVideoShotAction.h"
#include "Model/RemoveVideoAction.h"
#include "Model/SetVideoStartTimecodeAction.h"
#include "Model/Timecode.h"
#include "Model/Uuid.h"
#include "Model/Video.h"
#include "Model/VideoTrackState.h"

#include <cmath>

namespace videocommands_detail
{
double sampleRateOf (const Edit& edit)
{
    const auto& transport = edit.getTransport();
    const auto rate = transport != nullptr ? (double) transport->sampleRate.load() : 0.0;
    return rate < 1.0 ? 48000.0 : rate;
}

/** Whether a double holds a value an int64 conversion is defined for. */
bool fitsInt64 (double value)
{
    constexpr double limit = 9223372036854775808.0; // 2^63
    return std::isfinite (value) && value >= -limit && value < limit;
}
} // namespace videocommands_detail

//==============================================================================
AddVideoToProjectCommand::AddVideoToProjectCommand (Edit& e) : edit (e) {}

bool AddVideoToProjectCommand::run (const Request& request) const
{
    if (request.file == juce::File() || request.durationFrames < 1)
        return false;

    AddVideoToTrackAction::Params params;
    params.videoId = uuid::generate_uuid_v4();
    params.videoFileId = uuid::generate_uuid_v4();
    params.file = request.file;
    params.name = request.name.isNotEmpty() ? request.name : request.file.getFileNameWithoutExtension();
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
    edit.getEditState().bumpVideoTrackRevision();
    return false;
}

//==============================================================================
RemoveVideoAtCursorCommand::RemoveVideoAtCursorCommand (Edit& e) : edit (e) {}

bool RemoveVideoAtCursorCommand::run() const
{
    const auto sampleRate = videocommands_detail::sampleRateOf (edit);
    const auto frameRate = (double) edit.getEditState().getFrameRate();
    if (! (frameRate > 0.0))
        return false;

    const auto frame = std::floor (frameRate * (double) edit.getEditState().getCursorSample() / sampleRate);
    if (! videocommands_detail::fitsInt64 (frame))
        return false;

    const auto* video = edit.getVideoTrackState().findVideoForTimelineFrame ((int64_t) frame);
    if (video == nullptr)
        return false;

    return RemoveVideoAction::run (edit, video->getId());
}

//==============================================================================
SetVideoStartTimecodeCommand::SetVideoStartTimecodeCommand (Edit& e) : edit (e) {}

bool SetVideoStartTimecodeCommand::run (const juce::String& timecodeText) const
{
    const auto sampleRate = videocommands_detail::sampleRateOf (edit);
    const auto frameRate = (double) edit.getEditState().getFrameRate();

    const auto samples = Timecode::parseTimecodeToSamples (timecodeText.trim(), sampleRate, frameRate);
    if (! samples)
        return false;

    int64_t frame = 0;
    if (sampleRate > 0.0 && frameRate > 0.0)
    {
        // std::round rounds halves away from zero.
        const auto exact = std::round (frameRate * (double) *samples / sampleRate);
        if (! videocommands_detail::fitsInt64 (exact))
            return false;
        frame = (int64_t) exact;
    }

    return SetVideoStartTimecodeAction::run (edit, frame);
}
