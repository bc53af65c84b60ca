/*
 * Records gestures made in a hosted plug-in editor as automation and carries them over to linked
 * plug-ins. Parameter callbacks push events into a queue, which the timer or an async update
 * drains on the message thread into the value and gesture handlers. The handlers share maps keyed
 * by parameter index, holding descriptors, last values, open gestures and linked drives, none of
 * which outlives the attachment. A gesture start resolves the ids to record, values update those
 * ids, and the end closes them and may fill the selected time range. Attaching detaches first, so
 * no state passes from one editor to the next.
 */
#include "Gui/Components/Track/Automation/PluginEditorAutomationController.h"

#include "Audio/IPluginExternalDriveRegistry.h"
#include "Audio/IPluginParameterValueAccessor.h"
#include "Audio/PluginParameterKeyResolver.h"
#include "Automation/AutomationManager.h"
#include "Debug/DebugTimerBinding.h"
#include "Gui/Components/Track/Automation/IAutomationGestureInput.h"
#include "Model/Edit.h"

#include <algorithm>

namespace
{
constexpr int drainRateHz = 30;
constexpr int maxDisplayNameLength = 256;
} // namespace

PluginEditorAutomationController::PluginEditorAutomationController (Edit& e,
                                                                    PluginEditorWindowsManager& w,
                                                                    IPluginExternalDriveRegistry& registry,
                                                                    IPluginParameterValueAccessor& accessor,
                                                                    IAutomationGestureInput& input)
    : edit (e), windows (w), driveRegistry (registry), valueAccessor (accessor), gestureInput (input),
      writeToRangeCommand (e)
{
    // The timer runs only while an editor is attached; the binding decides whether it may.
    timerBinding = std::make_unique<DebugTimerBinding> (edit.getEditState(), "PluginEditorAutomationController",
                                                        [this] (bool enabled)
                                                        {
                                                            // Kept as well as acted on, because
                                                            // attachToHostedEditor consults it when an editor
                                                            // arrives later.
                                                            timerEnabled = enabled;
                                                            if (enabled && events != nullptr)
                                                                startTimerHz (drainRateHz);
                                                            else
                                                                stopTimer();
                                                        },
                                                        true);
    // Registered last, so that the timer binding is in place before an editor can be announced.
    windows.addListener (*this);
}

PluginEditorAutomationController::~PluginEditorAutomationController()
{
    // Leaving the window manager first keeps another editor from being attached during the
    // teardown. Detaching then ends the parameter callbacks, which could trigger a further async
    // update, so the pending one is cancelled only after that.
    windows.removeListener (*this);
    detachFromCurrentEditor();
    cancelPendingUpdate();
    timerBinding.reset();
}

//==============================================================================
void PluginEditorAutomationController::displayedPluginSessionChanged (const std::optional<PluginEditorDisplaySession>&) {}

void PluginEditorAutomationController::pluginEditorHosted (const PluginEditorDisplaySession& session,
                                                           juce::AudioProcessorEditor& editor)
{
    attachToHostedEditor (session, editor);
}

void PluginEditorAutomationController::pluginEditorReleased (const PluginEditorDisplaySession& session)
{
    // Compares sessions so that a late release of an editor already replaced does not detach its
    // successor.
    if (attachedSession && *attachedSession == session)
        detachFromCurrentEditor();
}

//==============================================================================
void PluginEditorAutomationController::parameterValueChanged (int index, float value)
{
    // Any thread, the render worker included: no allocation, no lock, no message.
    if (auto* queue = liveEvents.load (std::memory_order_acquire))
        queue->push ({PluginParameterEventQueue::Event::Kind::value, index, value});

    // triggerAsyncUpdate posts a message, so it is kept to the message thread. Events from other
    // threads wait for the next timer tick, about 33 ms apart at 30 Hz.
    if (juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
}

void PluginEditorAutomationController::parameterGestureChanged (int index, bool starting)
{
    // Any thread, the render worker included: no allocation, no lock, no message.
    using Kind = PluginParameterEventQueue::Event::Kind;
    // The acquire load pairs with the release store in attachToHostedEditor, so a non-null pointer
    // leads to a fully built queue. The 0.0f is a filler: the drain does not pass it on, and the
    // gesture handler takes the value from lastValues.
    if (auto* queue = liveEvents.load (std::memory_order_acquire))
        queue->push ({starting ? Kind::gestureBegin : Kind::gestureEnd, index, 0.0f});

    if (juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
}

void PluginEditorAutomationController::timerCallback() { drainPendingParameterEvents(); }

void PluginEditorAutomationController::handleAsyncUpdate() { drainPendingParameterEvents(); }

void PluginEditorAutomationController::drainPendingParameterEvents()
{
    if (events == nullptr || ! attachedSession)
        return;

    // The queue belongs to this attachment: handling may detach (and free it), so every
    // step checks that it is still the one being drained.
    auto* drained = events.get();
    // A copy, because a handler that detaches resets attachedSession while the session is still
    // being passed around here.
    const auto session = *attachedSession;

    drained->drain ([&] (const PluginParameterEventQueue::Event& event)
    {
        if (events.get() != drained)
            return;

        if (event.kind == PluginParameterEventQueue::Event::Kind::value)
            handleParameterValueChanged (session, event.index, event.value);
        else
            handleParameterGestureChanged (session, event.index,
                                           event.kind == PluginParameterEventQueue::Event::Kind::gestureBegin);
    });

    if (events.get() != drained)
        return;
    if (const auto dropped = drained->takeDroppedCount(); dropped > 0)
        juce::Logger::writeToLog ("[PluginEditorAutomationController] parameterEventsDropped count="
                                  + juce::String ((juce::int64) dropped) + " capacity="
                                  + juce::String ((int) PluginParameterEventQueue::capacity) + " pluginId="
                                  + session.key);
}

//==============================================================================
void PluginEditorAutomationController::attachToHostedEditor (const PluginEditorDisplaySession& session,
                                                             juce::AudioProcessorEditor& editor)
{
    // Closes gestures and removes listeners even when the same editor is hosted again, so no
    // parameter is left with a gesture from before.
    detachFromCurrentEditor();

    attachedProcessor = editor.getAudioProcessor();
    attachedSession = session;

    // The session stays noted, so its release is still recognised, but with no queue there is
    // nothing to drain and no timer to run.
    if (attachedProcessor == nullptr)
        return;

    const auto registered = valueAccessor.getRegisteredParameterIds (session.key);
    const auto& parameters = attachedProcessor->getParameters();
    events = std::make_unique<PluginParameterEventQueue>();

    for (int index = 0; index < parameters.size(); ++index)
    {
        auto descriptor = makeDescriptor (index);

        // A parameter without a resolved key gets no listener and no map entry, so it is not
        // recorded.
        if (descriptor.parameterKey.isEmpty())
            continue;

        // Comparing the key is enough, because these ids were requested for this plug-in's session
        // key.
        for (const auto& id : registered)
            if (id.key == descriptor.parameterKey)
                descriptor.knownParameterId = id;

        // Read up front so that a gesture starting before any value event has a real value: a
        // parameter resting at 0.25 begins at 0.25, not at the 0.0f fallback.
        const auto value = parameters[index]->getValue();
        descriptors[index] = std::move (descriptor);
        lastValues[index] = value;
        parameters[index]->addListener (this);
    }

    // Published once the maps are complete; a callback that comes earlier finds null and pushes
    // nothing.
    liveEvents.store (events.get(), std::memory_order_release);
    if (timerEnabled)
        startTimerHz (drainRateHz);
}

// Does no harm when nothing is attached, since the maps are then empty. Unlike a gesture end
// reported by the plug-in, it writes nothing over the time selection.
void PluginEditorAutomationController::detachFromCurrentEditor()
{
    stopTimer();

    // Callbacks stop before the queue goes: removing a listener waits for a call in progress.
    liveEvents.store (nullptr, std::memory_order_release);

    if (attachedProcessor != nullptr)
        for (auto* parameter : attachedProcessor->getParameters())
            parameter->removeListener (this);

    // A gesture begun is ended, on the ids it began, with the last value; then its drives.
    const auto gestures = std::exchange (activeGestures, {});

    // activeGestures is already empty at this point, so a call back into this class finds no
    // gesture to end a second time.
    for (const auto& [index, ids] : gestures)
    {
        const auto last = lastValues.find (index);
        const auto value = last != lastValues.end() ? last->second : 0.0f;
        const AutomationManager::PlayheadHold hold (edit.getAutomationManager());

        for (const auto& id : ids)
            gestureInput.endGesture (id, value);
    }

    // Must run before descriptors is cleared, because the drives are ended by the parameter key
    // stored there.
    for (const auto& [index, instanceIds] : linkedDrives)
        if (const auto descriptor = descriptors.find (index); descriptor != descriptors.end())
            for (const auto& instanceId : instanceIds)
                driveRegistry.endExternalDrive (instanceId, descriptor->second.parameterKey);

    attachedProcessor = nullptr;
    attachedSession.reset();
    linkedDrives.clear();
    descriptors.clear();
    lastValues.clear();
    events.reset();
}

// Returns a descriptor with an empty parameterKey on failure, which is what attachToHostedEditor
// tests for.
PluginParameterDescriptor PluginEditorAutomationController::makeDescriptor (int index) const
{
    PluginParameterDescriptor descriptor;

    if (attachedProcessor == nullptr || ! attachedSession)
        return descriptor;

    const auto key = PluginParameterKeyResolver::resolveKey (*attachedProcessor, index);

    if (! key || key->isEmpty())
        return descriptor;

    auto* parameter = attachedProcessor->getParameters()[index];
    descriptor.pluginInstanceId = attachedSession->key;
    descriptor.parameterKey = *key;
    descriptor.displayName = parameter->getName (maxDisplayNameLength);
    // JUCE parameters report normalised values, hence 0 to 1 whatever unit the plug-in displays.
    descriptor.range = juce::NormalisableRange<float> (0.0f, 1.0f);
    descriptor.defaultValue = parameter->getDefaultValue();
    // A parameter that does not call itself discrete still counts as such when its step count
    // differs from JUCE's default, for example one reporting 4 steps.
    descriptor.isDiscrete = parameter->isDiscrete()
                            || parameter->getNumSteps() != juce::AudioProcessor::getDefaultNumParameterSteps();
    return descriptor;
}

// With A shown and members A, B and one with an empty id, the callback sees only B.
template <typename Callback>
void PluginEditorAutomationController::forEachLinkedPlugin (Callback&& callback) const
{
    if (! attachedSession)
        return;

    for (const auto& member : attachedSession->gestureMembers)
        if (member.pluginId.isNotEmpty() && member.pluginId != attachedSession->key)
            callback (member.pluginId);
}

void PluginEditorAutomationController::beginLinkedExternalDrive (int index)
{
    const auto descriptor = descriptors.find (index);

    // An index already in linkedDrives is not driven again, so each begin keeps a single matching
    // end.
    if (descriptor == descriptors.end() || descriptor->second.parameterKey.isEmpty() || linkedDrives.contains (index))
        return;

    const auto& key = descriptor->second.parameterKey;
    std::vector<juce::String> driven;

    forEachLinkedPlugin ([&] (const juce::String& pluginId)
    {
        if (! valueAccessor.hasParameter (pluginId, key))
            return;

        driveRegistry.beginExternalDrive (pluginId, key);
        driven.push_back (pluginId);
    });

    // Stored even when empty. The end releases exactly the plug-ins listed here, so those without
    // the parameter are left alone.
    linkedDrives[index] = std::move (driven);
}

void PluginEditorAutomationController::endLinkedExternalDrive (int index)
{
    const auto drives = linkedDrives.find (index);
    const auto descriptor = descriptors.find (index);

    // Without an entry there is nothing to end, so each path that finishes a gesture may call
    // this.
    if (drives == linkedDrives.end() || descriptor == descriptors.end() || descriptor->second.parameterKey.isEmpty())
        return;

    for (const auto& instanceId : drives->second)
        driveRegistry.endExternalDrive (instanceId, descriptor->second.parameterKey);

    linkedDrives.erase (drives);
}

void PluginEditorAutomationController::mirrorLinkedParameterValue (int index, float value)
{
    const auto descriptor = descriptors.find (index);

    if (descriptor == descriptors.end() || descriptor->second.parameterKey.isEmpty())
        return;

    forEachLinkedPlugin ([&] (const juce::String& pluginId)
    {
        valueAccessor.setPluginParameterValue (pluginId, descriptor->second.parameterKey, value);
    });
}

// Lists the shown plug-in's id first, then the linked ones. A parameter that cannot be registered
// is left out, so the result may be short or empty; an empty one keeps the gesture from starting.
std::vector<ParameterId> PluginEditorAutomationController::resolveGestureParameterIds (int index)
{
    std::vector<ParameterId> ids;
    const auto descriptor = descriptors.find (index);

    if (! attachedSession || descriptor == descriptors.end())
        return ids;

    if (const auto id = valueAccessor.ensureRegistered (descriptor->second))
    {
        descriptor->second.knownParameterId = *id;
        ids.push_back (*id);
    }

    forEachLinkedPlugin ([&] (const juce::String& pluginId)
    {
        // The copy keeps the shown parameter's key, range and default, but not its known id, which
        // belongs to the shown plug-in.
        auto linked = descriptor->second;
        linked.pluginInstanceId = pluginId;
        linked.knownParameterId.reset();

        if (const auto id = valueAccessor.ensureRegistered (linked))
            ids.push_back (*id);
    });

    return ids;
}

//==============================================================================
void PluginEditorAutomationController::handleParameterValueChanged (const PluginEditorDisplaySession& session, int index,
                                                                    float value)
{
    if (! attachedSession || *attachedSession != session)
        return;

    // Noted before anything else, since the gesture end carries no value and relies on this one.
    lastValues[index] = value;
    // Linked plug-ins follow in every automation mode and outside gestures too; only the recording
    // below needs an open gesture.
    mirrorLinkedParameterValue (index, value);

    if (const auto active = activeGestures.find (index); active != activeGestures.end())
    {
        // The shown plug-in and its linked ones record at one position.
        const AutomationManager::PlayheadHold hold (edit.getAutomationManager());
        for (const auto& id : active->second)
            gestureInput.updateGesture (id, value);
    }
}

void PluginEditorAutomationController::handleParameterGestureChanged (const PluginEditorDisplaySession& session,
                                                                      int index, bool starting)
{
    if (! attachedSession || *attachedSession != session)
        return;

    // Comes before the mode check, so linked plug-ins are marked as driven even when nothing is
    // being recorded.
    if (starting)
        beginLinkedExternalDrive (index);

    const auto mode = edit.getEditState().getAutomationMode();

    if (mode != AutomationMode::Latch && mode != AutomationMode::Touch)
    {
        if (! starting)
            endLinkedExternalDrive (index);
        return;
    }

    if (! descriptors.contains (index))
        return;

    const auto last = lastValues.find (index);
    const auto value = last != lastValues.end() ? last->second : 0.0f;

    if (starting)
    {
        // A second begin without an end keeps the gesture already running.
        if (activeGestures.contains (index))
            return;

        auto ids = resolveGestureParameterIds (index);

        // No gesture is noted, but the linked drives stay on until the end event, which ends them
        // in the branch for a missing gesture.
        if (ids.empty())
            return;

        {
            const AutomationManager::PlayheadHold hold (edit.getAutomationManager());
            for (const auto& id : ids)
                gestureInput.beginGesture (id, value);
        }

        // Updates and the end use this stored list instead of resolving again, so they reach the
        // ids that were begun.
        activeGestures[index] = std::move (ids);
        return;
    }

    const auto active = activeGestures.find (index);

    // Happens when no id could be registered or the gesture started in a mode that does not
    // record; its drives must still end.
    if (active == activeGestures.end())
    {
        endLinkedExternalDrive (index);
        return;
    }

    // Moved out before the erase because both the gesture end and the range write below need the
    // ids.
    const auto ids = std::move (active->second);
    activeGestures.erase (active);

    {
        const AutomationManager::PlayheadHold hold (edit.getAutomationManager());
        for (const auto& id : ids)
            gestureInput.endGesture (id, value);
    }

    // With a selection from 4800 to 9600 and a last value of 0.7, that span is written with 0.7
    // for all ids as a new transaction. An empty or reversed selection writes nothing.
    if (const auto range = edit.getEditState().getSelectionRange(); range && range->start < range->end)
        writeToRangeCommand.run (ids, range->start, range->end, value, Edit::TransactionMode::NewTransaction);

    // Last, so that the linked plug-ins stay marked as driven until the range has been written.
    endLinkedExternalDrive (index);
}
