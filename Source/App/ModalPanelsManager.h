#pragma once

#include "Editing/TrackLifecycleCommands.h"
#include "Editing/VideoCommands.h"
#include "Gui/Components/Common/ui/IModalPanelHost.h"
#include "Gui/Components/Common/ui/LocalModalLayer.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/Windows/CreateNewTrackCallOut.h"
#include "Gui/Windows/RenameTracksCallOut.h"

#include <functional>
#include <memory>
#include <vector>

class Edit;

// The overlay of the main window in which every call-out appears, one at a time: while one
// shows, clicks and wheel turns anywhere over the host go to it or are swallowed, and the
// main window swallows its keyboard commands (hasActiveCallOut). A call-out shown over
// another deletes it without its callbacks; its listeners hear only of a call-out that
// closed by its own request; the messages posted to it wait for it to be idle. It alone
// knows the callbacks that run the add-tracks, rename-tracks and add-video commands.
// Message thread only.

class ModalPanelsManager : public juce::Component, public IModalPanelHost
{
public:
    ModalPanelsManager (std::function<void (const std::vector<AddTracksCommand::Request>&)> onCreateTracks,
                        std::function<void (const std::vector<RenameTracksCommand::Request>&)> onRenameTracks,
                        std::function<bool (const AddVideoToProjectCommand::Request&)> onAddVideo);
    ~ModalPanelsManager() override;

    void showCreateNewTrackCallOut (CreateNewTrackCallOut::SelectedFolderContext context);
    /** Nothing when the list is empty: an open call-out stays. */
    void showRenameTracksCallOut (const std::vector<RenameTracksCallOut::RowEntry>& rows);
    void showAddVideoCallOut (Edit& edit);
    void showModalPanel (std::unique_ptr<ModalPanel> panel) override;
    /** The single-button message call-out. */
    void showAlertCallOut (MessageCallOut::Config config);
    /** The message call-out with its secondary button. */
    void showConfirmationCallOut (MessageCallOut::Config config);

    /** Replaces any open call-out without notifying it, centres the new one, clamps it inside
        the host and gives it the keyboard focus. */
    void showCallOut (std::unique_ptr<ModalPanel> panel);

    void clampActiveCallOutToHostBounds();
    bool hasActiveCallOut() const noexcept { return layer.getActivePanel() != nullptr; }
    ModalPanel* getActiveCallOut() const noexcept { return layer.getActivePanel(); }
    bool hasActivePanel() const override { return hasActiveCallOut(); }

    /** Told when the open call-out closes by its own close request, not when another one
        replaces it (IModalPanelHost). */
    void addListener (Listener* listener) override { layer.addListener (listener); }
    void removeListener (Listener* listener) override { layer.removeListener (listener); }
    /** Queued in the call-out layer until no call-out shows and the messages before it are
        answered (IModalPanelHost). */
    void postMessage (MessageCallOut::Config message) override { layer.postMessage (std::move (message)); }
    /** Forgets the posted messages not yet answered; one on screen stays. */
    void discardPostedMessages() { layer.discardPostedMessages(); }

    void resized() override;

private:
    // Declared first so that it, and any open call-out, outlives the callbacks' release.
    LocalModalLayer layer;
    std::function<void (const std::vector<AddTracksCommand::Request>&)> onCreateTracks;
    std::function<void (const std::vector<RenameTracksCommand::Request>&)> onRenameTracks;
    std::function<bool (const AddVideoToProjectCommand::Request&)> onAddVideo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalPanelsManager)
};
