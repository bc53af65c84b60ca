#include "Gui/Components/Track/CrossfadeDragController.h"

#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Model/AudioTrack.h"

bool CrossfadeDragController::beginDrag (const AudioTrack&, const std::vector<std::unique_ptr<AudioClipComponent>>&,
                                         const ViewRangeMapper&, DragMode, juce::Point<float>)
{
    return false;
}

bool CrossfadeDragController::updateDrag (const AudioTrack&, const ViewRangeMapper&, juce::Point<float>)
{
    return false;
}

void CrossfadeDragController::cancel() {}

bool CrossfadeDragController::updateHover (const AudioTrack&, const std::vector<std::unique_ptr<AudioClipComponent>>&,
                                           const ViewRangeMapper&, DragMode, juce::Point<float>)
{
    return false;
}

std::optional<CrossfadeDragController::Hover>
    CrossfadeDragController::resolveHover (const AudioTrack&, const std::vector<std::unique_ptr<AudioClipComponent>>&,
                                           const ViewRangeMapper&, DragMode, juce::Point<float>) const
{
    return std::nullopt;
}
