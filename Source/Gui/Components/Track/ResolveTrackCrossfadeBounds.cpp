#include "Gui/Components/Track/ResolveTrackCrossfadeBounds.h"

#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Model/TrackCrossfade.h"
#include "Editing/ViewRangeMapper.h"

std::optional<juce::Rectangle<float>>
    resolveTrackCrossfadeBounds (const TrackCrossfade&, const std::vector<std::unique_ptr<AudioClipComponent>>&,
                                 const ViewRangeMapper&)
{
    return std::nullopt;
}
