#pragma once

#include "Model/AuxBusFamily.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class AuxBusTrack;
class Edit;
class Track;
class TrackGroupFolder;

/** The aux bus families of an edit. For every group folder a family has at most one
    concrete AuxBusTrack inside that folder, and every track below the folder (except aux
    bus tracks) sends to it. AuxBuses keeps the family list, creates and names the
    concrete tracks, provisions the default sends, renames and forgets families, and tells
    its listeners when the families or the bus topology changed.

    Tracks are added through the edit's track lifecycle service; every walk over the
    edit's tracks follows the edit's track list order. Refusals are reported by the
    result (false or empty) and nothing is logged.

    Message thread only.
*/
class AuxBuses
{
public:
    /** Told when the family list or the concrete bus tracks change. Message thread only.

        AuxBuses keeps plain pointers: a listener must call removeListener before it is
        destroyed, or be sure to go after the Edit that owns the AuxBuses. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A family was created, renamed, restored or deleted. */
        virtual void auxBusFamiliesChanged() = 0;
        /** Concrete bus tracks or default sends appeared for a new group folder. */
        virtual void auxBusTopologyChanged() = 0;
    };

    /** The aux bus tracks that ensureProvisionedForGroupFolder created, in family order. */
    struct GroupFolderProvisionResult
    {
        std::vector<std::shared_ptr<AuxBusTrack>> createdTracks;
    };

    /** No families and no listeners. */
    explicit AuxBuses (Edit& edit);
    ~AuxBuses();

    //==============================================================================
    // Families

    /** The families in creation (or restore) order. */
    const std::vector<AuxBusFamily>& getFamilies() const noexcept { return families; }

    /** The family with that id, or null. The pointer is valid until the list changes. */
    const AuxBusFamily* findFamily (const juce::String& familyId) const;

    /** Creates a family named after the trimmed name (made unique among the families),
        with a concrete track and its default sends in every group folder, then refreshes
        the hierarchy projection and notifies. False only for a name that is empty after
        trimming. */
    bool createFamily (const juce::String& name);

    /** The base when it is free, else the first free "base 2", "base 3", ... A name is
        taken when a family other than excludedId has it (exact, case-sensitive
        comparison), or when a track that is not one of excludedId's concrete tracks is
        already called "<name> <key>" for a standard group-folder key: the family's
        tracks would otherwise share a name with it. */
    juce::String resolveUniqueFamilyName (const juce::String& base, const juce::String& excludedId) const;

    /** Gives the family the trimmed name (made unique, its own name not counted as taken)
        and renames its concrete tracks to "<name> <key>". Notifies only when the name
        changed. False for an empty id, an empty trimmed name or an unknown id. */
    bool renameFamily (const juce::String& familyId, const juce::String& name);

    /** Removes the family record only; its concrete tracks stay in the edit. False for an
        empty or unknown id. */
    bool deleteFamily (const juce::String& familyId);

    /** Appends a family read from a project or template as it is (no tracks created).
        False for an empty id, a name empty after trimming, or an id already present. */
    bool appendRestoredFamily (const AuxBusFamily& family);

    //==============================================================================
    // Concrete tracks and sends

    /** Creates every family's missing concrete track in the folder with its default sends;
        refreshes the hierarchy projection when any track was made. Empty for a null
        folder. Does not notify: the caller calls notifyTopologyChanged. */
    GroupFolderProvisionResult ensureProvisionedForGroupFolder (const std::shared_ptr<TrackGroupFolder>& folder);

    /** Gives a new track a send to every concrete bus track of its nearest group folder.
        Nothing for a null track, an aux bus track or a track outside any group folder. */
    void provisionDefaultSendsForTrack (const std::shared_ptr<Track>& track);

    /** Gives every track below the folder that is not an aux bus track and has no send to
        the bus track yet a send to it, with its volume parameter. */
    void provisionDefaultSendsToAuxBusTrack (const std::shared_ptr<TrackGroupFolder>& folder,
                                             const std::shared_ptr<AuxBusTrack>& busTrack);

    /** Creates the family's track "<family name> <key>" (height 40, output to the folder)
        as the folder's last child. Empty for a null folder, an empty key, when the family
        already has a track for the key, or when the lifecycle service refuses it. */
    std::shared_ptr<AuxBusTrack> createConcreteAuxBusTrack (const AuxBusFamily& family,
                                                            const std::shared_ptr<TrackGroupFolder>& folder);

    /** Renames each concrete track of the family to "<family name> <key>", without
        further notification. */
    void renameConcreteAuxBusTracks (const AuxBusFamily& family);

    /** The family's concrete tracks, in the edit's track order. */
    std::vector<std::shared_ptr<AuxBusTrack>> getConcreteTracksForFamily (const juce::String& familyId) const;

    /** Whether the edit has a concrete track of the family for the group-folder key. */
    bool hasConcreteAuxBusTrack (const juce::String& familyId, const juce::String& groupFolderKey) const;

    /** Whether one of the track's sends points to a live track with that id. */
    static bool hasSendToDestination (const Track& track, const juce::String& destinationTrackId);

    /** The edit's group folder tracks, in track order. */
    std::vector<std::shared_ptr<TrackGroupFolder>> getExistingGroupFolders() const;

    /** Every track whose chain of parents reaches the folder, at any depth, in track
        order. */
    std::vector<std::shared_ptr<Track>> getDescendantTracks (const std::shared_ptr<TrackGroupFolder>& folder) const;

    //==============================================================================
    // Listeners

    /** Calls auxBusFamiliesChanged on every listener. */
    void notifyFamiliesChanged();
    /** Calls auxBusTopologyChanged on every listener. */
    void notifyTopologyChanged();

    /** A null or already present listener is ignored. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

private:
    //==============================================================================
    void addSendWithParameter (Track& track, const std::shared_ptr<AuxBusTrack>& busTrack);

    Edit& edit;
    std::vector<AuxBusFamily> families;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuxBuses)
};
