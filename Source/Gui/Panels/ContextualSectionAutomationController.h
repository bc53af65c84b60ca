#pragma once

#include "Automation/ParameterId.h"
#include "Editing/SelectionManager.h"
#include "Gui/Panels/Inspector/TargetTrackParameterBinding.h"
#include "Gui/Panels/Inspector/VolumeAndPanController.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

class DebugTimerBinding;
class Edit;
class IAutomationGestureInput;
class IAutomationValueProvider;

/** The side panel's bridge between automation and a volume and pan section: attached to a
    section's controller, it sends the section's gestures to the automation of the single
    target track (the selection, or what a track id provider says) and shows that track's
    automation-driven values 30 times a second. With no or several targets it drives
    nothing. The application never attaches a section; the inspector takes its gesture
    input from here.

    A gesture ends on the parameter it began on, even when the target changed under it; a
    detach ends it first.

    Message thread only. The edit, the selection, the gesture input, the value provider and
    an attached controller outlive it (or it is detached first).
*/
class ContextualSectionAutomationController : private SelectionManager::Listener, private juce::Timer
{
public:
    struct AutomationControlBinding
    {
        VolumeAndPanController::ControlId controlId = VolumeAndPanController::mainVolume;
        juce::String parameterKey;
        std::vector<ParameterId> parameterIds; ///< at most one: the single target's parameter
        float gestureValue = 0.0f;
        bool gestureActive = false;
        MultiTargetGesture gesture; ///< the id the running gesture began on
    };

    ContextualSectionAutomationController (Edit& edit, SelectionManager& selection, IAutomationGestureInput& gestureInput,
                                           IAutomationValueProvider& valueProvider);
    ~ContextualSectionAutomationController() override;

    /** One binding per registered control; gestures installed; the timer runs. */
    void attachVolumeAndPanController (VolumeAndPanController& controller);
    /** Ends a running gesture, removes the callbacks, clears the ids and stops the timer. */
    void detachVolumeAndPanController();

    /** Replaces the selection as the source of target ids, then rebinds. */
    void setTrackIdProvider (std::function<std::vector<juce::String>()> provider);
    void clearTrackIdProvider();
    void refreshBindingFromExternal();

    /** Hands the driven values to the controls not being dragged (the timer's work). */
    void pushCurrentValueToUi();

    IAutomationGestureInput& getGestureInput() const noexcept { return gestureInput; }
    const std::vector<AutomationControlBinding>& getBindings() const noexcept { return bindings; }
    bool isTimerRunning() const noexcept { return juce::Timer::isTimerRunning(); }

private:
    //==============================================================================
    void trackSelectionChanged() override;
    void timerCallback() override;
    void refreshBinding();
    std::vector<juce::String> resolveTargetTrackIds() const;
    void resolveActiveParameterIds (AutomationControlBinding& binding, const std::vector<juce::String>& ids);
    void attachControlGestures();
    void pushBindingValueToUi (AutomationControlBinding& binding);
    void clearBindings();
    void clearBinding (AutomationControlBinding& binding);
    void updateTimer();

    Edit& edit;
    SelectionManager& selection;
    IAutomationGestureInput& gestureInput;
    IAutomationValueProvider& valueProvider;
    VolumeAndPanController* controller = nullptr;
    std::vector<AutomationControlBinding> bindings;
    bool timerEnabled = true;
    std::unique_ptr<DebugTimerBinding> timerBinding;
    std::function<std::vector<juce::String>()> trackIdProvider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContextualSectionAutomationController)
};
