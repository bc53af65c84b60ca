#pragma once

#include "Gui/Components/Track/Automation/IAutomationGestureInput.h"

#include <juce_core/juce_core.h>

class RotaryFader;
class VerticalFader;

/** Binds a fader or knob to a gesture input for one parameter: the control's begin and
    update values go to the input, and its end sends the last of them. Nothing is sent while
    the bound parameter is not valid.

    Message thread only. The adapter outlives the controls it is bound to.
*/
class UiAutomationGestureAdapter
{
public:
    UiAutomationGestureAdapter (IAutomationGestureInput& gestureInput, ParameterId parameterId);

    void setParameterId (ParameterId parameterId);

    /** Installs the control's three gesture callbacks. */
    void bind (VerticalFader& fader);
    void bind (RotaryFader& knob);

    void beginGesture (float value);
    void updateGesture (float value);
    void endGesture();

private:
    IAutomationGestureInput& gestureInput;
    ParameterId parameterId;
    float lastValue = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UiAutomationGestureAdapter)
};
