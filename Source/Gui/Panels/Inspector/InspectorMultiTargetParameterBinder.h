#pragma once

#include "Automation/WriteConstantAutomationValueToRangeCommand.h"
#include "Gui/Panels/Inspector/TargetTrackParameterBinding.h"
#include "Gui/Panels/Inspector/TargetTrackScope.h"
#include "Gui/Panels/Inspector/VolumeAndPanController.h"

#include <juce_events/juce_events.h>

#include <array>
#include <optional>

class Edit;
class IAutomationGestureInput;
class VolumeAndPan;

/** The parameters every target track has, with each target's driven value and whether
    they agree. Pan and width only when all targets share one channel layout. Message thread. */
struct CommonTrackParameterBindings
{
    std::vector<TargetTrackParameterBinding> bindings; ///< in the first target's parameter order
};

class CommonTrackParametersResolver
{
public:
    /** O(targets x parameters) lookups. */
    CommonTrackParameterBindings resolve (const Edit& edit, const TargetTrackScope& scope) const;
};

/** Binds "native.volume", "native.pan" and "native.width" of every target track to the
    "Volume & pan" section: at 30 Hz it shows the common driven value or the mixed state,
    and it turns each control's gesture into a gesture on every target; a gesture ending over
    a time selection writes its last value there on all targets in one undo step.

    A gesture ends on the ids it began, even when the scope changed under it. While a
    control is dragged, a change of presentation leaves that control's configuration alone
    until the release.

    Message thread only. The edit, the gesture input and the attached view outlive their use.
*/
class InspectorMultiTargetParameterBinder : private juce::Timer
{
public:
    struct ControlState
    {
        VolumeAndPanController::ControlId controlId = VolumeAndPanController::mainVolume;
        std::optional<TargetTrackParameterBinding> binding;
        float gestureValue = 0.0f;
        float lastPushedValue = 0.0f;
        bool hasPushedValue = false;
        bool gestureActive = false;
        MultiTargetGesture gesture; ///< the ids the running gesture began on
    };

    InspectorMultiTargetParameterBinder (Edit& edit, IAutomationGestureInput& gestureInput);
    ~InspectorMultiTargetParameterBinder() override;

    void attach (VolumeAndPan& view);
    void detach();
    void setTargetScope (TargetTrackScope scope);
    void refresh();
    /** Re-resolves the same targets and presents again only when a control's binding
        changed (a target gained or lost a parameter, as when it became stereo); returns
        whether it did. Values are left to the ticks. */
    bool refreshIfBindingsChanged();
    void attachGestures();
    void clearPresentation();

    /** One 30 Hz tick (public so a test can drive it). */
    void tick();

    const ControlState& getControlState (VolumeAndPanController::ControlId id) const { return controls[(size_t) id]; }

private:
    //==============================================================================
    using ControlBindings = std::array<std::optional<TargetTrackParameterBinding>, 3>;

    /** The resolved binding of each control, in control order. */
    ControlBindings resolveControlBindings() const;
    void applyControlBindings (ControlBindings bindings);
    void timerCallback() override;
    void applyPresentation();
    void pushCurrentValuesToUi (bool ignoreCache);
    void pushCurrentValueToUi (ControlState& control, bool ignoreCache);
    bool refreshLiveValue (ControlState& control);
    void attachGesture (ControlState& control);
    void endGesture (ControlState& control);

    Edit& edit;
    IAutomationGestureInput& gestureInput;
    WriteConstantAutomationValueToRangeCommand writeCommand;
    CommonTrackParametersResolver resolver;
    TargetTrackScope scope;
    VolumeAndPan* view = nullptr;
    std::array<ControlState, 3> controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InspectorMultiTargetParameterBinder)
};
