#pragma once

#include "Automation/ParameterId.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <optional>
#include <vector>

class Edit;
class IAutomationGestureInput;
class WriteConstantAutomationValueToRangeCommand;

/** One parameter common to several target tracks: the first target's definition, the
    common value (the default when the targets disagree) and one id per target. Values of
    several targets count as one when each lies within 1e-5 of the first target's value.
    A plain value; message thread. */
struct TargetTrackParameterBinding
{
    juce::String key;                      ///< the same key on every target
    juce::String displayName;              ///< from the first target's definition
    juce::NormalisableRange<float> range;  ///< from the first target's definition
    float defaultValue = 0.0f;             ///< from the first target's definition
    float value = 0.0f;                    ///< the first target's driven value; the default when mixed
    bool isMixed = false;                  ///< some target differs from the first by more than 1e-5
    std::vector<ParameterId> parameterIds; ///< one per target, in scope order

    /** Tolerance under which two targets' values count as one. */
    static constexpr float mixedTolerance = 1.0e-5f;

    /** Fills the definition fields, value and mixed state from the ids' definitions and
        driven values; false (binding unusable) when an id is invalid or lacks either. */
    bool readFrom (const Edit& edit, std::vector<ParameterId> ids);

    /** Re-reads the driven values: the value follows the first target, the mixed state is
        recomputed; returns whether the mixed state changed. A target without a value leaves
        everything as it was. */
    bool refreshLiveValue (const Edit& edit);

    /** The same parameter of the same targets (key, ids, range and default), whatever the
        values and the mixed state. */
    bool bindsSameAs (const TargetTrackParameterBinding& other) const;
};

/** A gesture of one control on every target of a binding, ended on the ids it began even
    when the binding changed meanwhile. Message thread. */
class MultiTargetGesture
{
public:
    bool isActive() const noexcept { return active; }
    float getValue() const noexcept { return value; }

    /** Begins on the ids (the same absolute value on every target). Each step writes every
        target at one playhead position. */
    void begin (IAutomationGestureInput& input, Edit& edit, const std::vector<ParameterId>& ids, float v);
    /** Moves the begun ids. */
    void update (IAutomationGestureInput& input, Edit& edit, float v);
    /** Ends the begun ids with the last value and, over a time selection with start < end,
        writes it on all of them in one undo step. Nothing when no gesture runs. */
    void end (IAutomationGestureInput& input, Edit& edit, const WriteConstantAutomationValueToRangeCommand& write);

    /** Ends the begun ids with the last value and writes nothing (a control that writes no
        range, or a view that went mid-gesture). Nothing when no gesture runs. */
    void endWithoutWrite (IAutomationGestureInput& input, Edit& edit);
    /** The view went mid-gesture: endWithoutWrite. */
    void abandon (IAutomationGestureInput& input, Edit& edit) { endWithoutWrite (input, edit); }

private:
    std::vector<ParameterId> ids;
    float value = 0.0f;
    bool active = false;
};

/** The begin, update and end callbacks of a control bound to every id of a binding (one
    that has parameterIds, gestureActive and a MultiTargetGesture gesture): a begin goes to
    the ids the binding holds then (without any, nothing happens), the update and the end to
    the ids it began on, the end with the last value and without a range write. The value of
    each begin and update is kept in the binding's member `lastValue`; afterEnd runs once the
    end went out. The callbacks refer to the binding, which must stay where it is. */
template <typename Callbacks, typename Binding>
Callbacks makeMultiTargetGestureCallbacks (IAutomationGestureInput& input, Edit& edit, Binding& binding,
                                           float Binding::*lastValue, std::function<void()> afterEnd)
{
    Callbacks callbacks;
    auto* b = &binding;
    callbacks.onGestureBegin = [&input, &edit, b, lastValue] (float value)
    {
        if (b->parameterIds.empty())
            return;
        b->*lastValue = value;
        b->gestureActive = true;
        b->gesture.begin (input, edit, b->parameterIds, value);
    };
    callbacks.onGestureUpdate = [&input, &edit, b, lastValue] (float value)
    {
        if (! b->gesture.isActive())
            return;
        b->*lastValue = value;
        b->gesture.update (input, edit, value);
    };
    callbacks.onGestureEnd = [&input, &edit, b, after = std::move (afterEnd)]
    {
        if (! b->gesture.isActive())
            return;
        b->gesture.endWithoutWrite (input, edit);
        b->gestureActive = false;
        if (after)
            after();
    };
    return callbacks;
}
