/*
 * Routes presses, drags, releases and keys to two overlays it points to but does not own, so both
 * must outlive it. The markers are asked first, and a true result ends the routing before the
 * cursor overlay sees the event. Mouse events are converted to the receiving overlay's own
 * coordinates. A null overlay is skipped.
 */
#include "Gui/Windows/FileManager/ClipExtractorInteractionLayer.h"

#include "Gui/Windows/FileManager/ClipSelectionOverlay.h"
#include "Gui/Windows/FileManager/ImportClipMarkerOverlay.h"

ClipExtractorInteractionLayer::ClipExtractorInteractionLayer (ImportClipMarkerOverlay* markers,
                                                              ClipSelectionOverlay* selection)
    : markerOverlay (markers), selectionOverlay (selection)
{
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
}

void ClipExtractorInteractionLayer::mouseDown (const juce::MouseEvent& event)
{
    grabKeyboardFocus();
    if (markerOverlay != nullptr && markerOverlay->handleMouseDown (event.getEventRelativeTo (markerOverlay)))
        return;
    if (selectionOverlay != nullptr)
        selectionOverlay->handleMouseDown (event.getEventRelativeTo (selectionOverlay));
}

void ClipExtractorInteractionLayer::mouseDrag (const juce::MouseEvent& event)
{
    // The markers are asked again on every drag event; whenever they decline, the cursor follows
    // the pointer.
    if (markerOverlay != nullptr && markerOverlay->handleMouseDrag (event.getEventRelativeTo (markerOverlay)))
        return;
    if (selectionOverlay != nullptr)
        selectionOverlay->handleMouseDrag (event.getEventRelativeTo (selectionOverlay));
}

void ClipExtractorInteractionLayer::mouseUp (const juce::MouseEvent& event)
{
    // The cursor overlay needs no release, as its press and drag take effect at once.
    if (markerOverlay != nullptr)
        markerOverlay->handleMouseUp (event.getEventRelativeTo (markerOverlay));
}

bool ClipExtractorInteractionLayer::keyPressed (const juce::KeyPress& key)
{
    if (markerOverlay != nullptr && markerOverlay->handleKeyPressed (key))
        return true;
    return selectionOverlay != nullptr && selectionOverlay->handleKeyPressed (key);
}
