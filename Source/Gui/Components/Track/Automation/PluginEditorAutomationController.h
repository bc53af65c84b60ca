#pragma once

#include "Editing/PluginEditorWindowsManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

class Edit;
class IAutomationGestureInput;
class IPluginExternalDriveRegistry;
class IPluginParameterValueAccessor;

/** Turns gestures in the hosted plug-in editor into automation: in Latch or Touch a gesture
    records the parameter of the shown plug-in and of its linked plug-ins through the gesture
    input, the linked plug-ins follow the editor's value and are marked externally driven
    while the gesture lasts, and a gesture ending over a time selection writes its last
    value there. It attaches itself to whichever editor the window manager hosts.

    Message thread, except the two parameter callbacks, which plug-ins may call on any
    thread (the render worker included).
*/
class PluginEditorAutomationController : public PluginEditorWindowsManager::Listener,
                                         public juce::AudioProcessorParameter::Listener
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

private:
    //==============================================================================
    Edit& edit;
    PluginEditorWindowsManager& windows;
    IPluginExternalDriveRegistry& driveRegistry;
    IPluginParameterValueAccessor& valueAccessor;
    IAutomationGestureInput& gestureInput;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditorAutomationController)
};
