/*
 * Shows the trim in progress by painting the controller's trimmed copy as a ghost clip on its
 * track's row, then a handle bar at the moving edge. Each paint reads the preview afresh, so the
 * overlay holds no trim state of its own. A missing preview, an invalid view mapping, an empty row
 * or a span outside the view ends the paint with nothing drawn.
 */
#include "Gui/Components/Track/AudioClip/Editing/ClipTrimOverlay.h"

#include "Debug/PaintProbe.h"
#include "Editing/TrackLayoutMapper.h"
#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Track/AudioClip/Editing/ClipTrimController.h"
#include "Model/AudioClip.h"
#include "Model/Edit.h"

#include <algorithm>
#include <cmath>

ClipTrimOverlay::ClipTrimOverlay (Edit& edit, const ClipTrimController& controller) : edit (edit), controller (controller)
{
    setInterceptsMouseClicks (false, false);
}

void ClipTrimOverlay::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("ClipTrimOverlay", *this, g);

    const auto& preview = controller.getPreview();
    if (! preview.has_value() || preview->clip == nullptr)
        return;
    const auto viewMapper = ViewRangeMapper::createChecked (edit, (float) getWidth());
    if (! viewMapper.isValid())
        return;

    const auto row = TrackLayoutMapper (edit).getTrackBoundsAtIndex (preview->trackIndex, std::max (getWidth(), 1));
    if (row.getWidth() < 1 || row.getHeight() < 1)
        return;
    const auto span = viewMapper.getClampedPixelRange (preview->sessionStart, preview->sessionEnd);
    if (! span.has_value())
        return;

    // The width is kept at 1 px or more so that a very short clip still shows: a span from 10.4 to
    // 10.6 gives x 10 and width 1.
    const juce::Rectangle<float> ghost (std::floor (span->first), (float) row.getY(),
                                        std::max (std::ceil (span->second - span->first), 1.0f),
                                        (float) row.getHeight());
    paintStrategy.paint (g, ClipTrimController::resolveClipContentLayout (ghost), *preview->clip, preview->colour,
                         edit.getEditState().getWaveformScale(), viewMapper.getViewStartSample(),
                         viewMapper.getViewEndSample(), std::nullopt, false, std::nullopt);

    // The bar marks the edge that moves; a ghost narrower than the bar gets one as wide.
    const auto barWidth = std::min (ghost.getWidth(), 3.0f);
    if (barWidth <= 0.0f)
        return;
    const auto barHeight = ghost.getHeight() * 0.8f;
    // The bar lies inside the ghost at either edge: for a ghost from 100 to 150, a tail trim puts
    // it at 147 to 150.
    const auto barX = preview->trimHead ? ghost.getX() : ghost.getRight() - barWidth;
    g.setColour (juce::Colour (0xffd7a256));
    g.fillRoundedRectangle ({barX, ghost.getCentreY() - barHeight * 0.5f, barWidth, barHeight}, barWidth * 0.5f);
}
