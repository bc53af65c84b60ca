#pragma once

#include "Editing/LiveGraphTracks.h"
#include "Editing/PluginChainCommands.h"
#include "Model/IRuntimeGraphActions.h"
#include "Model/TrackType.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

class AudioEngine;
class Edit;
class Track;
class TrackGroupFolder;

/** Creates tracks in batches from the lines of the create-tracks call-out: unique names,
    placed in a folder or in the group folder of a stem category (activated when needed),
    with their default sends; a group folder that lacks them gets one aux bus track per
    aux bus family, whose chains copy what the family's other bus tracks share. New tracks
    join the live graph, which is rebuilt once at the end. Not undoable.

    Message thread only.
*/
class AddTracksCommand
{
public:
    /** Where the tracks of one line go. */
    enum class ParentKind : int32_t
    {
        InFolder = 0,  ///< inside the folder track parentFolderTrackId
        InCategory = 1 ///< inside the standard group folder with the key categoryKey
    };

    /** One line of the call-out. */
    struct Request
    {
        int count = 0;                   ///< 0 or less skips the line
        TrackType type = TrackType::Audio;
        juce::String name;               ///< base name of the new tracks
        ParentKind parentKind = ParentKind::InCategory;
        juce::String parentFolderTrackId;
        juce::String categoryKey;
    };

    /** The engine may be null: then, as while it has no live graph, no graph work is done. */
    AddTracksCommand (Edit& edit, AudioEngine* engine);

    /** Creates the requested tracks; returns their ids in creation order. A base name
        asked for more than once in the batch is numbered from its first copy. Lines whose
        parent cannot be resolved are skipped. */
    std::vector<juce::String> run (const std::vector<Request>& requests);

    /** The folder the line's tracks go into, or empty. An InCategory line makes, activates
        and adds to the live graph its group folder as needed. */
    std::shared_ptr<Track> resolveParentFolder (const Request& request) const;

    /** Gives the group folder the aux bus tracks it lacks (with sends from its tracks and
        the family's common chain); whether any was created. */
    bool provisionAuxFamilyTracksForGroupFolder (const std::shared_ptr<TrackGroupFolder>& folder) const;

    //==============================================================================
    /** Stands in for the engine's graph actions without an engine; the chain copy never
        rebuilds here. A processor handed to it is refused and disposed of at once. */
    class NoGraphActions final : public IRuntimeGraphActions
    {
    public:
        void rebuildFromEdit() override {}
        juce::AudioProcessorEditor* getOrCreatePluginEditor (const juce::String&) override { return nullptr; }
        bool registerAdHocProcessor (const juce::String&, PluginProcessorHandle) override { return false; }
        void unregisterAdHocProcessor (const juce::String&) override {}
    };

private:
    Edit& edit;
    LiveGraphTracks liveGraph;
    NoGraphActions noGraphActions;
    SyncProjectedPluginChainToTracksCommand syncChains;

    JUCE_DECLARE_NON_COPYABLE (AddTracksCommand)
};

/** Renames tracks, each to its trimmed new name made unique. Not undoable.
    Message thread only. */
class RenameTracksCommand
{
public:
    struct Request
    {
        juce::String trackId;
        juce::String newName;
    };

    explicit RenameTracksCommand (Edit& edit);

    void run (const std::vector<Request>& requests) const;

private:
    Edit& edit;
};
