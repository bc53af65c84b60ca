#pragma once

#include "Automation/ParameterDefinition.h"
#include "Automation/ParameterId.h"
#include "Gui/Components/Common/tools/RotaryFader.h"
#include "Gui/Panels/Inspector/TargetTrackParameterBinding.h"
#include "Model/AuxBusFamily.h"

#include <juce_events/juce_events.h>

#include <array>
#include <optional>
#include <vector>

class AuxBusFamilyComponent;
class AuxBuses;
class Edit;
class IAutomationGestureInput;
class IAutomationValueProvider;

/** Binds a family component's volume fader and pan and width knobs to "native.volume",
    "native.pan" and "native.width" of every aux bus track of the family: a gesture goes to
    all of them, and 30 times a second the controls show the automation-driven value of the
    first of them.

    A gesture is sent to the tracks it began on, to its end, whatever rebinding happens
    meanwhile; the dragged control is not overwritten until its end, and then jumps to the
    driven value at once. Whoever rebuilds the controller under a running gesture ends it
    first (endActiveGestures), with its last value.

    Message thread only. The edit, the family list, the gesture input, the value provider and
    an attached component outlive the controller (or it is detached first).
*/
class AuxBusFamilyController : private juce::Timer
{
public:
    enum class ControlKind : int
    {
        Volume = 0, ///< the vertical fader
        Pan = 1,    ///< the pan knob
        Width = 2   ///< the width knob
    };

    struct ControlBinding
    {
        ControlKind kind = ControlKind::Volume;
        juce::String key;                        ///< the native parameter key
        std::vector<ParameterId> parameterIds;   ///< one per family track that has the parameter
        std::optional<ParameterId> representative; ///< the first of parameterIds
        float lastGestureValue = 0.0f;           ///< of the last begin or update
        bool gestureActive = false;              ///< between begin and end
        MultiTargetGesture gesture;              ///< the ids the running gesture began on
    };

    AuxBusFamilyController (Edit& edit, AuxBuses& auxBuses, IAutomationGestureInput& gestureInput,
                            IAutomationValueProvider& valueProvider, AuxBusFamily family);
    ~AuxBusFamilyController() override;

    /** Names the component after the family, installs the gestures, binds and starts the
        30 Hz refresh. */
    void attach (AuxBusFamilyComponent& component);
    /** Stops the refresh and forgets the component. */
    void detach();

    /** Re-reads the family's tracks (O(tracks) lookups); a running gesture carries on. */
    void refreshBinding();

    /** Ends every running gesture on the ids it began with, with its last value. */
    void endActiveGestures();

    /** Shows the driven values on the controls not being dragged (the timer's work). */
    void pushCurrentValuesToUi();

    const ControlBinding& getBinding (ControlKind kind) const noexcept { return bindings[(size_t) kind]; }
    const AuxBusFamily& getFamily() const noexcept { return family; }

    static RotaryFader::Config makePanConfig (const ParameterDefinition& definition);
    static RotaryFader::Config makeWidthConfig (const ParameterDefinition& definition);

private:
    //==============================================================================
    void timerCallback() override;
    void resolveBinding (ControlBinding& binding, const std::vector<juce::String>& trackIds);
    void attachGestures();
    void applyControlConfigs();
    void applyControlConfig (ControlBinding& binding);
    std::optional<ParameterDefinition> getRepresentativeDefinition (const ControlBinding& binding) const;
    void pushBindingValueToUi (ControlBinding& binding);

    Edit& edit;
    AuxBuses& auxBuses;
    IAutomationGestureInput& gestureInput;
    IAutomationValueProvider& valueProvider;
    AuxBusFamily family;
    AuxBusFamilyComponent* component = nullptr;
    std::array<ControlBinding, 3> bindings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuxBusFamilyController)
};
