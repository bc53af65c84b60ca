/*
 * Turns requests for call-outs into panel objects and passes each to the one layer that fills this
 * component. The show methods build or receive a panel and end in showCallOut, which sizes the
 * layer and hands over ownership of the panel. The command callbacks are stored here and passed on
 * without being moved, so the same ones serve every later call-out.
 */
#include "App/ModalPanelsManager.h"

#include "Gui/Windows/AddVideoCallOut.h"

ModalPanelsManager::ModalPanelsManager (
    std::function<void (const std::vector<AddTracksCommand::Request>&)> onCreateTracksToUse,
    std::function<void (const std::vector<RenameTracksCommand::Request>&)> onRenameTracksToUse,
    std::function<bool (const AddVideoToProjectCommand::Request&)> onAddVideoToUse)
    : onCreateTracks (std::move (onCreateTracksToUse)), onRenameTracks (std::move (onRenameTracksToUse)),
      onAddVideo (std::move (onAddVideoToUse))
{
    // The host takes no clicks itself; the layer takes them while a call-out shows.
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (layer);
}

ModalPanelsManager::~ModalPanelsManager() = default;

void ModalPanelsManager::showCreateNewTrackCallOut (CreateNewTrackCallOut::SelectedFolderContext context)
{
    showCallOut (std::make_unique<CreateNewTrackCallOut> (onCreateTracks, std::move (context)));
}

void ModalPanelsManager::showRenameTracksCallOut (const std::vector<RenameTracksCallOut::RowEntry>& rows)
{
    if (rows.empty())
        return;
    showCallOut (std::make_unique<RenameTracksCallOut> (rows, onRenameTracks));
}

void ModalPanelsManager::showAddVideoCallOut (Edit& edit)
{
    showCallOut (std::make_unique<AddVideoCallOut> (edit, onAddVideo));
}

void ModalPanelsManager::showModalPanel (std::unique_ptr<ModalPanel> panel)
{
    showCallOut (std::move (panel));
}

void ModalPanelsManager::showAlertCallOut (MessageCallOut::Config config)
{
    // Overwrites whatever the caller set, so the method called, not the config, decides whether
    // the second button shows.
    config.showSecondaryButton = false;
    showCallOut (std::make_unique<MessageCallOut> (std::move (config)));
}

void ModalPanelsManager::showConfirmationCallOut (MessageCallOut::Config config)
{
    config.showSecondaryButton = true;
    showCallOut (std::make_unique<MessageCallOut> (std::move (config)));
}

void ModalPanelsManager::showCallOut (std::unique_ptr<ModalPanel> panel)
{
    // The layer takes the host's current size before it gets the panel, so that centring and
    // clamping work from up-to-date bounds.
    layer.setBounds (getLocalBounds());
    layer.showModalPanel (std::move (panel));
}

void ModalPanelsManager::clampActiveCallOutToHostBounds()
{
    layer.clampToHostBounds();
}

void ModalPanelsManager::resized()
{
    layer.setBounds (getLocalBounds());
}
