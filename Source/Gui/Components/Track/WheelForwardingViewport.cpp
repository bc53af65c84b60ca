/*
 * Offers wheel events to an optional handler before scrolling, and keeps two keys away from the
 * viewport's own key handling.
 */
#include "Gui/Components/Track/WheelForwardingViewport.h"

WheelForwardingViewport::WheelForwardingViewport (Handler* handler) : juce::Viewport (juce::String()), wheelHandler (handler) {}

void WheelForwardingViewport::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // A consumed event must stop here, or the tracks would scroll as well as the handler acting on
    // it.
    if (wheelHandler != nullptr && wheelHandler->handleWheel (event, wheel))
        return;
    juce::Viewport::mouseWheelMove (event, wheel);
}

bool WheelForwardingViewport::keyPressed (const juce::KeyPress& key)
{
    // Up and Down belong to the key mappings (track selection and view commands).
    if (key.getKeyCode() == juce::KeyPress::upKey || key.getKeyCode() == juce::KeyPress::downKey)
        return false;
    return juce::Viewport::keyPressed (key);
}
