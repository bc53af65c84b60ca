#pragma once

#include "Automation/WriteConstantAutomationValueToRangeCommand.h"
#include "Gui/Panels/Inspector/TargetTrackParameterBinding.h"
#include "Gui/Panels/Inspector/TargetTrackScope.h"

#include <juce_events/juce_events.h>

#include <map>
#include <vector>

class Edit;
class IAutomationGestureInput;
class SendsComponent;

/** One send slot common to the targets: their send at the same position in each send list. */
struct CommonTrackSendBinding
{
    int sendIndex = 0;                   ///< 0-based slot
    juce::String label;                  ///< the destination's name when all agree, else "Send n"
    TargetTrackParameterBinding binding; ///< key "send.level"; one send volume id per target
};

/** Pairs the targets' sends by position. Message thread. */
class CommonTrackSendsResolver
{
public:
    /** O(targets x slots) lookups. */
    std::vector<CommonTrackSendBinding> resolve (const Edit& edit, const TargetTrackScope& scope) const;
};

/** Binds the targets' common send levels to the "Sends" section, as the parameter binder
    does for volume, pan and width: 30 Hz refresh, a gesture on a knob becomes a gesture on
    every paired send level, and a gesture ending over a time selection writes its value
    there in one undo step. Knob callbacks act by row position; a gesture ends on the ids it
    began, even when the rows changed under it.

    Message thread only.
*/
class InspectorMultiTargetSendBinder : private juce::Timer
{
public:
    struct RowState
    {
        int sendIndex = 0;
        juce::String label;
        TargetTrackParameterBinding binding;
        float gestureValue = 0.0f;
        float lastPushedValue = 0.0f;
        bool hasPushedValue = false;
        bool gestureActive = false;
    };

    InspectorMultiTargetSendBinder (Edit& edit, IAutomationGestureInput& gestureInput);
    ~InspectorMultiTargetSendBinder() override;

    void attach (SendsComponent& view);
    void detach();
    void setTargetScope (TargetTrackScope scope);
    void refresh();
    /** Re-resolves the same targets and presents again only when the rows changed (a send
        added or removed, a destination renamed); returns whether they did. Values are left
        to the ticks. */
    bool refreshIfRowsChanged();

    /** One 30 Hz tick (public so a test can drive it). */
    void tick();

    const std::vector<RowState>& getRows() const noexcept { return rows; }

private:
    //==============================================================================
    void applyRows (std::vector<CommonTrackSendBinding> bindings);
    void timerCallback() override;
    void applyPresentation();
    void pushRowValueToUi (int row);

    Edit& edit;
    IAutomationGestureInput& gestureInput;
    WriteConstantAutomationValueToRangeCommand writeCommand;
    CommonTrackSendsResolver resolver;
    TargetTrackScope scope;
    SendsComponent* view = nullptr;
    std::vector<RowState> rows;
    std::map<int, MultiTargetGesture> gestures; ///< by knob position

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InspectorMultiTargetSendBinder)
};
