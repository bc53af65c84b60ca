#pragma once

#include "Automation/ParameterDefinition.h"
#include "Automation/ParameterStore.h"
#include "Automation/PluginParameterRegistry.h"
#include "Model/EditActionStore.h"
#include "Model/EditState.h"
#include "Model/EditUndoManager.h"
#include "Model/TrackHierarchy.h"
#include "Model/TrackIdHash.h"
#include "Model/TrackLifecycleAccessKey.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class AutomationManager;
class AuxBuses;
class PluginAutomationLifecycle;
class Shot;
class IEditClipboard;
class IInsertStateSource;
class Track;
class TrackDisplayController;
class TrackFormatRecorder;
class TrackGroupFolder;
class TrackHierarchyController;
class TrackLifecycleService;
class TransportState;
class Video;
class VideoTrackState;

/** The document: everything of the open project in memory. It owns, in construction
    order, the transport, the edit state, the automation manager and the parameter
    registries, the timeline clipboard, the aux bus families, the plug-in automation
    lifecycle, the mounted videos, the tracks with their id map, the undo manager, the
    edit action store, the working directory and the track hierarchy with its lifecycle
    service and controllers. Apart from the operations below it is a container: the
    behaviour lives in its members.

    The track set and track order change only through the track lifecycle service
    (TrackLifecycleAccessKey).

    Message thread only. The audio threads read what they need through the transport,
    the tracks' clip lists under their locks, the tracks' cached states and the
    automation hand-over.
*/
class Edit
{
public:
    /** How an editing command uses the undo manager. */
    enum class TransactionMode : int32_t
    {
        NewTransaction = 0, ///< the command opens its own transaction named after itself
        JoinTransaction = 1 ///< it acts inside the transaction its caller has already opened
    };

    /** An empty edit: 48000 Hz, 24 fps, view start 0 and 4096 samples per pixel with a
        fresh edit state. */
    Edit();
    /** Detaches every track from the edit state and clears its parent first: tracks held
        elsewhere must not keep pointers into a destroyed edit. */
    ~Edit();

    //==============================================================================
    // Members

    const std::shared_ptr<TransportState>& getTransport() const noexcept { return transport; }
    EditState& getEditState() noexcept { return editState; }
    const EditState& getEditState() const noexcept { return editState; }
    AutomationManager& getAutomationManager() noexcept { return *automationManager; }
    const AutomationManager& getAutomationManager() const noexcept { return *automationManager; }
    ParameterStore& getParameterStore() noexcept { return parameterStore; }
    const ParameterStore& getParameterStore() const noexcept { return parameterStore; }
    PluginParameterRegistry& getPluginParameterRegistry() noexcept { return pluginParameterRegistry; }
    const PluginParameterRegistry& getPluginParameterRegistry() const noexcept { return pluginParameterRegistry; }
    /** The timeline clipboard the editing layer attached, or null before its first use. */
    IEditClipboard* getClipboard() noexcept { return clipboard.get(); }
    const IEditClipboard* getClipboard() const noexcept { return clipboard.get(); }
    /** Attaches the timeline clipboard, replacing any attached before; the edit owns it. */
    void attachClipboard (std::unique_ptr<IEditClipboard> newClipboard);
    AuxBuses& getAuxBuses() noexcept { return *auxBuses; }
    const AuxBuses& getAuxBuses() const noexcept { return *auxBuses; }
    PluginAutomationLifecycle& getPluginAutomationLifecycle() noexcept { return *pluginAutomationLifecycle; }
    VideoTrackState& getVideoTrackState() noexcept { return *videos; }
    const VideoTrackState& getVideoTrackState() const noexcept { return *videos; }

    /** The tracks: in hierarchy order once a hierarchy is committed. */
    const std::vector<std::shared_ptr<Track>>& getTracks() const noexcept { return tracks; }
    /** Keyed with TrackIdHash: adding a track looks several ids up. */
    using TrackMap = std::unordered_map<juce::String, std::shared_ptr<Track>, TrackIdHash>;

    /** Track id to track; holds the same tracks as getTracks(). */
    const TrackMap& getTrackMap() const noexcept { return trackMap; }

    /** The undo history's default bound: its steps report their size in bytes (an edit of
        clips reports its snapshots), and the oldest steps are dropped while the history
        holds more. */
    static constexpr int undoHistoryBytes = 256 * 1024 * 1024;

    /** The undo history; its undo and redo keep it, and the edit, as they were when a step
        refuses. */
    EditUndoManager& getUndoManager() noexcept { return undoManager; }

    /** Bounds the undo history by the bytes its steps report: the oldest steps go first,
        the current transaction is always kept, however large. */
    void setUndoHistoryLimit (int maxBytes) { undoManager.setMaxNumberOfStoredUnits (maxBytes, 1); }
    EditActionStore& getEditActionStore() noexcept { return editActionStore; }

    //==============================================================================
    /** A new project runs at the settings it was created with: the project settings' frame
        rate, sample rate, session format and start timecode become the edit state's own
        (without undo), the cursor and the view go to the start timecode, and the transport
        and the automation follow. Message thread, before the engine or a view reads them. */
    void adoptProjectSettings();

    /** The transport (sample rate and frame rate) and the automation take the edit state's
        project rates, after a load or a new project wrote them. Message thread, while
        nothing plays. */
    void followEditStateRates();

    /** What holds the settings of the inserts' running plug-ins (the audio engine playing
        the edit), or null. Whatever writes the edit asks it first. The source detaches
        itself (null) before it goes. */
    IInsertStateSource* getInsertStateSource() const noexcept { return insertStateSource; }
    void setInsertStateSource (IInsertStateSource* source) noexcept { insertStateSource = source; }

    /** The project folder path; empty until project persistence sets it. */
    const juce::String& getWorkingDirectory() const noexcept { return workingDirectory; }
    void setWorkingDirectory (const juce::String& directory) { workingDirectory = directory; }

    const TrackHierarchy& getTrackHierarchy() const noexcept { return trackHierarchy; }
    /** Stores a committed hierarchy; only the lifecycle service commits. Clears the verified
        mark. */
    void setTrackHierarchy (const TrackLifecycleAccessKey&, TrackHierarchy hierarchy);
    /** The stored hierarchy, to change in place; clears the verified mark. */
    TrackHierarchy& getTrackHierarchyForChange (const TrackLifecycleAccessKey&) noexcept;

    /** Whether the stored hierarchy is known to reach exactly the edit's tracks with each
        listed once, the track list to be in its order, the tracks' parents to be its
        folders and no track's signal to come back to it. The lifecycle service sets it
        after a commit it checked, and keeps it across the adds it makes in place; storing
        or changing the hierarchy, adding or removing tracks and reordering the list clear
        it. While it holds, adding a track checks only what that track changes. */
    bool isTrackHierarchyVerified() const noexcept { return trackHierarchyVerified; }
    void setTrackHierarchyVerified (const TrackLifecycleAccessKey&, bool verified) noexcept;

    TrackLifecycleService& getTrackLifecycleService() noexcept { return *trackLifecycleService; }
    TrackHierarchyController& getTrackHierarchyController() noexcept { return *trackHierarchyController; }
    const TrackHierarchyController& getTrackHierarchyController() const noexcept { return *trackHierarchyController; }
    TrackDisplayController& getTrackDisplayController() noexcept { return *trackDisplayController; }
    const TrackDisplayController& getTrackDisplayController() const noexcept { return *trackDisplayController; }

    //==============================================================================
    // Tracks

    /** The tracks in hierarchy order, or an empty list whenever the hierarchy and the
        track list disagree in any way (never a partial list). */
    std::vector<std::shared_ptr<Track>> getTracksInHierarchyOrder() const;

    /** Reorders the track list to the given ids when every id is non-empty, names a track
        once and the counts agree; otherwise leaves it as it was. */
    void applyTrackOrderProjection (const TrackLifecycleAccessKey&, const std::vector<juce::String>& orderedTrackIds);

    /** Registers a new track everywhere the edit looks for tracks (list, id map, state
        node, native parameters, per-kind defaults, first lane, state binding) and rebuilds
        the hierarchy controller. The track joins the list just before `placeBefore`, or
        last when that is null or not in the list. Refuses, changing nothing, a null track,
        an empty id and an id already in the id map (even for the same track object), so
        that the list and the map always hold the same tracks. */
    void addTrack (const TrackLifecycleAccessKey&, std::shared_ptr<Track> track, const Track* placeBefore = nullptr);

    /** Removes the tracks from the list and the id map. A removed track is detached from the
        edit state and loses its parent, and no remaining track keeps a removed folder as its
        parent: those pointers are raw, and the removed tracks may outlive the edit's hold. */
    void removeTracksById (const TrackLifecycleAccessKey&, const std::unordered_set<juce::String>& trackIds);

    /** Removes one track parameter with its automation, and moves the track's selected
        automation parameter away from it. */
    void removeTrackParameter (const juce::String& trackId, const juce::String& parameterKey);

    /** The group folder track with exactly this key, or null. */
    std::shared_ptr<TrackGroupFolder> findGroupFolderTrackByKey (const juce::String& key) const;

    //==============================================================================
    // Parameters

    /** Registers a track parameter with the parameter store and the automation manager. */
    void registerTrackParameter (const juce::String& trackId, const ParameterDefinition& definition);
    /** Registers a plug-in parameter with the registry, the store and the automation manager. */
    void registerPluginParameter (const juce::String& pluginInstanceId, const ParameterDefinition& definition);
    /** Registers the sending track's "native.send.<destination id>.volume" parameter
        (default -144 dB: a new send is silent). */
    void registerTrackSendVolumeParameter (const juce::String& trackId, const juce::String& destinationTrackId,
                                           const juce::String& destinationTrackName);

    //==============================================================================
    // Timeline

    /** The largest clip end over every audio track; 0 without clips. */
    int64_t getSessionEndSample() const;

    /** Fits the view to the session from its start timecode to its last clip, without undo. */
    void clampViewToSessionClips();

    //==============================================================================
    // Video

    /** The mounted video with that id, or null. */
    Video* findMountedVideoById (const juce::String& videoId);

    /** The shot's range on the timeline in frames, or empty. */
    std::optional<std::pair<int64_t, int64_t>> resolveShotTimelineFrameRange (const Shot& shot) const;
    /** The shot's range on the timeline in samples, or empty. */
    std::optional<std::pair<int64_t, int64_t>> resolveShotTimelineSampleRange (const Shot& shot) const;

private:
    //==============================================================================
    /** Tells the transport whenever the state tree or an audio track's clips change, so
        that a block rendered before the change is never played after it. */
    class RenderedContentWatcher;
    /** Keeps each track's native parameters those of its kind and channel format whenever a
        track changes its format, adding and removing: a mono track that took a stereo file
        gets its width at once, and a stereo track that took a mono file loses it with its
        automation, as each would once the project is reopened. */
    class TrackFormatFollower;
    /** Installs itself here while it records an undoable edit; the follower tells it before
        acting on a track. */
    friend class TrackFormatRecorder;

    std::shared_ptr<TransportState> transport;
    EditState editState;
    // Held by pointer so that the many files including this header do not parse the
    // automation manager's.
    std::unique_ptr<AutomationManager> automationManager;
    ParameterStore parameterStore;
    PluginParameterRegistry pluginParameterRegistry;
    std::unique_ptr<IEditClipboard> clipboard;
    std::unique_ptr<AuxBuses> auxBuses;
    std::unique_ptr<PluginAutomationLifecycle> pluginAutomationLifecycle;
    std::unique_ptr<VideoTrackState> videos;
    std::vector<std::shared_ptr<Track>> tracks;
    TrackMap trackMap;
    // Units are bytes. One transaction at least: the current one is never dropped, and
    // no count of older ones is kept whatever their size.
    EditUndoManager undoManager {undoHistoryBytes, 1};
    EditActionStore editActionStore;
    juce::String workingDirectory;
    TrackHierarchy trackHierarchy;
    bool trackHierarchyVerified = false;
    std::unique_ptr<TrackLifecycleService> trackLifecycleService;
    std::unique_ptr<TrackHierarchyController> trackHierarchyController;
    std::unique_ptr<TrackDisplayController> trackDisplayController;
    std::unique_ptr<RenderedContentWatcher> renderedContentWatcher;
    std::unique_ptr<TrackFormatFollower> trackFormatFollower;
    TrackFormatRecorder* trackFormatRecorder = nullptr;
    IInsertStateSource* insertStateSource = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Edit)
};

/** Lookups by id over an edit. Message thread only. */
namespace TrackLookup
{
/** The track with that id from the edit's id map; null for an empty or unknown id. */
std::shared_ptr<Track> findTrackById (const Edit& edit, const juce::String& trackId);
/** Forwards to Edit::findGroupFolderTrackByKey. */
std::shared_ptr<TrackGroupFolder> findGroupFolderTrackByKey (const Edit& edit, const juce::String& key);
} // namespace TrackLookup
