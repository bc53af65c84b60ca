/*
 * Lets the user drag the strip at the bottom of a header to change track heights. startResizeDrag
 * notes the mouse position and heights, updateResizeDrag resizes the header's own track while the
 * mouse moves, and finishResizeDrag copies the final height to the other tracks noted at the
 * start. The owner is asked for a new layout only when a height really changed.
 */
#include "Gui/Components/Track/TrackHeader/TrackHeaderResizeController.h"

#include "Editing/SelectionManager.h"
#include "Model/Track.h"

#include <cmath>

TrackHeaderResizeController::TrackHeaderResizeController (juce::Component& h, Track& t, const juce::String& id, Edit& e,
                                                          SelectionManager& selection, std::function<void()> changed,
                                                          std::function<std::shared_ptr<Track> (const juce::String&)> find,
                                                          std::function<int()> hMargin, std::function<int()> vMargin)
    : header (h), track (t), trackId (id), edit (e), selectionManager (selection), heightsChanged (std::move (changed)),
      findTrack (std::move (find)), horizontalMargin (std::move (hMargin)), verticalMargin (std::move (vMargin))
{
}

juce::Rectangle<float> TrackHeaderResizeController::getResizeHandleHitBounds() const
{
    const auto m = (float) (horizontalMargin ? horizontalMargin() : 0);
    const auto v = (float) (verticalMargin ? verticalMargin() : 0);
    const auto w = (float) header.getWidth() - m;
    const auto width = 0.8f * w;
    // Example: a 200 by 60 header with margins 10 and 2 leaves a width of 190; the strip takes 80
    // percent of it, 152, starts at x 29 and spans y 54 to 60.
    return {m + (w - width) * 0.5f, (float) header.getHeight() - v - 4.0f, width, 6.0f};
}

juce::Rectangle<float> TrackHeaderResizeController::getResizeHandleBounds() const
{
    // The drawn bar is the middle 2 pixels of the 6 pixel hit strip, which leaves 2 pixels of
    // slack above and below for the mouse.
    return getResizeHandleHitBounds().withTrimmedTop (2.0f).withHeight (2.0f);
}

bool TrackHeaderResizeController::isResizeHandleAt (juce::Point<float> point) const
{
    const auto hit = getResizeHandleHitBounds();
    return hit.getX() <= point.x && point.x < hit.getRight() && hit.getY() <= point.y && point.y < hit.getBottom();
}

void TrackHeaderResizeController::setCursor (bool resize)
{
    header.setMouseCursor (resize ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

void TrackHeaderResizeController::startResizeDrag (const juce::MouseEvent& event)
{
    dragging = true;
    // Screen coordinates stay steady while the header itself is resized or moved by the layouts
    // this drag causes.
    dragStartScreenY = event.getScreenY();
    resizeTrackIds = selectionManager.getSelectedTrackIds();
    if (resizeTrackIds.empty())
        resizeTrackIds = {trackId};
    startHeights.clear();
    for (const auto& id : resizeTrackIds)
        if (const auto found = findTrack ? findTrack (id) : nullptr)
            startHeights[id] = found->getHeight();
    setCursor (true);
}

float TrackHeaderResizeController::snapHeight (float h)
{
    // Heights up to 60 snap to 20, 40 or 60, with ties going down: 30 gives 20 and 50 gives 40.
    // Anything lower, even a negative height, gives 20, while 61 stays 61.
    if (h > 60.001f)
        return h;
    const auto d20 = std::abs (h - 20.0f), d40 = std::abs (h - 40.0f), d60 = std::abs (h - 60.0f);
    if (d20 <= d40 && d20 <= d60)
        return 20.0f;
    return d40 <= d60 ? 40.0f : 60.0f;
}

void TrackHeaderResizeController::updateResizeDrag (const juce::MouseEvent& event)
{
    const auto start = startHeights.find (trackId);
    if (start == startHeights.end())
        return;
    const auto before = track.getHeight();
    // The height comes from the start height plus the whole travel, so snapping errors do not add
    // up. From 40, a travel of -12 gives 28 and snaps to 20, and a travel of 25 gives 65.
    track.setHeight (snapHeight (start->second + (float) (event.getScreenY() - dragStartScreenY)));
    if (std::abs (track.getHeight() - before) > 0.001f && heightsChanged)
        heightsChanged();
}

void TrackHeaderResizeController::finishResizeDrag()
{
    auto othersChanged = false;
    const auto height = track.getHeight();
    for (const auto& id : resizeTrackIds)
    {
        if (id == trackId)
            continue;
        if (const auto other = findTrack ? findTrack (id) : nullptr)
        {
            const auto before = other->getHeight();
            other->setHeight (height);
            othersChanged = othersChanged || std::abs (other->getHeight() - before) > 0.001f;
        }
    }
    // The flag must fall before the cursor update, which would otherwise keep the resize cursor.
    // The callback comes last, once for all tracks, when the drag state is already gone.
    dragging = false;
    resizeTrackIds.clear();
    startHeights.clear();
    updateResizeCursor (header.getMouseXYRelative().toFloat());
    if (othersChanged && heightsChanged)
        heightsChanged();
}

void TrackHeaderResizeController::updateResizeCursor (juce::Point<float> point)
{
    setCursor (dragging || isResizeHandleAt (point));
}

void TrackHeaderResizeController::updateResizeHoverState (juce::Point<float> point)
{
    const auto now = isResizeHandleAt (point);
    // Mouse moves that do not cross the strip's edge cause no repaint.
    if (now == hovered)
        return;
    hovered = now;
    header.repaint();
}

void TrackHeaderResizeController::handleMouseExit()
{
    // During a drag the pointer may leave the header, so the resize cursor stays until
    // finishResizeDrag() checks it again.
    if (dragging)
        return;
    if (hovered)
    {
        hovered = false;
        header.repaint();
    }
    setCursor (false);
}
