/*
 * Turns the edit cursor's sample position into a timeline frame and looks up the video and shot
 * there. The shot lookup passes no fallback frame, so without valid rates it ends empty. Its
 * result holds copies of the ids and the name rather than pointers, so it can be kept across later
 * changes to the track.
 */
#include "Model/VideoShotActionContext.h"

#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/Timecode.h"
#include "Model/VideoTrackState.h"

std::optional<int64_t> VideoShotActionContext::getCursorTimelineFrame (const Edit& edit,
                                                                       std::optional<int64_t> frameWithoutRates)
{
    const auto& state = edit.getEditState();
    const auto rates = state.getTimecodeRates();
    if (! rates.isValid())
        return frameWithoutRates;
    // Empty also for a cursor far outside any timeline (stored by a damaged project).
    return Timecode::samplesToFrames (state.getCursorSample(), rates, Timecode::FrameRounding::down);
}

std::optional<VideoShotActionContext::CurrentShotResolution>
VideoShotActionContext::resolveCurrentShotAtCursor (Edit& edit)
{
    const auto frame = getCursorTimelineFrame (edit);
    if (! frame.has_value())
        return std::nullopt;

    const auto context = edit.getVideoTrackState().resolveShotAtTimelineFrame (*frame);
    if (! context.has_value() || context->video == nullptr || context->shot == nullptr)
        return std::nullopt;

    return CurrentShotResolution {context->video->getId(), context->shot->getId(), context->shot->getName(),
                                  context->timelineFrame, context->mountedFrame};
}

juce::String VideoShotActionContext::deriveRightShotName (const juce::String& shotName)
{
    // " Intro " gives "Intro B"; cutting that part again gives "Intro B B", as an existing suffix
    // is not looked for.
    const auto trimmed = shotName.trim();
    if (trimmed.isEmpty())
        return "Shot B";

    return trimmed + " B";
}
