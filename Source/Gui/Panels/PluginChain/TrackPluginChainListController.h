#pragma once

#include "Editing/PluginChainCommands.h"
#include "Gui/Panels/PluginChain/PluginChainListController.h"
#include "Model/ChannelsFormat.h"
#include "Model/IRuntimeGraphActions.h"

#include <memory>
#include <optional>
#include <vector>

class Edit;
class Track;
class TrackPluginInstance;

/** The insert chain controller over one or several tracks at once (the inspector's
    targets, an aux bus family's tracks). With several tracks it shows the inserts they
    share position by position: a position shows a row only when every track holds the
    same plug-in there (same format, path and name), and adding, moving or removing acts
    on every attached track together through the plug-in chain commands.

    A row whose insert the audio graph left out of a track's chain (the plug-in could not
    be made, or cannot run on the track's channels) is marked unavailable with the graph's
    reason, prefixed by the track's name when several tracks are attached. The rows are
    built again after every rebuild of the graph (a track that changed width may lose or
    regain an insert), and the owner is told when they differ.

    When the attached tracks change while the plug-in editor window shows one insert
    position across the previous tracks, the window moves to that position of the new
    tracks when they all hold the same plug-in there, and closes otherwise.

    It observes neither the tracks nor the edit: the owner re-attaches (or refreshes) after
    changing chains by other means that do not rebuild the graph. Message thread only; the
    graph actions outlive the controller.
*/
class TrackPluginChainListController final : public PluginChainListController, private IRuntimeGraphActions::Listener
{
public:
    TrackPluginChainListController (Edit& edit, IRuntimeGraphActions& graphActions, PluginEditorWindowsManager& windows);
    ~TrackPluginChainListController() override;

    /** Replaces the attached tracks (null entries are kept and skipped), carries the editor
        window over, then refreshes. */
    void attachTracks (std::vector<std::shared_ptr<Track>> tracks);

    /** Drops the tracks and the rows without telling the owner. */
    void clearTracks();

    /** The ids of the non-null attached tracks, in order. */
    std::vector<juce::String> getAttachedTrackIds() const;

    /** The format of the attached track with the most channels (an insert has to take every
        track's channels); empty without a track. */
    std::optional<ChannelsFormat> getWidestAttachedFormat() const;

    /** Whether two inserts hold the same plug-in: equal format, path and name. */
    static bool isSamePlugin (const TrackPluginInstance& a, const TrackPluginInstance& b);

    //==============================================================================
    /** True when the attached list is not empty (null entries count). */
    bool canAddPlugin() const override;
    void refresh() override;
    /** Picks a plug-in and appends it to every attached track (the ids taken now). */
    void requestAddPlugin (const juce::Rectangle<int>& anchor) override;
    bool performRemove (const std::vector<TrackPluginRef>& refs) override;
    bool performMove (const std::vector<TrackPluginRef>& refs, int newIndex) override;

private:
    //==============================================================================
    std::vector<std::shared_ptr<Track>> nonNullTracks() const;
    /** The common inserts by position, with the graph's reasons. */
    std::vector<InternalRow> buildRows() const;
    void graphRebuilt() override;
    void carryEditorWindowOver (const std::vector<std::shared_ptr<Track>>& previous);

    IRuntimeGraphActions& graphActions;
    AppendPluginToTracksCommand appendCommand;
    RemovePluginsFromTracksCommand removeCommand;
    MovePluginsInTracksCommand moveCommand;
    std::vector<std::shared_ptr<Track>> attachedTracks;

    JUCE_DECLARE_NON_COPYABLE (TrackPluginChainListController)
};
