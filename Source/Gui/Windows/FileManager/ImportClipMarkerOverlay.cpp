/*
 * Draws the controller's markers over the waveform and turns presses, drags and keys into calls on
 * that controller. The markers and the selection live in the controller; this component holds the
 * view range, the icons and the callbacks. Each mouse handler pushes the range and width to the
 * controller before passing the event on. The handlers return whether they used the event, and a
 * used one ends in changed(), which tells the listener and repaints.
 */
#include "Gui/Windows/FileManager/ImportClipMarkerOverlay.h"

#include "Gui/Components/Common/ui/DrawSvgUtils.h"
#include "Gui/Components/Common/ui/SvgFactory.h"
#include "Gui/Windows/FileManager/ImportClipMarkerController.h"

#include <limits>

ImportClipMarkerOverlay::ImportClipMarkerOverlay (ImportClipMarkerController& c)
    : controller (c),
      markerIcon (SvgFactory::load (SVG_Assets::marker, juce::Colour (0xffe64553))),
      selectedMarkerIcon (SvgFactory::load (SVG_Assets::marker, juce::Colour (0xffd7a256)))
{
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
}

ImportClipMarkerOverlay::~ImportClipMarkerOverlay() = default;

void ImportClipMarkerOverlay::setViewRange (uint64_t start, uint64_t end)
{
    if (end < start)
        return;
    viewStart = start;
    viewEnd = end;
    syncControllerViewRange();
    repaint();
}

void ImportClipMarkerOverlay::setCursorSampleProvider (std::function<std::optional<int64_t>()> provider)
{
    cursorSampleProvider = std::move (provider);
}

void ImportClipMarkerOverlay::syncControllerViewRange() const
{
    controller.setViewRange (viewStart, viewEnd, getWidth());
}

void ImportClipMarkerOverlay::changed()
{
    if (onMarkersChanged)
        onMarkersChanged();
    repaint();
}

//==============================================================================
bool ImportClipMarkerOverlay::handleMouseDown (const juce::MouseEvent& event)
{
    // No resize hook hands a new width on, so the controller may still hold an old one: it is
    // pushed again before each mouse event.
    syncControllerViewRange();
    // Read before the press is handled: a miss with a marker selected is still reported as a
    // change, although the press itself is declined.
    const auto before = controller.getSelectedMarkerSamplePosition();
    if (controller.selectMarkerAt (event))
    {
        changed();
        return true;
    }
    if (before.has_value())
        changed();
    return false;
}

bool ImportClipMarkerOverlay::handleMouseDrag (const juce::MouseEvent& event)
{
    syncControllerViewRange();
    if (! controller.isDraggingMarker())
    {
        // A drag that began elsewhere picks a marker up as it reaches the marker's handle.
        if (! controller.handleDragStart (event))
            return false;
        // The event that picks the marker up also moves it. The result is not needed, since the
        // pick-up alone counts as a change.
        controller.handleDragUpdate (event);
    }
    else if (! controller.handleDragUpdate (event))
        return false;
    changed();
    return true;
}

bool ImportClipMarkerOverlay::handleMouseUp (const juce::MouseEvent& event)
{
    syncControllerViewRange();
    if (! controller.handleDragEnd (event))
        return false;
    changed();
    return true;
}

bool ImportClipMarkerOverlay::handleKeyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::tabKey)
    {
        if (! controller.selectNextMarker())
            return false;
        if (const auto selected = controller.getSelectedMarkerSamplePosition(); selected && onMarkerSelected)
            onMarkerSelected (*selected);
        changed();
        return true;
    }
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        if (! controller.deleteSelectedMarkerBySamplePosition())
            return false;
        changed();
        return true;
    }
    if (juce::CharacterFunctions::toLowerCase (key.getTextCharacter()) == 'm' && ! key.getModifiers().isAltDown())
    {
        // Without a provider there is no position and the key is declined. Position 0 is accepted;
        // negatives stop here because the cast below would turn -1 into 18446744073709551615.
        const auto sample = cursorSampleProvider ? cursorSampleProvider() : std::nullopt;
        if (! sample.has_value() || *sample < 0)
            return false;
        controller.addMarkerAtCurrentPosition ((uint64_t) *sample);
        changed();
        return true;
    }
    return false;
}

void ImportClipMarkerOverlay::mouseDown (const juce::MouseEvent& event)
{
    grabKeyboardFocus();
    handleMouseDown (event);
}

void ImportClipMarkerOverlay::mouseDrag (const juce::MouseEvent& event)
{
    handleMouseDrag (event);
}

void ImportClipMarkerOverlay::mouseUp (const juce::MouseEvent& event)
{
    handleMouseUp (event);
}

bool ImportClipMarkerOverlay::keyPressed (const juce::KeyPress& key)
{
    return handleKeyPressed (key);
}

void ImportClipMarkerOverlay::paint (juce::Graphics& g)
{
    // The stored range is unsigned and the mapper takes signed samples: a value above
    // 9223372036854775807 would turn negative in the cast, so both ends are capped first.
    const auto limit = (uint64_t) std::numeric_limits<int64_t>::max();
    mapper.setRange ((int64_t) std::min (viewStart, limit), (int64_t) std::min (viewEnd, limit), getWidth());
    if (! mapper.isValid())
        return;
    const auto h = (float) getHeight();
    for (const auto& marker : controller.getCurrentMarkers())
    {
        // A 16 px square centred on the marker's x, ending 3 px above the bottom: at x 50 and
        // height 100 it covers 42 to 58 across and 81 to 97 down.
        const juce::Rectangle<float> flag (mapper.sampleToX (marker.samplePosition) - 8.0f, h - 19.0f, 16.0f, 16.0f);
        if (! marker.selected)
        {
            if (markerIcon != nullptr)
                markerIcon->drawWithin (g, flag, juce::RectanglePlacement::centred, 0.85f);
        }
        else
            DrawSvgUtils::drawWithSolidStroke (g, flag, markerIcon.get(), selectedMarkerIcon.get(), 1.0f, 1.0f);
    }
}
