/*
 * Passes a control's begin, update and end callbacks on to an automation input under one parameter
 * id. Begin and update remember the value they send, because the end callback carries none and has
 * to reuse it.
 */
#include "Gui/Components/Track/Automation/UiAutomationGestureAdapter.h"

#include "Gui/Components/Common/tools/RotaryFader.h"
#include "Gui/Components/Common/tools/VerticalFader.h"

#include <utility>

UiAutomationGestureAdapter::UiAutomationGestureAdapter (IAutomationGestureInput& input, ParameterId id)
    : gestureInput (input), parameterId (std::move (id))
{
}

void UiAutomationGestureAdapter::setParameterId (ParameterId id)
{
    // The id is read at each call and not captured by the callbacks, so controls already bound
    // follow the new one without binding again.
    parameterId = std::move (id);
}

namespace
{
// One template serves both control types, which need only offer the same three setters.
template <typename Control>
void bindControl (UiAutomationGestureAdapter& adapter, Control& control)
{
    control.setOnGestureBegin ([&adapter] (float v) { adapter.beginGesture (v); });
    control.setOnGestureUpdate ([&adapter] (float v) { adapter.updateGesture (v); });
    control.setOnGestureEnd ([&adapter] { adapter.endGesture(); });
}
} // namespace

void UiAutomationGestureAdapter::bind (VerticalFader& fader) { bindControl (*this, fader); }

void UiAutomationGestureAdapter::bind (RotaryFader& knob) { bindControl (*this, knob); }

void UiAutomationGestureAdapter::beginGesture (float value)
{
    if (! parameterId.isValid())
        return;

    lastValue = value;
    gestureInput.beginGesture (parameterId, value);
}

void UiAutomationGestureAdapter::updateGesture (float value)
{
    if (! parameterId.isValid())
        return;

    lastValue = value;
    gestureInput.updateGesture (parameterId, value);
}

void UiAutomationGestureAdapter::endGesture()
{
    if (! parameterId.isValid())
        return;

    // After a begin at 0.2 and an update to 0.5 this sends 0.5; with no update it sends the begin
    // value.
    gestureInput.endGesture (parameterId, lastValue);
}
