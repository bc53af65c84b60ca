/*
 * Keeps the list of aux bus families in step with real tracks inside the edit's group folders.
 * Creating a family or provisioning a folder makes a bus track, hands it to the lifecycle service,
 * then gives the tracks below that folder a send to it. Families and bus tracks are tied by id and
 * folder key, not by pointers, so lookups walk the edit's track list. Existing bus tracks and
 * sends are checked before anything is added, so provisioning again adds nothing twice. Changes to
 * the family list end in a notification, sent after the list is updated.
 */
#include "Model/AuxBuses.h"

#include "Model/AuxBusTrack.h"
#include "Model/Edit.h"
#include "Model/FolderTrack.h"
#include "Model/GroupFolder.h"
#include "Model/Send.h"
#include "Model/Track.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackLifecycleService.h"

#include <algorithm>
#include <optional>

namespace
{
juce::String makeConcreteTrackName (const juce::String& familyName, const juce::String& groupFolderKey)
{
    return familyName + " " + groupFolderKey;
}

/** Whether the folder chain above the track reaches the folder. The walk is bounded by
    the number of tracks so that a malformed chain of parents cannot loop. */
bool isBelowFolder (const Track& track, const FolderTrack* folder, size_t maxDepth)
{
    // Counts the parents visited. With three tracks in the edit maxDepth is 3, so at most four
    // parents are compared before the walk gives up and answers false.
    size_t steps = 0;

    for (auto* parent = track.getParent(); parent != nullptr && steps <= maxDepth;
         parent = parent->getParent(), ++steps)
        if (parent == folder)
            return true;

    return false;
}
} // namespace

AuxBuses::AuxBuses (Edit& owner) : edit (owner) {}

AuxBuses::~AuxBuses() = default;

//==============================================================================
const AuxBusFamily* AuxBuses::findFamily (const juce::String& familyId) const
{
    auto it = std::find_if (families.begin(), families.end(),
                            [&] (const AuxBusFamily& family) { return family.id == familyId; });
    return it != families.end() ? &*it : nullptr;
}

bool AuxBuses::createFamily (const juce::String& name)
{
    const auto trimmed = name.trim();

    if (trimmed.isEmpty())
        return false;

    AuxBusFamily family;
    // The name must be settled before any track exists: with no excluded id, the family's own new
    // tracks would make its name look taken.
    family.name = resolveUniqueFamilyName (trimmed, {});
    family.id = juce::Uuid().toString();

    // The folder list is a copy, so adding tracks to the edit does not disturb this loop. Where no
    // track could be made, the empty pointer makes the send step return without doing anything.
    for (auto& folder : getExistingGroupFolders())
        provisionDefaultSendsToAuxBusTrack (folder, createConcreteAuxBusTrack (family, folder));

    // Re-commit even when nothing was added, so aux bus tracks sit last in every folder.
    edit.getTrackLifecycleService().refreshHierarchyProjection();

    // The family joins the list after its tracks are in place, so listeners told on the next line
    // find both. The local family is moved from here and must not be read again.
    families.push_back (std::move (family));
    notifyFamiliesChanged();
    return true;
}

juce::String AuxBuses::resolveUniqueFamilyName (const juce::String& base, const juce::String& excludedId) const
{
    const auto isTaken = [&] (const juce::String& candidate)
    {
        for (const auto& family : families)
            if (family.id != excludedId && family.name == candidate)
                return true;

        for (const auto& track : edit.getTracks())
        {
            if (track == nullptr)
                continue;

            // The family's own tracks must not block its new name. An empty excludedId excludes
            // nothing, even a bus track whose family id is empty.
            if (auto* bus = dynamic_cast<const AuxBusTrack*> (track.get()))
                if (excludedId.isNotEmpty() && bus->getAuxBusFamilyId() == excludedId)
                    continue;

            // Compares against the names the family's tracks would get. If "FX" is a standard key,
            // an ordinary track called "Reverb FX" makes "Reverb" taken, although no family has
            // that name.
            for (const auto& groupFolder : getStandardGroupFolders())
                if (track->getName() == makeConcreteTrackName (candidate, groupFolder.key))
                    return true;
        }

        return false;
    };

    if (! isTaken (base))
        return base;

    // Numbering starts at 2 because the plain base counts as the first. With "Reverb" and "Reverb
    // 2" taken the result is "Reverb 3". The loop ends because a finite set of names can block
    // only finitely many suffixes.
    for (int suffix = 2;; ++suffix)
    {
        auto candidate = base + " " + juce::String (suffix);

        if (! isTaken (candidate))
            return candidate;
    }
}

bool AuxBuses::renameFamily (const juce::String& familyId, const juce::String& name)
{
    const auto trimmed = name.trim();

    if (familyId.isEmpty() || trimmed.isEmpty())
        return false;

    auto it = std::find_if (families.begin(), families.end(),
                            [&] (const AuxBusFamily& family) { return family.id == familyId; });

    if (it == families.end())
        return false;

    // Passing the family's own id lets it keep its current name. Renaming "Delay" to "Reverb"
    // while another family is called "Reverb" gives "Reverb 2" instead of a refusal.
    const auto unique = resolveUniqueFamilyName (trimmed, familyId);

    if (unique != it->name)
    {
        // The record changes first, because the track names are built from it.
        it->name = unique;
        renameConcreteAuxBusTracks (*it);
        notifyFamiliesChanged();
    }

    return true;
}

bool AuxBuses::deleteFamily (const juce::String& familyId)
{
    if (familyId.isEmpty())
        return false;

    // An unchanged size after the erase means that no family had the id, so listeners are told
    // only about a real removal.
    const auto sizeBefore = families.size();
    families.erase (std::remove_if (families.begin(), families.end(),
                                    [&] (const AuxBusFamily& family) { return family.id == familyId; }),
                    families.end());

    if (families.size() == sizeBefore)
        return false;

    notifyFamiliesChanged();
    return true;
}

bool AuxBuses::appendRestoredFamily (const AuxBusFamily& family)
{
    // The trim is only a test: the name is stored with its spaces, and a name another family
    // already has is accepted. Ids must stay unique, since they link families to their tracks.
    if (family.id.isEmpty() || family.name.trim().isEmpty() || findFamily (family.id) != nullptr)
        return false;

    families.push_back (family);
    notifyFamiliesChanged();
    return true;
}

//==============================================================================
AuxBuses::GroupFolderProvisionResult
AuxBuses::ensureProvisionedForGroupFolder (const std::shared_ptr<TrackGroupFolder>& folder)
{
    GroupFolderProvisionResult result;

    if (folder == nullptr)
        return result;

    for (const auto& family : families)
    {
        // An empty result covers a track that already exists, so a second call for the same folder
        // returns no tracks and skips the refresh. Sends are added here only for tracks just
        // created.
        if (auto busTrack = createConcreteAuxBusTrack (family, folder))
        {
            provisionDefaultSendsToAuxBusTrack (folder, busTrack);
            result.createdTracks.push_back (std::move (busTrack));
        }
    }

    if (! result.createdTracks.empty())
        edit.getTrackLifecycleService().refreshHierarchyProjection();

    return result;
}

void AuxBuses::provisionDefaultSendsForTrack (const std::shared_ptr<Track>& track)
{
    if (track == nullptr || track->getType() == TrackType::AuxBus)
        return;

    const TrackGroupFolder* enclosing = nullptr;
    size_t steps = 0;

    // Stops at the first group folder going up, so with nested group folders the inner one decides
    // which buses the track sends to.
    for (auto* parent = track->getParent(); parent != nullptr && steps <= edit.getTracks().size();
         parent = parent->getParent(), ++steps)
    {
        if (auto* groupFolder = dynamic_cast<const TrackGroupFolder*> (parent))
        {
            enclosing = groupFolder;
            break;
        }
    }

    if (enclosing == nullptr)
        return;

    // The folder is looked up again by id in the edit's track map, and its key is read from that
    // entry. A parent whose id is not in the map leaves the track without default sends.
    auto resolved = edit.getTrackMap().find (enclosing->getId());

    if (resolved == edit.getTrackMap().end())
        return;

    auto* folder = dynamic_cast<const TrackGroupFolder*> (resolved->second.get());

    if (folder == nullptr)
        return;

    const auto& key = folder->getGroupFolder().key;

    for (const auto& candidate : edit.getTracks())
    {
        auto busTrack = std::dynamic_pointer_cast<AuxBusTrack> (candidate);

        // Buses are matched by folder key, not by their place in the hierarchy. The send check
        // lets this run again on a track that already has some of its sends.
        if (busTrack != nullptr && busTrack->getGroupFolderKey() == key &&
            ! hasSendToDestination (*track, busTrack->getId()))
            addSendWithParameter (*track, busTrack);
    }
}

void AuxBuses::provisionDefaultSendsToAuxBusTrack (const std::shared_ptr<TrackGroupFolder>& folder,
                                                   const std::shared_ptr<AuxBusTrack>& busTrack)
{
    if (folder == nullptr || busTrack == nullptr)
        return;

    // Bus tracks are skipped, so no bus gets a default send to itself or to another bus in the
    // folder.
    for (const auto& track : getDescendantTracks (folder))
        if (track->getType() != TrackType::AuxBus && ! hasSendToDestination (*track, busTrack->getId()))
            addSendWithParameter (*track, busTrack);
}

std::shared_ptr<AuxBusTrack> AuxBuses::createConcreteAuxBusTrack (const AuxBusFamily& family,
                                                                  const std::shared_ptr<TrackGroupFolder>& folder)
{
    if (folder == nullptr)
        return {};

    const auto& key = folder->getGroupFolder().key;

    // The check covers the whole edit, so two folders with the same key get one track per family
    // between them, inside whichever was provisioned first.
    if (key.isEmpty() || hasConcreteAuxBusTrack (family.id, key))
        return {};

    auto busTrack = std::make_shared<AuxBusTrack> (makeConcreteTrackName (family.name, key), family.id, key);
    busTrack->setHeight (40.0f);
    // The output is set before the track joins the edit, and as a weak pointer it does not keep
    // the folder alive.
    busTrack->setOutput (std::weak_ptr<Track> (folder));

    if (! edit.getTrackLifecycleService().addExistingTrack (busTrack, std::optional<juce::String> (folder->getId())))
        return {};

    return busTrack;
}

void AuxBuses::renameConcreteAuxBusTracks (const AuxBusFamily& family)
{
    for (auto& busTrack : getConcreteTracksForFamily (family.id))
        busTrack->setName (makeConcreteTrackName (family.name, busTrack->getGroupFolderKey()));
}

std::vector<std::shared_ptr<AuxBusTrack>> AuxBuses::getConcreteTracksForFamily (const juce::String& familyId) const
{
    std::vector<std::shared_ptr<AuxBusTrack>> result;

    for (const auto& track : edit.getTracks())
        if (auto busTrack = std::dynamic_pointer_cast<AuxBusTrack> (track))
            if (busTrack->getAuxBusFamilyId() == familyId)
                result.push_back (std::move (busTrack));

    return result;
}

bool AuxBuses::hasConcreteAuxBusTrack (const juce::String& familyId, const juce::String& groupFolderKey) const
{
    for (const auto& track : edit.getTracks())
        if (auto* busTrack = dynamic_cast<const AuxBusTrack*> (track.get()))
            if (busTrack->getAuxBusFamilyId() == familyId && busTrack->getGroupFolderKey() == groupFolderKey)
                return true;

    return false;
}

bool AuxBuses::hasSendToDestination (const Track& track, const juce::String& destinationTrackId)
{
    for (const auto& send : track.getSends())
        if (send != nullptr)
            if (auto destination = send->getDestination().lock())
                if (destination->getId() == destinationTrackId)
                    return true;

    return false;
}

std::vector<std::shared_ptr<TrackGroupFolder>> AuxBuses::getExistingGroupFolders() const
{
    std::vector<std::shared_ptr<TrackGroupFolder>> result;

    // The cast gives null for other track types and for empty entries, so both drop out here.
    for (const auto& track : edit.getTracks())
        if (auto folder = std::dynamic_pointer_cast<TrackGroupFolder> (track))
            result.push_back (std::move (folder));

    return result;
}

std::vector<std::shared_ptr<Track>>
AuxBuses::getDescendantTracks (const std::shared_ptr<TrackGroupFolder>& folder) const
{
    std::vector<std::shared_ptr<Track>> result;

    if (folder == nullptr)
        return result;

    // No acyclic chain of parents within the edit can be longer than its track count, so this
    // bound never cuts off a valid hierarchy.
    const auto maxDepth = edit.getTracks().size();

    for (const auto& track : edit.getTracks())
        if (track != nullptr && isBelowFolder (*track, folder.get(), maxDepth))
            result.push_back (track);

    return result;
}

//==============================================================================
void AuxBuses::notifyFamiliesChanged()
{
    listeners.call ([] (Listener& listener) { listener.auxBusFamiliesChanged(); });
}

void AuxBuses::notifyTopologyChanged()
{
    listeners.call ([] (Listener& listener) { listener.auxBusTopologyChanged(); });
}

void AuxBuses::addListener (Listener* listener)
{
    // ListenerList::add ignores duplicates itself but asserts on null.
    if (listener != nullptr)
        listeners.add (listener);
}

void AuxBuses::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

//==============================================================================
void AuxBuses::addSendWithParameter (Track& track, const std::shared_ptr<AuxBusTrack>& busTrack)
{
    // Does not look for an existing send, so callers check hasSendToDestination first. The volume
    // parameter is registered with the pair of track ids and the bus name as it is at this moment.
    track.addSend (Send::create (busTrack, {}));
    edit.registerTrackSendVolumeParameter (track.getId(), busTrack->getId(), busTrack->getName());
}
