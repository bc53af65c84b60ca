/*
 * Forwards a host component's mouse, paint and modifier callbacks to its curve editor, after
 * checking that editing is enabled and that a view mapping can be built. Most calls go through
 * guard(), which first abandons a running gesture if the predicate says no, then makes a fresh
 * mapper; without one the call stops there. Enter and exit need no mapper and skip that second
 * step. Escape, focus loss and hiding bypass the predicate and go straight to cancelling. No
 * gesture state is kept here: the editor is asked each time.
 */
#include "Gui/Components/Common/ui/CurveEditorOverlayController.h"

#include "Platform/ViewModifiers.h"

CurveEditorOverlayController::CurveEditorOverlayController (Edit& editToUse, juce::Component& hostComponent,
                                                            CurveEditor& editorToUse, EnabledPredicate isEnabled)
    : edit (editToUse), host (hostComponent), editor (editorToUse), enabled (std::move (isEnabled))
{
}

bool CurveEditorOverlayController::isReady() const
{
    // The first test matters: calling an empty std::function throws.
    return enabled && enabled();
}

std::optional<ViewRangeMapper> CurveEditorOverlayController::getMapper() const
{
    const auto mapper = ViewRangeMapper::fromComponent (edit, host);
    if (! mapper.isValid())
        return std::nullopt;
    return mapper;
}

bool CurveEditorOverlayController::cancelIfDisabled()
{
    if (isReady())
        return true;
    // Disabled mid-gesture: the gesture ends here, committing nothing.
    if (editor.hasActiveInteraction())
        editor.cancelActiveInteraction();
    return false;
}

std::optional<ViewRangeMapper> CurveEditorOverlayController::guard()
{
    if (! cancelIfDisabled())
        return std::nullopt;
    // An invalid mapper, unlike a disabled host, leaves a running gesture as it is; only this call
    // is dropped.
    return getMapper();
}

//==============================================================================
bool CurveEditorOverlayController::hitTest (int x, int y)
{
    const auto mapper = guard();
    // A hit test brings only coordinates and no event, so Command has to be read from the current
    // state.
    return mapper.has_value() && editor.hitTest (x, y, *mapper, platform::ViewModifiers::current().command);
}

void CurveEditorOverlayController::paint (juce::Graphics& g, const CurveEditorRenderer::Style& style)
{
    // Painting can therefore end a gesture too, when the host was disabled since the last event.
    const auto mapper = guard();
    if (! mapper.has_value())
        return;
    std::optional<juce::Point<float>> mousePosition;
    // This position is also reported when the pointer is outside the host, hence the bounds check:
    // in a host 200 pixels wide, x = 199 counts and x = 200 does not.
    const auto relative = host.getMouseXYRelative();
    if (host.getLocalBounds().contains (relative))
        mousePosition = relative.toFloat();
    editor.paint (g, *mapper, style, mousePosition);
}

void CurveEditorOverlayController::mouseEnter (const juce::MouseEvent&)
{
    // The editor needs no mapper here.
    if (cancelIfDisabled())
        editor.mouseEnter();
}

void CurveEditorOverlayController::mouseMove (const juce::MouseEvent& event)
{
    if (const auto mapper = guard())
        editor.mouseMove (event.position, platform::ViewModifiers::fromEvent (event).command, *mapper);
}

void CurveEditorOverlayController::mouseExit (const juce::MouseEvent&)
{
    // The answer is ignored on purpose: the exit reaches the editor even when disabled.
    cancelIfDisabled();
    editor.mouseExit();
}

void CurveEditorOverlayController::mouseDown (const juce::MouseEvent& event)
{
    if (const auto mapper = guard())
        editor.mouseDown (event, *mapper);
}

void CurveEditorOverlayController::mouseDrag (const juce::MouseEvent& event)
{
    if (const auto mapper = guard())
        editor.mouseDrag (event, *mapper);
}

void CurveEditorOverlayController::mouseUp (const juce::MouseEvent& event)
{
    if (const auto mapper = guard())
        editor.mouseUp (event, *mapper);
}

void CurveEditorOverlayController::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    if (const auto mapper = guard())
        editor.modifierKeysChanged (platform::ViewModifiers::fromModifierKeys (modifiers).command, *mapper);
}

//==============================================================================
bool CurveEditorOverlayController::keyPressed (const juce::KeyPress& key)
{
    // Escape with nothing to cancel is left to the other key handlers.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || ! editor.hasActiveInteraction())
        return false;
    editor.cancelActiveInteraction();
    return true;
}

void CurveEditorOverlayController::cancelActiveInteraction()
{
    if (editor.hasActiveInteraction())
        editor.cancelActiveInteraction();
}

void CurveEditorOverlayController::focusLost()
{
    cancelActiveInteraction();
}

void CurveEditorOverlayController::visibilityChanged()
{
    // JUCE makes this callback on showing as well as hiding, so only the hidden state cancels.
    if (! host.isVisible())
        cancelActiveInteraction();
}
