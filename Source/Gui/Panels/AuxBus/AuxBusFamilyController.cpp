/*
 * Keeps three controls in step with the matching parameters of all tracks in a family.
 * refreshBinding turns the family's tracks into parameter ids for each control, configures the
 * knobs from the first id's definition and then shows the current values; a timer repeats only
 * that last step. Gestures take the opposite way, from the component's callbacks through each
 * binding's gesture object to the gesture input. The gestureActive flag ties the two directions
 * together: while it is set, neither the refresh nor a new configuration touches that control.
 */
#include "Gui/Panels/AuxBus/AuxBusFamilyController.h"

#include "Automation/NativeParameterKeys.h"
#include "Automation/ParameterStore.h"
#include "Gui/Components/Track/Automation/IAutomationGestureInput.h"
#include "Gui/Components/Track/Automation/IAutomationValueProvider.h"
#include "Gui/Panels/AuxBus/AuxBusFamilyComponent.h"
#include "Model/AuxBusTrack.h"
#include "Model/AuxBuses.h"
#include "Model/Edit.h"

AuxBusFamilyController::AuxBusFamilyController (Edit& editToUse, AuxBuses& buses, IAutomationGestureInput& input,
                                                IAutomationValueProvider& provider, AuxBusFamily familyToBind)
    : edit (editToUse), auxBuses (buses), gestureInput (input), valueProvider (provider),
      family (std::move (familyToBind))
{
    // Each binding must sit at the index equal to its ControlKind value, because getBinding
    // indexes the array with it: Width is 2 and lives in bindings[2].
    bindings[0].kind = ControlKind::Volume;
    bindings[0].key = NativeParameterKeys::volume;
    bindings[1].kind = ControlKind::Pan;
    bindings[1].key = NativeParameterKeys::pan;
    bindings[2].kind = ControlKind::Width;
    bindings[2].key = NativeParameterKeys::width;
}

AuxBusFamilyController::~AuxBusFamilyController()
{
    stopTimer();
}

void AuxBusFamilyController::attach (AuxBusFamilyComponent& componentToBind)
{
    // Set before anything else, since attachGestures and the value and configuration steps do
    // nothing without a component.
    component = &componentToBind;
    component->setFamilyName (family.name);
    attachGestures();
    refreshBinding();
    startTimerHz (30);
}

void AuxBusFamilyController::detach()
{
    stopTimer();
    component = nullptr;
}

void AuxBusFamilyController::timerCallback()
{
    pushCurrentValuesToUi();
}

//==============================================================================
void AuxBusFamilyController::refreshBinding()
{
    std::vector<juce::String> trackIds;
    for (const auto& track : auxBuses.getConcreteTracksForFamily (family.id))
        if (track != nullptr)
            trackIds.push_back (track->getId());

    // All bindings are resolved first, because the configuration and the values below both read
    // the new representative.
    for (auto& binding : bindings)
        resolveBinding (binding, trackIds);
    if (component != nullptr)
        applyControlConfigs();
    // Comes after the configuration on purpose: setConfig resets a knob's value, and this puts the
    // driven value back.
    pushCurrentValuesToUi();
}

void AuxBusFamilyController::resolveBinding (ControlBinding& binding, const std::vector<juce::String>& trackIds)
{
    // If no track matches, both stay empty; the configuration and value steps then skip the
    // control, which keeps what it last showed.
    binding.parameterIds.clear();
    binding.representative.reset();
    // A running gesture keeps its own ids (MultiTargetGesture) and its protection of the
    // dragged control until its end.
    binding.gestureActive = binding.gesture.isActive();
    const auto& store = edit.getParameterStore();
    for (const auto& trackId : trackIds)
    {
        const auto id = ParameterId::fromTrackId (trackId, binding.key);
        // Tracks without this parameter are passed over, so the representative need not belong to
        // the family's first track. If A lacks pan and B has it, B's id is both the first entry
        // and the representative. Another control may well be represented by A.
        if (! id.isValid() || ! store.findParameter (id).has_value())
            continue;
        binding.parameterIds.push_back (id);
        if (! binding.representative.has_value())
            binding.representative = id;
    }
}

void AuxBusFamilyController::endActiveGestures()
{
    for (auto& binding : bindings)
    {
        binding.gesture.endWithoutWrite (gestureInput, edit);
        // With the flag cleared, the next timer tick may write to the control again.
        binding.gestureActive = false;
    }
}

//==============================================================================
void AuxBusFamilyController::attachGestures()
{
    if (component == nullptr)
        return;

    for (auto& binding : bindings)
    {
        // The bindings live as long as the controller and never move: the callbacks refer to them.
        auto callbacks = makeMultiTargetGestureCallbacks<AuxBusFamilyComponent::GestureCallbacks> (
            gestureInput, edit, binding, &ControlBinding::lastGestureValue,
            [this, b = &binding] { pushBindingValueToUi (*b); });

        // Each control has its own setter, so a new ControlKind needs a case here and in
        // pushBindingValueToUi.
        switch (binding.kind)
        {
            case ControlKind::Volume: component->setVolumeGestureCallbacks (std::move (callbacks)); break;
            case ControlKind::Pan: component->setPanGestureCallbacks (std::move (callbacks)); break;
            case ControlKind::Width: component->setWidthGestureCallbacks (std::move (callbacks)); break;
        }
    }
}

//==============================================================================
std::optional<ParameterDefinition> AuxBusFamilyController::getRepresentativeDefinition (const ControlBinding& binding) const
{
    if (! binding.representative.has_value())
        return std::nullopt;
    // Looked up afresh on each call and returned by value, so a parameter that has gone from the
    // store since binding yields nullopt.
    return edit.getParameterStore().findParameter (*binding.representative);
}

RotaryFader::Config AuxBusFamilyController::makePanConfig (const ParameterDefinition& definition)
{
    RotaryFader::Config config;
    config.domain = rotary_value_mapper::ValueDomain::linear;
    config.range = definition.range;
    config.defaultValue = definition.defaultValue;
    config.zeroText = juce::String ("C");
    config.unit = {};
    config.displayScale = 100.0f;
    config.decimals = 1;
    return config;
}

RotaryFader::Config AuxBusFamilyController::makeWidthConfig (const ParameterDefinition& definition)
{
    // Width starts from the pan settings and drops only the zero text, so an edit to makePanConfig
    // reaches both knobs.
    auto config = makePanConfig (definition);
    config.zeroText.reset();
    return config;
}

void AuxBusFamilyController::applyControlConfigs()
{
    for (auto& binding : bindings)
        applyControlConfig (binding);
}

void AuxBusFamilyController::applyControlConfig (ControlBinding& binding)
{
    // Volume is left out because only the two knobs are configured from a parameter definition
    // here.
    if (component == nullptr || binding.kind == ControlKind::Volume)
        return;
    // A knob being dragged keeps its configuration (setConfig would reset its value).
    if (binding.gestureActive)
        return;
    // One definition stands for the whole family: the knob takes its range and default from the
    // representative, even when the gesture goes to several tracks.
    const auto definition = getRepresentativeDefinition (binding);
    if (! definition.has_value())
        return;
    if (binding.kind == ControlKind::Pan)
        component->setPanConfig (makePanConfig (*definition));
    else
        component->setWidthConfig (makeWidthConfig (*definition));
}

//==============================================================================
void AuxBusFamilyController::pushCurrentValuesToUi()
{
    // Skipping a dragged control keeps the 30 Hz refresh from pulling it away from the mouse.
    for (auto& binding : bindings)
        if (! binding.gestureActive)
            pushBindingValueToUi (binding);
}

// Does not check gestureActive itself: pushCurrentValuesToUi does that for the refresh, while the
// callback given to the gesture has to reach its own control directly.
void AuxBusFamilyController::pushBindingValueToUi (ControlBinding& binding)
{
    if (component == nullptr || ! binding.representative.has_value())
        return;
    const auto value = valueProvider.getAutomationDrivenValue (*binding.representative);
    // Without a driven value the control keeps its present position and is not set to a default.
    if (! value.has_value())
        return;
    switch (binding.kind)
    {
        case ControlKind::Volume: component->setVolumeValue (*value); break;
        case ControlKind::Pan: component->setPanValue (*value); break;
        case ControlKind::Width: component->setWidthValue (*value); break;
    }
}
