#pragma once

#include "Gui/Panels/AuxBus/AuxBusFamilyList.h"
#include "Gui/Panels/ContextualSectionAutomationController.h"
#include "Gui/Panels/Inspector/InspectorSection.h"
#include "Gui/Panels/ShotContextPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Edit;
class IAutomationGestureInput;
class IAutomationValueProvider;
class IModalPanelHost;
class IRuntimeGraphActions;
class PluginCatalog;
class PluginEditorWindowsManager;
class SelectionManager;

/** The right-hand side panel of the main window, top to bottom: the current shot (at most
    126 px), the aux bus families (as high as they ask for the width) and the inspector in
    a vertically scrolling viewport that takes the rest, 8 px apart. It lays itself out
    again whenever the aux bus list or the inspector report a new preferred height.

    Message thread only. Everything given to the constructor outlives the panel.
*/
class ContextualSection : public juce::Component
{
public:
    /** Plug-ins are picked from the catalog: the process's shared one when none is given. */
    ContextualSection (Edit& edit, IRuntimeGraphActions& graphActions, PluginEditorWindowsManager& pluginEditors,
                       IModalPanelHost& modalPanels, SelectionManager& selection,
                       IAutomationGestureInput& gestureInput, IAutomationValueProvider& valueProvider,
                       const PluginCatalog* catalog = nullptr);
    ~ContextualSection() override;

    /** Where the three parts go in a panel of the size, given what the aux bus list and the
        inspector ask for. */
    struct Layout
    {
        juce::Rectangle<int> shot, aux, viewport;
        int inspectorHeight = 0; ///< at least the viewport's, more when the inspector asks
    };
    static Layout computeLayout (int width, int height, int auxPreferredHeight, int inspectorPreferredHeight);

    ShotContextPanel& getShotContextPanel() noexcept { return shotContextPanel; }
    AuxBusFamilyList& getAuxBusFamilyList() noexcept { return auxBusFamilyList; }
    ContextualSectionAutomationController& getAutomationController() noexcept { return *automationController; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    InspectorSection& getInspector() noexcept { return inspector; }

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    /** Lays the panel out again and repaints it. */
    void relayout();

    ShotContextPanel shotContextPanel;
    AuxBusFamilyList auxBusFamilyList;
    std::unique_ptr<ContextualSectionAutomationController> automationController;
    juce::Viewport viewport;
    InspectorSection inspector; ///< shown by the viewport, owned here

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContextualSection)
};
