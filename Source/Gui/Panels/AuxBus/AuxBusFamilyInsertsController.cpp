/*
 * Connects a family's insert list to a plugin chain controller that works on all of the family's
 * tracks at once. Requests from the list go to the chain, and the chain's rows-changed callback
 * brings the new rows back and lays the component out again. The constructor wires the chain's
 * side; attach wires the list's side and then hands over the tracks. Without a component the chain
 * keeps its tracks, but nothing is displayed.
 */
#include "Gui/Panels/AuxBus/AuxBusFamilyInsertsController.h"

#include "Gui/Panels/AuxBus/AuxBusFamilyComponent.h"
#include "Gui/Panels/PluginChain/PluginPickerModal.h"
#include "Model/AuxBusTrack.h"
#include "Model/AuxBuses.h"

AuxBusFamilyInsertsController::AuxBusFamilyInsertsController (Edit& edit, AuxBuses& buses,
                                                              IRuntimeGraphActions& graphActions,
                                                              PluginEditorWindowsManager& pluginEditors,
                                                              IModalPanelHost& modal, const PluginCatalog& catalogToList,
                                                              AuxBusFamily familyToBind)
    : auxBuses (buses), modalPanels (modal), catalog (catalogToList), family (std::move (familyToBind)),
      toggleDisplay (pluginEditors), chain (edit, graphActions, pluginEditors)
{
    // The click rectangle goes unused because the picker is a modal panel. The widest format is
    // asked for when the picker opens, so it reflects the tracks attached at that moment.
    chain.setRequestPluginPickerFn (
        [this] (const juce::Rectangle<int>&, std::function<void (const PluginCatalogEntry&)> onChosen)
        { showPluginPickerModal (modalPanels, catalog, std::move (onChosen), chain.getWidestAttachedFormat()); });
    chain.setRowsChangedFn ([this] { refreshListFromController(); });
    chain.setMessageHost (&modalPanels);
    chain.setOpenProjectedRowFn ([this] (const std::vector<TrackPluginRef>& refs) { toggleDisplay.run (refs); });
}

AuxBusFamilyInsertsController::~AuxBusFamilyInsertsController() = default;

void AuxBusFamilyInsertsController::attach (AuxBusFamilyComponent& componentToBind)
{
    component = &componentToBind;
    bindListCallbacks();
    // Comes last, so that a rows-changed call made while the tracks are attached already finds a
    // component to fill.
    refreshBinding();
}

void AuxBusFamilyInsertsController::detach()
{
    component = nullptr;
}

void AuxBusFamilyInsertsController::bindListCallbacks()
{
    if (component == nullptr)
        return;
    auto& list = component->getInsertChainList();
    list.onAddPluginRequested = [this] (const juce::Rectangle<int>& r) { chain.requestAddPlugin (r); };
    list.onOpenPluginRequested = [this] (const juce::String& id) { chain.requestOpenPlugin (id); };
    list.onRowMenuRequested = [this] (const juce::String& id, const juce::Rectangle<int>& r)
    { chain.requestShowRowMenu (id, r); };
}

void AuxBusFamilyInsertsController::refreshBinding()
{
    std::vector<std::shared_ptr<Track>> tracks;
    for (auto& track : auxBuses.getConcreteTracksForFamily (family.id))
        tracks.push_back (std::move (track));
    chain.attachTracks (std::move (tracks));
}

void AuxBusFamilyInsertsController::refreshListFromController()
{
    if (component == nullptr)
        return;
    auto& list = component->getInsertChainList();
    // The rows must go in before the height is read below, since the component derives its
    // preferred height from the list's.
    list.setRows (chain.getRows());
    list.setCanAddPlugin (chain.canAddPlugin());
    const int previous = lastPreferredHeight;
    // Stored before the callback runs, so a nested refresh compares against the new height and
    // does not report the same change again.
    lastPreferredHeight = component->getPreferredHeight();
    // Called even when the preferred height is unchanged: a list growing from 30 to 48 px leaves
    // it at 170, yet the list and knobs need new bounds.
    component->resized();
    component->repaint();
    // Only a real change is reported: a list going from 48 to 80 px raises the height from 170 to
    // 202.
    if (lastPreferredHeight != previous && onPreferredHeightChanged)
        onPreferredHeightChanged();
}
