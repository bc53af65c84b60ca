#pragma once

#include "Automation/ParameterId.h"

/** Where a control's gesture on an automatable parameter goes: begun, moved, ended. Values
    are plain values in the parameter's own range (decibels for the volume). Panels and
    plug-in editors talk to this, never to the automation manager, so they can be built and
    exercised without an edit.

    Message thread only.
*/
class IAutomationGestureInput
{
public:
    virtual ~IAutomationGestureInput() = default;

    virtual void beginGesture (const ParameterId& id, float value) = 0;
    virtual void updateGesture (const ParameterId& id, float value) = 0;
    virtual void endGesture (const ParameterId& id, float value) = 0;
};
