#include "Gui/Components/Track/TrackCrossfadePainter.h"

#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Model/AudioTrack.h"

TrackCrossfadePainter::TrackCrossfadePainter() = default;

TrackCrossfadePainter::TrackCrossfadePainter (const FadeShapePainter::Style& s) : style (s) {}

void TrackCrossfadePainter::paint (juce::Graphics&, const AudioTrack&,
                                  const std::vector<std::unique_ptr<AudioClipComponent>>&, const ViewRangeMapper&,
                                  const std::optional<Preview>&, const std::optional<Hover>&,
                                  const std::vector<juce::String>&) const
{
}

FadeShapePainter::Style TrackCrossfadePainter::highlightStyle (const FadeShapePainter::Style& base)
{
    return base;
}
