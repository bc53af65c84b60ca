#include "Gui/Components/Track/Automation/PluginEditorAutomationController.h"

PluginEditorAutomationController::PluginEditorAutomationController (Edit& e,
                                                                    PluginEditorWindowsManager& w,
                                                                    IPluginExternalDriveRegistry& registry,
                                                                    IPluginParameterValueAccessor& accessor,
                                                                    IAutomationGestureInput& input)
    : edit (e), windows (w), driveRegistry (registry), valueAccessor (accessor), gestureInput (input)
{
    windows.addListener (*this);
}

PluginEditorAutomationController::~PluginEditorAutomationController()
{
    windows.removeListener (*this);
}

void PluginEditorAutomationController::displayedPluginSessionChanged (const std::optional<PluginEditorDisplaySession>&) {}

void PluginEditorAutomationController::pluginEditorHosted (const PluginEditorDisplaySession&, juce::AudioProcessorEditor&) {}

void PluginEditorAutomationController::pluginEditorReleased (const PluginEditorDisplaySession&) {}

void PluginEditorAutomationController::parameterValueChanged (int, float) {}

void PluginEditorAutomationController::parameterGestureChanged (int, bool) {}
