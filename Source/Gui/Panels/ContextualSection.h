#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Edit;
class IAutomationGestureInput;
class IAutomationValueProvider;
class IRuntimeGraphActions;
class ModalPanelsManager;
class PluginEditorWindowsManager;
class SelectionManager;

// The side column with the inspector. Stand-in: empty. Message thread only.

class ContextualSection : public juce::Component
{
public:
    ContextualSection (Edit& edit, IRuntimeGraphActions& graphActions, PluginEditorWindowsManager& pluginEditors,
                       ModalPanelsManager& modalPanels, SelectionManager& selection,
                       IAutomationGestureInput& gestureInput, IAutomationValueProvider& valueProvider);
    ~ContextualSection() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContextualSection)
};
