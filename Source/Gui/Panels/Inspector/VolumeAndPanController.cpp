/*
 * Keeps one binding per control, looked up by id, and hands gesture callbacks on to the control
 * through the setter stored in its binding.
 */
#include "Gui/Panels/Inspector/VolumeAndPanController.h"

std::vector<VolumeAndPanController::RegisteredControl> VolumeAndPanController::getRegisteredControls() const
{
    std::vector<RegisteredControl> registered;

    // Controls come in id order; one without a parameter key is left out.
    for (int i = 0; i < 3; ++i)
        if (bindings[i].parameterKey.isNotEmpty())
            registered.push_back ({(ControlId) i, bindings[i].parameterKey});

    return registered;
}

void VolumeAndPanController::setGestureCallbacks (ControlId id, GestureCallbacks callbacks)
{
    // An unknown id or a binding without a setter drops the callbacks silently.
    if (auto* binding = getBinding (id); binding != nullptr && binding->gestureCallbacksSetter)
        binding->gestureCallbacksSetter (std::move (callbacks));
}

VolumeAndPanController::ControlBinding* VolumeAndPanController::getBinding (ControlId id) noexcept
{
    // An id outside 0 to 2 yields null, so callers must check unless they pass a known id.
    return id >= 0 && id < 3 ? &bindings[id] : nullptr;
}

const VolumeAndPanController::ControlBinding* VolumeAndPanController::getBinding (ControlId id) const noexcept
{
    return id >= 0 && id < 3 ? &bindings[id] : nullptr;
}
