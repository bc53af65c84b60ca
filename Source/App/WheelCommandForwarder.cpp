/*
 * Without a manager each wheel event counts as unhandled, leaving the viewport to scroll.
 */
#include "App/WheelCommandForwarder.h"

#include "Editing/WheelCommandManager.h"

bool WheelCommandForwarder::handleWheel (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    return manager != nullptr && manager->handleWheel (event, wheel);
}
