/*
 * Dims the lanes around a rectangle with up to four filled bands, then draws the rectangle's left
 * and right edges. Each paint reads the range from the edit state, the vertical span from the
 * provider and the horizontal scale from a freshly built mapper. Nothing is cached between paints,
 * so a repaint is enough to follow a change in one of them.
 */
#include "Gui/Components/Track/TrackContentTimeSelectionOverlay.h"

#include "Debug/PaintProbe.h"
#include "Editing/ViewRangeMapper.h"
#include "Model/Edit.h"
#include "Model/EditState.h"

#include <algorithm>
#include <cmath>

TrackContentTimeSelectionOverlay::TrackContentTimeSelectionOverlay (Edit& editToShow,
                                                                    SelectionManager& selectionToWatch,
                                                                    SelectedRowsProvider selectedRowsProvider)
    : edit (editToShow), selection (selectionToWatch), selectedRows (std::move (selectedRowsProvider))
{
    setInterceptsMouseClicks (false, false);
    selection.addListener (this);
}

TrackContentTimeSelectionOverlay::~TrackContentTimeSelectionOverlay()
{
    selection.removeListener (this);
}

void TrackContentTimeSelectionOverlay::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("TrackContentTimeSelectionOverlay", *this, g);
    const auto range = edit.getEditState().getSelectionRange();
    if (! range.has_value() || ! selectedRows)
        return;
    const auto rows = selectedRows();
    const auto mapper = ViewRangeMapper::fromComponent (edit, *this);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    if (! rows.has_value() || ! mapper.isValid() || w < 1.0f || h < 1.0f)
        return;

    // The span may reach beyond the component: -20 to 60 in a height of 100 becomes 0 to 60. A
    // span wholly outside collapses to nothing, and then no dimming is drawn at all.
    const auto top = std::clamp (rows->getStart(), 0.0f, h);
    const auto bottom = std::clamp (rows->getEnd(), 0.0f, h);
    if (bottom <= top)
        return;

    // Rows above and below the selected tracks.
    g.setColour (juce::Colour (0xff0d0b0e).withAlpha (0.5f));
    if (top > 0.0f)
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, top));
    if (bottom < h)
        g.fillRect (juce::Rectangle<float> (0.0f, bottom, w, h - bottom));

    const auto viewStart = mapper.getViewStartSample();
    const auto viewEnd = mapper.getViewEndSample();
    // A range that only touches the view, such as one ending exactly at the view's start, counts
    // as out of view: the selected rows are dimmed across the full width and no edges are drawn.
    if (! (range->end > viewStart && range->start < viewEnd))
    {
        g.fillRect (juce::Rectangle<float> (0.0f, top, w, bottom - top));
        return;
    }

    // The selected rows left and right of the range.
    const auto x1 = std::clamp (mapper.sampleToX (std::max (range->start, viewStart)), 0.0f, w);
    const auto x2 = std::clamp (mapper.sampleToX (std::min (range->end, viewEnd)), 0.0f, w);
    // Ordering the two positions keeps the band widths below from going negative.
    const auto left = std::min (x1, x2);
    const auto right = std::max (x1, x2);
    if (left > 0.0f)
        g.fillRect (juce::Rectangle<float> (0.0f, top, left, bottom - top));
    if (right < w)
        g.fillRect (juce::Rectangle<float> (right, top, w - right, bottom - top));

    // The edges on pixel centres, so that they stay one pixel wide; a range narrower than a
    // pixel shows one edge.
    g.setColour (juce::Colour (0xffd7a256));
    const auto edgeAt = [&g, top, bottom] (float x)
    {
        // For x = 10.7 the centre is 10.5, so the one-pixel line covers 10 to 11 exactly instead
        // of blurring over two columns.
        const auto centre = std::floor (x) + 0.5f;
        g.drawLine (centre, top, centre, bottom, 1.0f);
    };
    edgeAt (left);
    if (std::abs (right - left) >= 1.0f)
        edgeAt (right);
}
