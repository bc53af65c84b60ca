/*
 * Turns the edit state's view range into a thumb, and a moved thumb back into a view range.
 * Painting and pointer handling compute the geometry afresh from the edit state; only the painted
 * left edge is kept for judging presses. A press sets the grab offset, drags subtract it, and
 * setViewStartFromThumb writes the new range.
 */
#include "Gui/Components/Track/TrackHorizontalScrollBar.h"

#include "Debug/PaintProbe.h"
#include "Model/Edit.h"
#include "Model/EditState.h"

#include <algorithm>
#include <cmath>

TrackHorizontalScrollBar::Geometry TrackHorizontalScrollBar::computeGeometry (int64_t viewStart, int64_t viewEnd,
                                                                              int64_t projectEnd, float width) noexcept
{
    Geometry geometry;
    geometry.viewLength = viewEnd - viewStart;
    // Counting the view end keeps the thumb inside the bar when the view reaches past the
    // project's end.
    geometry.total = std::max (viewEnd, projectEnd);
    if (! geometry.isUsable (width))
        return geometry;

    const auto thumbWidth = (float) geometry.viewLength / (float) geometry.total * width;
    // A view of 10,000 samples in a total of 1,000,000 on an 800 px bar would give 8 px, so the
    // thumb becomes 16 px.
    geometry.thumbWidth = thumbWidth < minimumThumbWidth ? minimumThumbWidth : std::min (thumbWidth, width);

    if (geometry.total > geometry.viewLength)
    {
        // A thumb wider than its bar stays at 0 rather than leaving the bar on the left.
        const auto travel = std::max (0.0f, width - geometry.thumbWidth);
        // Divides by the scrollable length, not the total, so that the last view start meets the
        // right edge even with a widened thumb: in the example above, 990,000 / 990,000 * 784 =
        // 784 px.
        const auto x = (float) viewStart / (float) (geometry.total - geometry.viewLength) * travel;
        geometry.thumbX = std::clamp (x, 0.0f, travel);
    }
    return geometry;
}

TrackHorizontalScrollBar::TrackHorizontalScrollBar (Edit& editToShow)
    : edit (editToShow), stateRoot (editToShow.getEditState().getRoot())
{
    // JUCE ties listeners to the ValueTree object they were added to, so the bar registers on its
    // own member handle and not on a temporary.
    stateRoot.addListener (this);
}

TrackHorizontalScrollBar::~TrackHorizontalScrollBar()
{
    stateRoot.removeListener (this);
}

TrackHorizontalScrollBar::Geometry TrackHorizontalScrollBar::currentGeometry() const
{
    const auto& state = edit.getEditState();
    return computeGeometry (state.getViewStartSample(), state.getViewEndSample(), state.getProjectEndSample(),
                            (float) getWidth());
}

void TrackHorizontalScrollBar::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("TrackHorizontalScrollBar", *this, g);
    const auto geometry = currentGeometry();
    if (getHeight() <= 0 || ! geometry.isUsable ((float) getWidth()))
        return;

    // The track stays transparent: the bar is only its thumb.
    thumbX = geometry.thumbX;
    g.setColour (juce::Colour (0xff8e8694));
    g.fillRoundedRectangle (thumbX, 0.0f, geometry.thumbWidth, (float) getHeight(), 3.0f);
}

void TrackHorizontalScrollBar::mouseDown (const juce::MouseEvent& event)
{
    const auto geometry = currentGeometry();
    if (! geometry.isUsable ((float) getWidth()))
        return;

    dragging = true;
    const auto x = event.position.x;
    if (x >= thumbX && x <= thumbX + geometry.thumbWidth)
    {
        grabOffset = x - thumbX;
        return;
    }
    grabOffset = geometry.thumbWidth / 2.0f;
    setViewStartFromThumb (x - grabOffset);
}

void TrackHorizontalScrollBar::mouseDrag (const juce::MouseEvent& event)
{
    if (dragging)
        setViewStartFromThumb (event.position.x - grabOffset);
}

void TrackHorizontalScrollBar::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void TrackHorizontalScrollBar::setViewStartFromThumb (float x)
{
    const auto width = (float) getWidth();
    const auto geometry = currentGeometry();
    if (! geometry.isUsable (width))
        return;

    const auto travel = width - geometry.thumbWidth;
    // The test for positive travel avoids a division by zero when the thumb fills the bar, and a
    // clamp with reversed limits when the bar is narrower than the thumb.
    const auto fraction = travel > 0.0f ? std::clamp (x, 0.0f, travel) / travel : 0.0f;
    const auto scrollable = (float) std::max<int64_t> (0, geometry.total - geometry.viewLength);
    const auto newStart = (int64_t) std::llround (fraction * scrollable);
    // Only the start is rounded; the end adds the integer length, so repeated drags cannot change
    // the zoom.
    edit.getEditState().setViewRange (newStart, newStart + geometry.viewLength, nullptr);
}
