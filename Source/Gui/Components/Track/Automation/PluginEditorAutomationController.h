#pragma once

#include "Audio/PluginParameterDescriptor.h"
#include "Automation/WriteConstantAutomationValueToRangeCommand.h"
#include "Editing/PluginEditorWindowsManager.h"
#include "Gui/Components/Track/Automation/PluginParameterEventQueue.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class DebugTimerBinding;
class Edit;
class IAutomationGestureInput;
class IPluginExternalDriveRegistry;
class IPluginParameterValueAccessor;

/** Turns gestures in the hosted plug-in editor into automation: in Latch or Touch a gesture
    records the parameter of the shown plug-in and of its linked plug-ins through the gesture
    input, the linked plug-ins follow the editor's value and are marked externally driven
    while the gesture lasts, and a gesture ending over a time selection writes its last
    value there. It attaches itself to whichever editor the window manager hosts.

    A gesture begun is always ended on the ids it began: detaching mid-gesture (the editor
    closed, another one shown) ends it with the last value and ends the linked drives.

    Message thread, except the two parameter callbacks, which plug-ins may call on any
    thread (the render worker included). Those only push to the attachment's lock-free queue
    (PluginParameterEventQueue), so every value and gesture edge is handled, in the order the
    plug-in reported them; the message thread drains it on a 30 Hz timer while an editor is
    attached (switched through the debug timer binding "PluginEditorAutomationController"),
    and at once after a callback made on the message thread. Events that find the queue full
    are dropped, counted and logged at the next drain. The queue belongs to one attachment, so
    nothing noted for an earlier editor reaches a later one.
*/
class PluginEditorAutomationController : public PluginEditorWindowsManager::Listener,
                                         public juce::AudioProcessorParameter::Listener,
                                         private juce::Timer,
                                         private juce::AsyncUpdater
{
public:
    /** Registers with the window manager. Everything passed outlives the controller. */
    PluginEditorAutomationController (Edit& edit,
                                      PluginEditorWindowsManager& windows,
                                      IPluginExternalDriveRegistry& driveRegistry,
                                      IPluginParameterValueAccessor& valueAccessor,
                                      IAutomationGestureInput& gestureInput);

    /** Leaves the window manager, then detaches from the hosted editor. */
    ~PluginEditorAutomationController() override;

    //==============================================================================
    void displayedPluginSessionChanged (const std::optional<PluginEditorDisplaySession>& session) override;
    void pluginEditorHosted (const PluginEditorDisplaySession& session, juce::AudioProcessorEditor& editor) override;
    void pluginEditorReleased (const PluginEditorDisplaySession& session) override;

    //==============================================================================
    /** Any thread. */
    void parameterValueChanged (int parameterIndex, float newValue) override;
    /** Any thread. */
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    //==============================================================================
    /** Handles everything the plug-in reported since the last drain, in order. Message thread. */
    void drainPendingParameterEvents();

    /** The attached session, if any. Message thread. */
    const std::optional<PluginEditorDisplaySession>& getAttachedSession() const noexcept { return attachedSession; }

private:
    //==============================================================================
    void timerCallback() override;
    void handleAsyncUpdate() override;

    void attachToHostedEditor (const PluginEditorDisplaySession& session, juce::AudioProcessorEditor& editor);
    void detachFromCurrentEditor();
    PluginParameterDescriptor makeDescriptor (int index) const;
    void beginLinkedExternalDrive (int index);
    void endLinkedExternalDrive (int index);
    void mirrorLinkedParameterValue (int index, float value);
    std::vector<ParameterId> resolveGestureParameterIds (int index);
    void handleParameterValueChanged (const PluginEditorDisplaySession& session, int index, float value);
    void handleParameterGestureChanged (const PluginEditorDisplaySession& session, int index, bool starting);

    /** The linked members that follow the shown plug-in (not the shown one itself). */
    template <typename Callback>
    void forEachLinkedPlugin (Callback&& callback) const;

    Edit& edit;
    PluginEditorWindowsManager& windows;
    IPluginExternalDriveRegistry& driveRegistry;
    IPluginParameterValueAccessor& valueAccessor;
    IAutomationGestureInput& gestureInput;
    WriteConstantAutomationValueToRangeCommand writeToRangeCommand;

    juce::AudioProcessor* attachedProcessor = nullptr;
    std::optional<PluginEditorDisplaySession> attachedSession;
    std::map<int, std::vector<juce::String>> linkedDrives;
    std::map<int, PluginParameterDescriptor> descriptors;
    std::map<int, std::vector<ParameterId>> activeGestures;
    std::map<int, float> lastValues;

    /** Written by the parameter callbacks; replaced only while no parameter calls in. */
    std::unique_ptr<PluginParameterEventQueue> events;
    std::atomic<PluginParameterEventQueue*> liveEvents {nullptr};

    bool timerEnabled = true;
    std::unique_ptr<DebugTimerBinding> timerBinding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditorAutomationController)
};
