/*
 * Keeps the controls of an attached VolumeAndPanController showing the automation-driven values of
 * one track, and passes their gestures on to the gesture input. Attaching makes one binding per
 * registered control; refreshBinding() then points each binding at a parameter of the target
 * track, taken from the id provider if one is set and from the selection otherwise. A 30 Hz timer
 * pushes the values while a controller is attached, skipping controls with a running gesture.
 */
#include "Gui/Panels/ContextualSectionAutomationController.h"

#include "Automation/ParameterStore.h"
#include "Debug/DebugTimerBinding.h"
#include "Gui/Components/Track/Automation/IAutomationGestureInput.h"
#include "Gui/Components/Track/Automation/IAutomationValueProvider.h"
#include "Model/Edit.h"

ContextualSectionAutomationController::ContextualSectionAutomationController (Edit& editToUse,
                                                                              SelectionManager& selectionToUse,
                                                                              IAutomationGestureInput& input,
                                                                              IAutomationValueProvider& provider)
    : edit (editToUse), selection (selectionToUse), gestureInput (input), valueProvider (provider)
{
    selection.addListener (this);
    timerBinding = std::make_unique<DebugTimerBinding> (
        edit.getEditState(), "ContextualSectionAutomationController",
        [this] (bool enabled)
        {
            // The timer depends on this switch and on an attached controller; a change of either
            // goes through updateTimer().
            timerEnabled = enabled;
            updateTimer();
        },
        true);
    refreshBinding();
}

// Detaches first, while the controller can still take back its callbacks and the gesture input can
// still end running gestures. An attached controller must therefore still exist here.
ContextualSectionAutomationController::~ContextualSectionAutomationController()
{
    detachVolumeAndPanController();
    selection.removeListener (this);
    stopTimer();
}

void ContextualSectionAutomationController::updateTimer()
{
    if (controller != nullptr && timerEnabled)
        startTimerHz (30);
    else
        stopTimer();
}

//==============================================================================
void ContextualSectionAutomationController::attachVolumeAndPanController (VolumeAndPanController& controllerToDrive)
{
    // Has to come before bindings.clear(): the old controller's callbacks point at elements of
    // that vector. The new bindings hold no parameter ids until the next refreshBinding().
    detachVolumeAndPanController();
    controller = &controllerToDrive;
    bindings.clear();
    for (const auto& control : controller->getRegisteredControls())
    {
        AutomationControlBinding binding;
        binding.controlId = control.controlId;
        binding.parameterKey = control.parameterKey;
        bindings.push_back (std::move (binding));
    }
    // Only after the loop has filled the vector, since growing it could move the elements the
    // callbacks point at.
    attachControlGestures();
    updateTimer();
    pushCurrentValueToUi();
}

void ContextualSectionAutomationController::detachVolumeAndPanController()
{
    if (controller == nullptr)
        return;
    for (auto& binding : bindings)
    {
        // Ends the gesture without writing a value, then replaces the control's callbacks with
        // empty ones, so that none is left pointing at this binding.
        binding.gesture.endWithoutWrite (gestureInput, edit);
        controller->setGestureCallbacks (binding.controlId, {});
    }
    clearBindings();
    stopTimer();
    // Cleared last, as the loop above still needs it; from here on pushes return at once.
    controller = nullptr;
}

void ContextualSectionAutomationController::attachControlGestures()
{
    if (controller == nullptr)
        return;
    const auto registered = controller->getRegisteredControls();
    // The bindings vector is not resized while attached: the callbacks refer to its elements.
    for (auto& binding : bindings)
    {
        // Both the control id and the parameter key must match; a binding without such a control
        // gets no callbacks.
        const bool isRegistered =
            std::any_of (registered.begin(), registered.end(), [&binding] (const auto& control)
                         { return control.controlId == binding.controlId && control.parameterKey == binding.parameterKey; });
        if (! isRegistered)
            continue;
        auto callbacks = makeMultiTargetGestureCallbacks<VolumeAndPanController::GestureCallbacks> (
            gestureInput, edit, binding, &AutomationControlBinding::gestureValue,
            [this, b = &binding] { pushBindingValueToUi (*b); });
        controller->setGestureCallbacks (binding.controlId, std::move (callbacks));
    }
}

//==============================================================================
void ContextualSectionAutomationController::setTrackIdProvider (std::function<std::vector<juce::String>()> provider)
{
    trackIdProvider = std::move (provider);
    refreshBinding();
}

// With an empty provider, resolveTargetTrackIds() falls back to the selected tracks.
void ContextualSectionAutomationController::clearTrackIdProvider()
{
    trackIdProvider = nullptr;
    refreshBinding();
}

void ContextualSectionAutomationController::refreshBindingFromExternal()
{
    refreshBinding();
}

// Also runs while an id provider is set; the ids then still come from the provider, so the
// selection does not alter the target.
void ContextualSectionAutomationController::trackSelectionChanged()
{
    refreshBinding();
}

std::vector<juce::String> ContextualSectionAutomationController::resolveTargetTrackIds() const
{
    return trackIdProvider ? trackIdProvider() : selection.getSelectedTrackIds();
}

void ContextualSectionAutomationController::refreshBinding()
{
    const auto ids = resolveTargetTrackIds();
    for (auto& binding : bindings)
        resolveActiveParameterIds (binding, ids);
    // Shows the new target's values at once, without waiting for a tick, and also when the timer
    // is switched off.
    pushCurrentValueToUi();
}

void ContextualSectionAutomationController::resolveActiveParameterIds (AutomationControlBinding& binding,
                                                                       const std::vector<juce::String>& ids)
{
    // Cleared before the checks, so that no track, several tracks, an invalid id or a parameter
    // the store does not know all leave the binding empty. One selected track yields one id; two
    // yield none, and the control keeps what it last showed.
    clearBinding (binding);
    if (ids.size() != 1)
        return; // a single track only
    const auto id = ParameterId::fromTrackId (ids.front(), binding.parameterKey);
    if (id.isValid() && edit.getParameterStore().findParameter (id).has_value())
        binding.parameterIds = {id};
}

void ContextualSectionAutomationController::clearBindings()
{
    for (auto& binding : bindings)
        clearBinding (binding);
}

void ContextualSectionAutomationController::clearBinding (AutomationControlBinding& binding)
{
    binding.parameterIds.clear();
    // A running gesture keeps its own id, and its control stays protected, until its end.
    binding.gestureActive = binding.gesture.isActive();
}

//==============================================================================
void ContextualSectionAutomationController::timerCallback()
{
    pushCurrentValueToUi();
}

void ContextualSectionAutomationController::pushCurrentValueToUi()
{
    for (auto& binding : bindings)
        pushBindingValueToUi (binding);
}

// Leaves the control alone during a gesture, when a pushed value would work against the user's
// hand, and when there is no single parameter or no value for it. The control is looked up on each
// push and may be absent or lack a setter.
void ContextualSectionAutomationController::pushBindingValueToUi (AutomationControlBinding& binding)
{
    if (controller == nullptr || binding.gestureActive || binding.parameterIds.size() != 1)
        return;
    const auto value = valueProvider.getAutomationDrivenValue (binding.parameterIds.front());
    if (! value.has_value())
        return;
    if (const auto* control = controller->getBinding (binding.controlId); control != nullptr && control->valueSetter)
        control->valueSetter (*value);
}
