/*
 * Connects the insert list to its controller in both directions. Clicks in the list become
 * controller requests, and the controller reports changed rows through a callback that refills the
 * list and works out the section's height again. The picker, the message host and the editor
 * toggle are plugged into the controller as functions, so it needs no knowledge of this section.
 */
#include "Gui/Panels/Inspector/InsertsComponent.h"

#include "Gui/Panels/PluginChain/PluginPickerModal.h"

InsertsComponent::InsertsComponent (Edit& edit, IRuntimeGraphActions& graphActions, PluginEditorWindowsManager& windows,
                                    IModalPanelHost& modalPanelsToUse, const PluginCatalog& catalogToList)
    : SecondaryContainer (&edit), controller (edit, graphActions, windows), toggleDisplayCommand (windows),
      catalog (catalogToList), modalPanels (modalPanelsToUse)
{
    setTitle ("Inserts");

    list.onAddPluginRequested = [this] (const juce::Rectangle<int>& r) { controller.requestAddPlugin (r); };
    list.onOpenPluginRequested = [this] (const juce::String& id) { controller.requestOpenPlugin (id); };
    list.onRowMenuRequested = [this] (const juce::String& id, const juce::Rectangle<int>& r)
    { controller.requestShowRowMenu (id, r); };

    // The anchor rectangle goes unused because the picker is a modal panel. The widest format is
    // asked for at each request, so it fits the tracks attached at that moment.
    controller.setRequestPluginPickerFn (
        [this] (const juce::Rectangle<int>&, std::function<void (const PluginCatalogEntry&)> onChosen)
        { showPluginPickerModal (modalPanels, catalog, std::move (onChosen), controller.getWidestAttachedFormat()); });
    controller.setRowsChangedFn ([this] { refreshListFromController(); });
    controller.setMessageHost (&modalPanels);
    controller.setOpenProjectedRowFn ([this] (const std::vector<TrackPluginRef>& refs)
                                      {
                                          if (! refs.empty())
                                              toggleDisplayCommand.run (refs);
                                      });

    addAndMakeVisible (list);
    preferredHeight = list.getPreferredHeight() + 48;
}

InsertsComponent::~InsertsComponent() = default;

void InsertsComponent::setTracks (std::vector<std::shared_ptr<Track>> tracks)
{
    controller.attachTracks (std::move (tracks));
}

void InsertsComponent::setRequestPluginPickerFn (PluginChainListController::PluginPickerFn fn)
{
    controller.setRequestPluginPickerFn (std::move (fn));
}

void InsertsComponent::refreshListFromController()
{
    list.setRows (controller.getRows());
    list.setCanAddPlugin (controller.canAddPlugin());
    // The old height is kept so that the owner hears only of a real change. The callback comes
    // last, when getPreferredHeight already returns the new value.
    const int previous = preferredHeight;
    preferredHeight = list.getPreferredHeight() + 48;
    // Called directly because new rows alone do not change this component's bounds.
    resized();
    repaint();
    if (preferredHeight != previous && onPreferredHeightChanged)
        onPreferredHeightChanged();
}

void InsertsComponent::resized()
{
    auto r = getContainerBounds().reduced (4);
    list.setBounds (r.withSize (std::max (0, r.getWidth()), std::max (0, r.getHeight())));
}
