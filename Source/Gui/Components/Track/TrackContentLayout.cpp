#include "Gui/Components/Track/TrackContentLayout.h"

#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Model/AudioClip.h"

#include <algorithm>
#include <cmath>

TrackContentLayout::TrackContentLayout (Edit& e, const juce::Component& l) : edit (e), lane (l) {}

void TrackContentLayout::updateLayout (std::vector<std::unique_ptr<AudioClipComponent>>& clipViews) const
{
    if (lane.getWidth() <= 0 || lane.getHeight() <= 0)
        return;
    const auto mapper = ViewRangeMapper::fromComponent (edit, lane);
    if (! mapper.isValid())
        return;
    const auto viewStart = mapper.getViewStartSample();
    const auto viewEnd = mapper.getViewEndSample();
    const auto height = lane.getHeight();

    for (auto& view : clipViews)
    {
        const auto& clip = view->getClip();
        const auto range = mapper.getClampedPixelRange (clip.getSessionStartSample(), clip.getSessionEndSample());
        if (! range)
        {
            view->setVisible (false);
            continue;
        }
        const auto [x1, x2] = *range;
        const auto w = (int) std::ceil (x2 - x1);
        const auto width = std::max (w, 2);
        // A clip narrower than a pixel still shows as a 2 px sliver on its own position.
        const auto x = w <= 1 ? (x1 + x2) * 0.5f - (float) width * 0.5f : x1;
        view->setBounds ((int) std::floor (x), 0, width, height);
        // A view draws only the part of its clip inside the view range: while that part stays
        // the same (a wider lane, most clips of a scroll) the view is left alone.
        const AudioClipComponent::SampleRange visiblePart {std::max (clip.getSessionStartSample(), viewStart),
                                                           std::min (clip.getSessionEndSample(), viewEnd)};
        if (view->getVisibleClipRangeSession() != visiblePart)
            view->setViewRange (viewStart, viewEnd);
        view->setVisible (true);
    }
}
