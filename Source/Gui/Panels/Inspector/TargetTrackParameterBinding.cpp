/*
 * Merges one parameter of several tracks into a single value and carries one control's gesture to
 * all of them. readFrom and refreshLiveValue compare each target's driven value with the first
 * one's. MultiTargetGesture copies the ids at begin, and update and either end work on that copy
 * until the end empties it.
 */
#include "Gui/Panels/Inspector/TargetTrackParameterBinding.h"

#include "Automation/AutomationManager.h"
#include "Automation/WriteConstantAutomationValueToRangeCommand.h"
#include "Gui/Components/Track/Automation/IAutomationGestureInput.h"
#include "Model/Edit.h"

#include <cmath>

// The definition fields are filled at the first id, before the later ids are checked, so after a
// false result they may be new while value, isMixed and parameterIds are still the old ones.
bool TargetTrackParameterBinding::readFrom (const Edit& edit, std::vector<ParameterId> ids)
{
    if (ids.empty())
        return false;

    bool mixed = false;
    float first = 0.0f;

    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (! ids[i].isValid())
            return false;

        const auto definition = edit.getParameterStore().findParameter (ids[i]);
        const auto driven = edit.getAutomationManager().getAutomationDrivenValue (ids[i]);

        if (! definition || ! driven)
            return false;

        if (i == 0)
        {
            displayName = definition->displayName;
            range = definition->range;
            defaultValue = definition->defaultValue;
            first = *driven;
        }
        else if (std::abs (first - *driven) > mixedTolerance)
        {
            // Only the first target is the reference: two later targets may lie nearly 2e-5 apart
            // and still count as equal.
            mixed = true;
        }
    }

    isMixed = mixed;
    // Driven values 0.2 and 0.5 with a default of 1 give a mixed binding with value 1; 0.2 and 0.2
    // give 0.2.
    value = mixed ? defaultValue : first;
    parameterIds = std::move (ids);
    return true;
}

bool TargetTrackParameterBinding::bindsSameAs (const TargetTrackParameterBinding& other) const
{
    // Floats are compared exactly, and the ids must also be in the same order.
    return key == other.key && parameterIds == other.parameterIds && range.start == other.range.start
           && range.end == other.range.end && range.interval == other.range.interval
           && range.skew == other.range.skew && defaultValue == other.defaultValue;
}

bool TargetTrackParameterBinding::refreshLiveValue (const Edit& edit)
{
    if (parameterIds.empty())
        return false;

    const auto& manager = edit.getAutomationManager();
    const auto first = manager.getAutomationDrivenValue (parameterIds.front());

    if (! first)
        return false;

    bool mixedNow = false;

    for (size_t i = 1; i < parameterIds.size(); ++i)
    {
        const auto v = manager.getAutomationDrivenValue (parameterIds[i]);

        if (! v)
            return false;

        mixedNow = mixedNow || std::abs (*first - *v) > mixedTolerance;
    }

    // Members are written only from here on, after every target has yielded a value. A new value
    // with an unchanged mixed state returns false.
    const bool changed = mixedNow != isMixed;
    isMixed = mixedNow;
    value = mixedNow ? defaultValue : *first;
    return changed;
}

//==============================================================================
void MultiTargetGesture::begin (IAutomationGestureInput& input, Edit& edit, const std::vector<ParameterId>& targets,
                                float v)
{
    ids = targets;
    value = v;
    active = true;
    // The hold lasts until the function returns and so spans the whole loop.
    const AutomationManager::PlayheadHold hold (edit.getAutomationManager());

    for (const auto& id : ids)
        input.beginGesture (id, v);
}

void MultiTargetGesture::update (IAutomationGestureInput& input, Edit& edit, float v)
{
    if (! active)
        return;

    value = v;
    const AutomationManager::PlayheadHold hold (edit.getAutomationManager());

    for (const auto& id : ids)
        input.updateGesture (id, v);
}

void MultiTargetGesture::end (IAutomationGestureInput& input, Edit& edit, const WriteConstantAutomationValueToRangeCommand& write)
{
    if (! active)
        return;

    // The gesture is marked over and its ids are taken out before any call goes out, so an update
    // or end made from within endGesture returns at once.
    active = false;
    const auto began = std::exchange (ids, {});
    const AutomationManager::PlayheadHold hold (edit.getAutomationManager());

    for (const auto& id : began)
        input.endGesture (id, value);

    // The range is written after every gesture has ended; without a selection, or with start equal
    // to end, nothing is written.
    if (const auto range = edit.getEditState().getSelectionRange(); range && range->start < range->end)
        write.run (began, range->start, range->end, value, Edit::TransactionMode::NewTransaction);
}

void MultiTargetGesture::endWithoutWrite (IAutomationGestureInput& input, Edit& edit)
{
    if (! active)
        return;

    active = false;
    const AutomationManager::PlayheadHold hold (edit.getAutomationManager());

    // The vector returned by exchange lives until the loop ends, while the member is already
    // empty.
    for (const auto& id : std::exchange (ids, {}))
        input.endGesture (id, value);
}
