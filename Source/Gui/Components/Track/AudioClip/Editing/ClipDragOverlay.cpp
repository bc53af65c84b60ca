/*
 * Draws each move planned by the drag controller as a ghost clip with an accent outline. At each
 * paint it reads the controller's current moves and maps their new sample range to pixels and
 * their target track to a row. It holds no drag state of its own, so whoever advances the drag
 * must also trigger the repaint.
 */
#include "Gui/Components/Track/AudioClip/Editing/ClipDragOverlay.h"

#include "Debug/PaintProbe.h"
#include "Editing/TrackLayoutMapper.h"
#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Common/ui/ClipRoundedRect.h"
#include "Gui/Components/Track/AudioClip/Editing/ClipDragController.h"
#include "Gui/Components/Track/AudioClip/ResolveClipContentLayout.h"
#include "Model/AudioClip.h"
#include "Model/Edit.h"

#include <algorithm>
#include <cmath>

ClipDragOverlay::ClipDragOverlay (Edit& edit, const ClipDragController& controller) : edit (edit), controller (controller)
{
    setInterceptsMouseClicks (false, false);
}

void ClipDragOverlay::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("ClipDragOverlay", *this, g);

    if (! controller.isPreviewActive())
        return;
    const auto viewMapper = ViewRangeMapper::createChecked (edit, (float) getWidth());
    if (! viewMapper.isValid())
        return;

    const auto viewStart = viewMapper.getViewStartSample();
    const auto viewEnd = viewMapper.getViewEndSample();
    const auto waveformScale = edit.getEditState().getWaveformScale();
    const TrackLayoutMapper tracks (edit);

    // The ghosts are drawn at full strength into one layer that is blended once, so overlapping
    // ghosts don't add up. Each early return lies above this call and the loop uses only continue,
    // so the layer is always closed.
    g.beginTransparencyLayer (0.5f);
    for (const auto& move : controller.getPreviewMoves())
    {
        if (move.clip == nullptr)
            continue;
        const auto row = tracks.getTrackBoundsAtIndex (move.targetTrackIndex, std::max (getWidth(), 1));
        if (row.getWidth() < 1 || row.getHeight() < 1)
            continue;
        const auto span = viewMapper.getClampedPixelRange (move.newStart, move.newEnd);
        if (! span.has_value())
            continue;

        // A span from 10.4 to 20.1 gives x 10 and width 10. The minimum of one pixel keeps very
        // short clips visible.
        const juce::Rectangle<float> ghost (std::floor (span->first), (float) row.getY(),
                                            std::max (std::ceil (span->second - span->first), 1.0f),
                                            (float) row.getHeight());
        // The strategy draws the clip where it lies; a view shifted by the move puts it at
        // its new place.
        const auto shift = move.newStart - move.oldStart;
        // A clip moved from 1000 to 5000 has a shift of 4000. A view from 4000 to 8000 is passed
        // as 0 to 4000, and the clip lies 1000 samples from the left edge either way.
        paintStrategy.paint (g, resolveClipContentLayout (ghost), *move.clip, move.colour, waveformScale,
                             viewStart - shift, viewEnd - shift, std::nullopt, false, std::nullopt);

        g.setColour (juce::Colour (0xffd7a256));
        // Inset by one pixel on each side; a ghost narrower than two pixels gets width 0 rather
        // than a negative one.
        const juce::Rectangle<float> outline (ghost.getX() + 1.0f, ghost.getY() + 1.0f,
                                              std::max (ghost.getWidth() - 2.0f, 0.0f),
                                              std::max (ghost.getHeight() - 2.0f, 0.0f));
        ClipRoundedRect::stroke (g, outline, 8.0f, move.newStart >= viewStart, move.newEnd <= viewEnd, 2.0f);
    }
    g.endTransparencyLayer();
}
