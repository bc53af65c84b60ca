/*
 * Works out the rectangle a crossfade covers on its lane. The crossfade's sample range is first
 * mapped to pixels, then the views of its left and right clips are looked up by id, each is
 * reduced to its body below the title, and the span is cut to the outer edges of that pair. A
 * stage that finds nothing ends the work with an empty result. The search position lets one call
 * start where the previous one found its left clip.
 */
#include "Gui/Components/Track/ResolveTrackCrossfadeBounds.h"

#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Gui/Components/Track/AudioClip/ResolveClipContentLayout.h"
#include "Model/AudioClip.h"
#include "Model/TrackCrossfade.h"

#include <algorithm>

namespace
{
/** A clip view's body below its title, 1 px inside, in its parent's coordinates. */
struct CrossfadeClipBody
{
    float left = 0.0f;
    float innerWidth = 0.0f;
    float top = 0.0f;
    float innerHeight = 0.0f;
};

// A view at x 10, y 0, 100 wide and 80 tall with a 20 px title gives left 11, width 98, top 21 and
// height 58. A body with no area left is reported as none.
std::optional<CrossfadeClipBody> crossfadeClipBody (const AudioClipComponent& view)
{
    const auto bounds = view.getBounds().toFloat();
    const auto titleHeight = resolveClipContentLayout (bounds).titleBounds.getHeight();

    CrossfadeClipBody body;
    body.left = bounds.getX() + 1.0f;
    body.innerWidth = std::max (bounds.getWidth() - 2.0f, 0.0f);
    body.top = bounds.getY() + titleHeight + 1.0f;
    body.innerHeight = std::max (bounds.getHeight() - titleHeight - 2.0f, 0.0f);
    if (body.innerWidth <= 0.0f || body.innerHeight <= 0.0f)
        return std::nullopt;
    return body;
}
} // namespace

std::optional<juce::Rectangle<float>>
resolveTrackCrossfadeBounds (const TrackCrossfade& crossfade,
                             const std::vector<std::unique_ptr<AudioClipComponent>>& clipViews,
                             const ViewRangeMapper& mapper)
{
    size_t searchStart = 0;
    return resolveTrackCrossfadeBounds (crossfade, clipViews, mapper, searchStart);
}

std::optional<juce::Rectangle<float>>
resolveTrackCrossfadeBounds (const TrackCrossfade& crossfade,
                             const std::vector<std::unique_ptr<AudioClipComponent>>& clipViews,
                             const ViewRangeMapper& mapper, size_t& searchStart)
{
    if (! mapper.isValid())
        return std::nullopt;

    // The span first: it is cheap and rules out every crossfade outside the view before the
    // views are searched.
    const auto span = mapper.getClampedPixelRange (crossfade.getStartSample(), crossfade.getEndSample());
    if (! span.has_value())
        return std::nullopt;

    const auto count = clipViews.size();
    // A position past the end, as after the list shrank, falls back to 0.
    const auto first = searchStart < count ? searchStart : 0;
    const AudioClipComponent* leftView = nullptr;
    const AudioClipComponent* rightView = nullptr;
    size_t leftIndex = 0;
    for (size_t step = 0; step < count && (leftView == nullptr || rightView == nullptr); ++step)
    {
        // With 5 views and a start of 3 the order is 3, 4, 0, 1, 2, so each view is met at most
        // once.
        const auto index = (first + step) % count;
        const auto* view = clipViews[index].get();
        if (view == nullptr)
            continue;
        const auto& id = view->getClip().getId();
        if (leftView == nullptr && id == crossfade.getLeftClipId())
        {
            leftView = view;
            leftIndex = index;
        }
        else if (rightView == nullptr && id == crossfade.getRightClipId())
        {
            rightView = view;
        }
    }
    if (leftView == nullptr || rightView == nullptr)
        return std::nullopt;
    // Written only once both views are found, so a failed search leaves the caller's position as
    // it was.
    searchStart = leftIndex;

    const auto leftBody = crossfadeClipBody (*leftView);
    const auto rightBody = crossfadeClipBody (*rightView);
    if (! leftBody.has_value() || ! rightBody.has_value())
        return std::nullopt;

    // If the left body starts at 11, the right body ends at 200 and the span is 5 to 150, the box
    // runs from 11 to 150.
    const auto leftEdge = std::max (leftBody->left, span->first);
    const auto rightEdge = std::min (rightBody->left + rightBody->innerWidth, span->second);
    if (! (rightEdge > leftEdge))
        return std::nullopt;

    const auto top = std::min (leftBody->top, rightBody->top);
    const auto bottom = std::max (leftBody->top + leftBody->innerHeight, rightBody->top + rightBody->innerHeight);
    return juce::Rectangle<float> (leftEdge, top, rightEdge - leftEdge, bottom - top);
}
