#pragma once

#include "Editing/PluginChainCommands.h"
#include "Gui/Panels/PluginChain/TrackPluginChainListController.h"
#include "Model/AuxBusFamily.h"

#include <functional>

class AuxBusFamilyComponent;
class AuxBuses;
class Edit;
class IModalPanelHost;
class IRuntimeGraphActions;
class PluginCatalog;
class PluginEditorWindowsManager;

/** Binds a family component's insert list to the chain all aux bus tracks of the family
    share: a row per position where they hold the same plug-in; adding, moving or removing
    acts on all of them; a click on a row opens that insert of every track in the plug-in
    editor window (or closes the window when it shows exactly that).

    Message thread only. Everything given to the constructor, and an attached component,
    outlive the controller (or it is detached first).
*/
class AuxBusFamilyInsertsController
{
public:
    /** Called when the component's preferred height changed with its rows. */
    std::function<void()> onPreferredHeightChanged;

    AuxBusFamilyInsertsController (Edit& edit, AuxBuses& auxBuses, IRuntimeGraphActions& graphActions,
                                   PluginEditorWindowsManager& pluginEditors, IModalPanelHost& modalPanels,
                                   const PluginCatalog& catalog, AuxBusFamily family);
    ~AuxBusFamilyInsertsController();

    /** Wires the component's insert list and shows the family's chain in it. */
    void attach (AuxBusFamilyComponent& component);
    /** Forgets the component; its list keeps its callbacks until it goes. */
    void detach();

    /** Attaches the family's current tracks to the chain, which rebuilds the rows. */
    void refreshBinding();

    TrackPluginChainListController& getChainController() noexcept { return chain; }

private:
    void bindListCallbacks();
    /** The chain's rows into the list; the component relaid out; the owner told when its
        height changed. */
    void refreshListFromController();

    AuxBuses& auxBuses;
    IModalPanelHost& modalPanels;
    const PluginCatalog& catalog;
    AuxBusFamily family;
    TogglePluginDisplayForTrackCommand toggleDisplay;
    TrackPluginChainListController chain;
    AuxBusFamilyComponent* component = nullptr;
    int lastPreferredHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuxBusFamilyInsertsController)
};
