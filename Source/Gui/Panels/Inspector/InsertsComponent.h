#pragma once

#include "Editing/PluginChainCommands.h"
#include "Gui/Components/Common/ui/SecondaryContainer.h"
#include "Gui/Panels/PluginChain/PluginChainList.h"
#include "Gui/Panels/PluginChain/TrackPluginChainListController.h"

#include <functional>
#include <memory>
#include <vector>

class Edit;
class IModalPanelHost;
class IRuntimeGraphActions;
class PluginCatalog;
class PluginEditorWindowsManager;
class Track;

/** The inspector's "Inserts" section: the insert chain common to the target tracks, with
    "+" (the "Select plugin" picker over the catalog, in the modal host), a click that opens
    or closes the plug-in editor for that insert of every target, and the row menu (move,
    remove). Message thread only; the catalog and the host outlive it.
*/
class InsertsComponent : public SecondaryContainer
{
public:
    InsertsComponent (Edit& edit, IRuntimeGraphActions& graphActions, PluginEditorWindowsManager& windows,
                      IModalPanelHost& modalPanels, const PluginCatalog& catalog);
    ~InsertsComponent() override;

    /** Called when the preferred height changed (inserts added or removed). */
    std::function<void()> onPreferredHeightChanged;

    /** The chains of these tracks; the rows follow. */
    void setTracks (std::vector<std::shared_ptr<Track>> tracks);

    /** The list's preferred height plus 48 (title and margins). */
    int getPreferredHeight() const noexcept { return preferredHeight; }

    /** Replaces the picker (by default the modal "Select plugin" over the catalog). */
    void setRequestPluginPickerFn (PluginChainListController::PluginPickerFn fn);

    PluginChainList& getList() noexcept { return list; }
    TrackPluginChainListController& getController() noexcept { return controller; }

    void resized() override;

private:
    void refreshListFromController();

    PluginChainList list;
    TrackPluginChainListController controller;
    TogglePluginDisplayForTrackCommand toggleDisplayCommand;
    const PluginCatalog& catalog;
    IModalPanelHost& modalPanels;
    int preferredHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InsertsComponent)
};
