#include "Model/VideoShotActionContext.h"

#include "Audio/Transport.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/VideoTrackState.h"

#include <cmath>

std::optional<int64_t> VideoShotActionContext::getCursorTimelineFrame (const Edit& edit,
                                                                       std::optional<int64_t> frameWithoutRates)
{
    const auto& transport = edit.getTransport();
    const double sampleRate = transport != nullptr ? static_cast<double> (transport->sampleRate.load()) : 48000.0;
    const double framesPerSecond = static_cast<double> (edit.getEditState().getFrameRate());

    // Written so that a NaN frame rate counts as missing too.
    if (! (sampleRate > 0.0) || ! (framesPerSecond > 0.0))
        return frameWithoutRates;

    const auto cursorSample = static_cast<double> (edit.getEditState().getCursorSample());
    const auto frame = std::floor (framesPerSecond * cursorSample / sampleRate);

    // A cursor far outside any timeline (stored by a damaged project) must not reach an
    // undefined conversion.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (! std::isfinite (frame) || frame < -limit || frame >= limit)
        return std::nullopt;

    return static_cast<int64_t> (frame);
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
    const auto trimmed = shotName.trim();
    if (trimmed.isEmpty())
        return "Shot B";

    return trimmed + " B";
}
