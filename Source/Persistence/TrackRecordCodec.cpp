/*
 * Turns an edit's structure into JSON members and builds it back from them. Reading hangs on
 * ReadTracks: readTracks fills it with each track beside its record and with a map of stored ids,
 * and applyOutput and applyInsertsAndSends look their targets up in that map, so they need
 * readTracks to have gone through all records first. readHierarchy only gathers ids;
 * applyHierarchy puts them on the edit once the tracks are attached. An absent member reads as
 * empty, a member of the wrong shape fails the read, and a list entry that is no object is
 * skipped.
 */
#include "Persistence/TrackRecordCodec.h"

#include "Model/AuxBusTrack.h"
#include "Model/AuxBuses.h"
#include "Model/AuxTrack.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/FolderTrack.h"
#include "Model/GroupFolder.h"
#include "Model/RecordTrack.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackHierarchy.h"
#include "Model/TrackHierarchyController.h"
#include "Model/TrackLifecycleService.h"
#include "Persistence/PersistedValueReader.h"
#include "Persistence/PersistenceError.h"
#include "Persistence/PluginStateRecord.h"

#include <algorithm>
#include <unordered_set>

namespace trackRecords
{
namespace
{
using namespace persistedValues;

juce::var toStringArray (const std::vector<juce::String>& ids)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated ((int) ids.size());
    for (const auto& id : ids)
        list.add (id);
    return list;
}

// Null, or a value that is no array, gives an empty list. Items are taken by their text, so a
// stored number 12 becomes "12". Order and repeated ids are kept; applyHierarchy deals with
// repeats.
std::vector<juce::String> readIdList (const juce::var* value)
{
    std::vector<juce::String> ids;
    if (const auto* array = value != nullptr ? value->getArray() : nullptr)
        for (const auto& item : *array)
            if (auto text = item.toString(); text.isNotEmpty())
                ids.push_back (std::move (text));
    return ids;
}

/** The stored id a record's messages name it by. */
juce::String recordId (const juce::var& record)
{
    return readStringProperty (record, "id", {});
}

// Chooses the class by the "type" token. A missing or unrecognised token still gives a plain
// Track, so the record keeps its place, its id and whatever refers to it. Only what the
// constructors need is read here; readTracks sets the rest.
std::shared_ptr<Track> makeTrackOfKind (const juce::var& record)
{
    const auto type = readStringProperty (record, "type", "Unknown");
    const auto name = readStringProperty (record, "name", {});

    if (type == "Audio")
        return std::make_shared<AudioTrack> (name);
    if (type == "Record")
        return std::make_shared<RecordTrack> (name);
    if (type == "Aux")
        return std::make_shared<AuxTrack> (name);
    if (type == "AuxBus")
        return std::make_shared<AuxBusTrack> (name, readStringProperty (record, "auxBusFamilyId", {}),
                                              readStringProperty (record, "groupFolderKey", {}));
    if (type == "Folder")
        return std::make_shared<FolderTrack> (nullptr, name);
    if (type == "GroupFolder")
    {
        if (const auto* groupFolder = findGroupFolderByKey (readStringProperty (record, "groupFolderKey", {})))
        {
            // The folder is made from the known definition, not from the stored name. A record
            // without "groupFolderActive" counts as active.
            auto folder = TrackGroupFolder::create (*groupFolder, nullptr);
            folder->setActive (readBoolProperty (record, "groupFolderActive", true));
            return folder;
        }
        // The key matches no known group folder: an ordinary folder takes its place, so the tracks
        // stored under its id still have a parent.
        return std::make_shared<FolderTrack> (nullptr, name);
    }
    return std::make_shared<Track> (name);
}
} // namespace

//==============================================================================
bool collectTracksInHierarchyOrder (const Edit& edit, std::vector<std::shared_ptr<Track>>& out, juce::String* error)
{
    out = edit.getTracksInHierarchyOrder();
    // Null entries go first, because the counts below must compare real tracks only and the
    // writers dereference each entry.
    out.erase (std::remove (out.begin(), out.end(), nullptr), out.end());

    std::unordered_set<const Track*> listed;
    for (const auto& track : out)
        listed.insert (track.get());

    // Three tests together prove that both lists hold the same tracks: no repeats, equal counts,
    // and each of the edit's tracks listed. With tracks A, B, C, the list A, B, B fails with 2
    // distinct of 3 entries, while A, B, X passes both counts and fails because C is not in it.
    auto accountsForAll = listed.size() == out.size() && out.size() == edit.getTracks().size();
    for (const auto& track : edit.getTracks())
        accountsForAll = accountsForAll && listed.contains (track.get());

    if (! accountsForAll)
    {
        // Emptied so that a caller who overlooks the result has no partial list to write.
        out.clear();
        return failWith (error, "Hierarchy does not account for every track");
    }
    return true;
}

// A juce::DynamicObject keeps its properties in the order they are first set, so the order of the
// calls here is the order of the keys in the file. Moving a call changes the text written for an
// unchanged track.
juce::DynamicObject::Ptr writeTrackHead (const Track& track, IdPosition idPosition)
{
    juce::DynamicObject::Ptr record = new juce::DynamicObject();
    if (idPosition == IdPosition::first)
        record->setProperty ("id", track.getId());
    record->setProperty ("name", track.getName());
    record->setProperty ("type", TrackTypeToToken (track.getType()));
    record->setProperty ("format", ChannelsFormatToToken (track.getFormat()));
    record->setProperty ("height", (double) track.getHeight());
    if (idPosition == IdPosition::afterHeight)
        record->setProperty ("id", track.getId());
    // A track that is no audio track is written as not armed, whatever its arm state says;
    // readTracks likewise restores the state for audio tracks only.
    record->setProperty ("armed", track.isAudioTrack() && track.getArmState() == TrackArmState::Armed);

    // Without a custom colour the key is left out, and the reader then sets none.
    if (const auto& colour = track.getCustomColour())
        record->setProperty ("color", colourToken (*colour));

    if (track.getType() == TrackType::GroupFolder)
    {
        // The type and the class are both checked: a track that reports this type but is of
        // another class gets the common keys only, instead of a null dereference.
        if (const auto* folder = dynamic_cast<const TrackGroupFolder*> (&track))
        {
            record->setProperty ("groupFolderKey", folder->getGroupFolder().key);
            record->setProperty ("groupFolderActive", folder->isActive());
        }
    }
    else if (track.getType() == TrackType::AuxBus)
    {
        if (const auto* bus = dynamic_cast<const AuxBusTrack*> (&track))
        {
            record->setProperty ("auxBusFamilyId", bus->getAuxBusFamilyId());
            record->setProperty ("groupFolderKey", bus->getGroupFolderKey());
        }
    }

    // The output is a weak reference. No output and an output whose track is gone are both written
    // as an empty id, which applyOutput takes as nothing to set.
    const auto output = track.getOutput().lock();
    record->setProperty ("outputTrackId", output != nullptr ? output->getId() : juce::String());
    return record;
}

void appendInsertsAndSends (juce::DynamicObject& record, const Track& track, InsertContent inserts,
                            juce::String* error)
{
    juce::Array<juce::var> plugins;
    if (inserts != InsertContent::none)
    {
        for (const auto& instance : track.getPlugins().getInstances())
        {
            // The bare pointer gets its owner when juce::var wraps it at the end of the loop body
            // and takes a counted reference; a way out of the loop before that point would leak
            // it.
            auto* plugin = new juce::DynamicObject();
            const auto& entry = instance.getEntry();
            plugin->setProperty ("instanceId", instance.getInstanceId());
            plugin->setProperty ("catalogEntryId", entry.id);
            plugin->setProperty ("name", entry.name);
            plugin->setProperty ("manufacturer", entry.manufacturer);
            plugin->setProperty ("path", entry.path);
            plugin->setProperty ("format", "VST3");
            // Last, so that every key a reader of inserts knows keeps its place.
            const auto& state = instance.getState();
            if (state != nullptr && inserts == InsertContent::identitiesAndSettings)
            {
                // Oversized settings do not stop the loop: the insert keeps its identity and the
                // remaining ones are still written. As nothing is returned, the text in error is
                // the only sign of it, and the first message is kept when several inserts are too
                // large. The limit is shown in whole megabytes, rounded down.
                if (state->getTotalSize() <= PluginState::maxBytes)
                    plugin->setProperty (pluginStateRecord::key, pluginStateRecord::write (*state));
                else if (error != nullptr && error->isEmpty())
                    *error = "Plug-in settings are larger than "
                             + juce::String ((int) (PluginState::maxBytes / (1024 * 1024)))
                             + " MB, the most a project keeps of a plug-in: " + entry.name + " on " + track.getName();
            }
            plugins.add (juce::var (plugin));
        }
    }
    record.setProperty ("plugins", plugins);

    juce::Array<juce::var> sends;
    for (const auto& send : track.getSends())
    {
        if (send == nullptr)
            continue;
        // A send is stored as its destination's id alone, so one whose destination is gone has
        // nothing to be written by and is left out.
        if (const auto destination = send->getDestination().lock())
        {
            auto* sendRecord = new juce::DynamicObject();
            sendRecord->setProperty ("destinationTrackId", destination->getId());
            sends.add (juce::var (sendRecord));
        }
    }
    record.setProperty ("sends", sends);
}

juce::var writeAuxBusFamilies (const Edit& edit)
{
    juce::Array<juce::var> families;
    for (const auto& family : edit.getAuxBuses().getFamilies())
    {
        auto* record = new juce::DynamicObject();
        record->setProperty ("id", family.id);
        record->setProperty ("name", family.name);
        families.add (juce::var (record));
    }
    return families;
}

void appendHierarchy (juce::DynamicObject& root, const Edit& edit, const std::vector<std::shared_ptr<Track>>& ordered)
{
    const auto& hierarchy = edit.getTrackHierarchy();
    root.setProperty ("rootOrderTrackIds", toStringArray (hierarchy.getRootOrderTrackIds()));

    // The map has no order of its own: folders are written in the tracks' order, so the
    // same edit always gives the same text.
    const auto& children = hierarchy.getChildrenOrderByFolderId();
    // Keys for listed tracks come first, then those of folders not in the list, sorted because the
    // map's order may differ from run to run. With the tracks F2, A, F1 and children stored for
    // F1, F2 and X, the keys are F2, F1, X.
    std::vector<juce::String> keys;
    std::unordered_set<juce::String> written;
    for (const auto& track : ordered)
        if (children.contains (track->getId()) && written.insert (track->getId()).second)
            keys.push_back (track->getId());
    std::vector<juce::String> others;
    for (const auto& [folderId, ids] : children)
        if (! written.contains (folderId))
            others.push_back (folderId);
    std::sort (others.begin(), others.end());
    keys.insert (keys.end(), others.begin(), others.end());

    auto* childrenObject = new juce::DynamicObject();
    // An empty text cannot be a property name, and readHierarchy skips one too. Each key was taken
    // from the map, so at finds its list.
    for (const auto& key : keys)
        if (key.isNotEmpty())
            childrenObject->setProperty (key, toStringArray (children.at (key)));
    root.setProperty ("childrenOrderByFolderId", juce::var (childrenObject));
}

juce::var writeRegisteredPluginParameters (const Edit& edit)
{
    juce::Array<juce::var> parameters;
    for (const auto& registration : edit.getPluginParameterRegistry().getAllRegistrations())
    {
        auto* record = new juce::DynamicObject();
        const auto& definition = registration.definition;
        record->setProperty ("trackPluginInstanceId", registration.pluginInstanceId);
        record->setProperty ("key", definition.key);
        record->setProperty ("displayName", definition.displayName);
        // juce::var has no float type, so these go in as doubles and are read back with
        // readFloatProperty. Of the range only its two ends are stored.
        record->setProperty ("rangeStart", (double) definition.range.start);
        record->setProperty ("rangeEnd", (double) definition.range.end);
        record->setProperty ("defaultValue", (double) definition.defaultValue);
        record->setProperty ("isDiscrete", definition.isDiscrete);
        parameters.add (juce::var (record));
    }
    return parameters;
}

//==============================================================================
bool readTracks (const juce::var& root, const juce::String& owner, Edit& edit, ReadTracks& out, juce::String* error)
{
    const juce::var* records = nullptr;
    if (! findMember (root, "tracks", Shape::array, records, owner, {}, error))
        return false;
    // findMember also succeeds when the member is absent and leaves the pointer null, so a root
    // without "tracks" is read as one that holds none.
    if (records == nullptr)
        return true;
    const auto* array = records->getArray();

    auto& lifecycle = edit.getTrackLifecycleService();
    // Each attached track would otherwise rebuild the hierarchy infos of all tracks so far.
    const TrackHierarchyController::RebuildBatch rebuildOnce (edit.getTrackHierarchyController());
    for (const auto& record : *array)
    {
        if (record.getDynamicObject() == nullptr)
            continue;

        auto track = makeTrackOfKind (record);

        // An absent or unrecognised format token leaves the format the track was made with. It is
        // set before the track is attached and before applyInsertsAndSends, which passes it to
        // each insert.
        if (const auto format = ChannelsFormatFromToken (readStringProperty (record, "format", {})))
            track->setFormat (*format);
        track->setHeight (readFloatProperty (record, "height", track->getHeight()));
        if (hasProperty (record, "color"))
            if (const auto colour = parseColourToken (readStringProperty (record, "color", {})))
                track->setCustomColour (*colour);

        // The stored id has to be in place before the track joins the edit: the arm state below is
        // set under the track's id, and the stored hierarchy names tracks by it. A refused id
        // stays out of the map, so outputs and sends that name it find no track.
        const auto storedId = readStringProperty (record, "id", {});
        if (storedId.isNotEmpty())
        {
            if (track->setIdForImport (storedId))
                out.byStoredId[storedId] = track;
            else
                juce::Logger::writeToLog ("Malformed track id ignored: " + storedId.substring (0, 80));
        }

        // The second pass gets the record together with its track and need not match them by id,
        // which a record may lack. Copying the juce::var shares the parsed object by reference
        // count, so this is cheap.
        out.tracks.emplace_back (track, record);
        if (! lifecycle.addImportedTrack (track))
            return failWith (error, "Failed to attach imported track to edit");
        // The arm state lives in the edit state once the track is attached; the track
        // follows it from there.
        if (track->isAudioTrack())
            edit.getEditState().setTrackArmState (track->getId(), readBoolProperty (record, "armed", false)
                                                                      ? (int) TrackArmState::Armed
                                                                      : (int) TrackArmState::NotArmed);
    }
    return true;
}

// An empty id, or one that belongs to no track in this read, leaves the output as it is and is not
// treated as an error.
void applyOutput (Track& track, const juce::var& record, const ReadTracks& read)
{
    const auto outputId = readStringProperty (record, "outputTrackId", {});
    if (outputId.isEmpty())
        return;
    if (const auto found = read.byStoredId.find (outputId); found != read.byStoredId.end())
        track.setOutput (found->second);
}

bool applyInsertsAndSends (Track& track, const juce::var& record, const ReadTracks& read, Edit& edit,
                           InsertContent inserts, juce::String* error)
{
    // Both members are checked before either is used, so a malformed "sends" fails the read before
    // any insert has been added to this track.
    const juce::var* plugins = nullptr;
    const juce::var* sends = nullptr;
    if (! findMember (record, "plugins", Shape::array, plugins, "Track", recordId (record), error)
        || ! findMember (record, "sends", Shape::array, sends, "Track", recordId (record), error))
        return false;

    if (plugins != nullptr)
    {
        for (const auto& plugin : *plugins->getArray())
        {
            if (plugin.getDynamicObject() == nullptr)
                continue;
            // Whatever "format" says, VST3 is the only format an insert can have.
            const PluginCatalogEntry entry {readStringProperty (plugin, "catalogEntryId", {}),
                                            readStringProperty (plugin, "name", {}),
                                            readStringProperty (plugin, "manufacturer", {}),
                                            readStringProperty (plugin, "path", {}), PluginFileFormat::VST3};
            // The file stores no channel format for an insert; both arguments come from the track,
            // whose own format readTracks has already restored.
            TrackPluginInstance instance (readStringProperty (plugin, "instanceId", {}), entry, track.getFormat(),
                                          track.getFormat());
            if (inserts == InsertContent::identitiesAndSettings)
                pluginStateRecord::read (plugin, instance);
            track.getPlugins().appendRestored (instance);
        }
    }

    if (sends != nullptr)
    {
        for (const auto& send : *sends->getArray())
        {
            if (send.getDynamicObject() == nullptr)
                continue;
            const auto destinationId = readStringProperty (send, "destinationTrackId", {});
            // Destinations are found by the id in the file, among the tracks of this read only. A
            // send to "t7" is dropped without a message when no record brought that id.
            const auto found = read.byStoredId.find (destinationId);
            if (destinationId.isEmpty() || found == read.byStoredId.end())
                continue;
            const auto& destination = found->second;
            track.addSend (Send::create (destination, {}));
            // Uses the ids of both tracks, so they must be final by now; readTracks has set them
            // before this pass.
            edit.registerTrackSendVolumeParameter (track.getId(), destination->getId(), destination->getName());
        }
    }
    return true;
}

bool readAuxBusFamilies (const juce::var& root, const juce::String& owner, Edit& edit, juce::String* error)
{
    const juce::var* families = nullptr;
    if (! findMember (root, "auxBusFamilies", Shape::array, families, owner, {}, error))
        return false;
    // A missing id or name is passed on as empty text; whether such a family is taken is up to
    // appendRestoredFamily, and a refusal does not fail the read.
    if (families != nullptr)
        for (const auto& family : *families->getArray())
            if (family.getDynamicObject() != nullptr)
                edit.getAuxBuses().appendRestoredFamily (
                    {readStringProperty (family, "id", {}), readStringProperty (family, "name", {})});
    return true;
}

bool readRegisteredPluginParameters (const juce::var& root, const juce::String& owner, Edit& edit,
                                     juce::String* error)
{
    const juce::var* parameters = nullptr;
    if (! findMember (root, "registeredPluginParameters", Shape::array, parameters, owner, {}, error))
        return false;
    if (parameters == nullptr)
        return true;

    for (const auto& record : *parameters->getArray())
    {
        if (record.getDynamicObject() == nullptr)
            continue;
        // Both parts are needed to register a parameter, so a record without either one is passed
        // over while the others are still read.
        const auto instanceId = readStringProperty (record, "trackPluginInstanceId", {});
        const auto key = readStringProperty (record, "key", {});
        if (instanceId.isEmpty() || key.isEmpty())
            continue;

        // Absent ends give the range 0 to 1. The test below is written as a negated "less than" so
        // that it also catches NaN, for which every comparison is false: 1 to 1, 2 to 1 and NaN to
        // 1 are all skipped, where "start >= end" would let the last one through.
        const auto start = readFloatProperty (record, "rangeStart", 0.0f);
        const auto end = readFloatProperty (record, "rangeEnd", 1.0f);
        // A range that does not rise would divide by zero wherever a value is normalised.
        if (! (start < end))
        {
            juce::Logger::writeToLog ("Plug-in parameter with an empty range skipped: " + key.substring (0, 80));
            continue;
        }

        ParameterDefinition definition;
        definition.key = key;
        // Without a stored display name the key stands in, so the parameter still has a label.
        definition.displayName = readStringProperty (record, "displayName", key);
        // The file has only the two ends. Interval 0 means that values are not snapped to steps,
        // and skew 1 makes the mapping linear.
        definition.range = juce::NormalisableRange<float> (start, end, 0.0f, 1.0f);
        definition.defaultValue = readFloatProperty (record, "defaultValue", 0.0f);
        definition.isDiscrete = readBoolProperty (record, "isDiscrete", false);
        edit.registerPluginParameter (instanceId, definition);
    }
    return true;
}

bool readHierarchy (const juce::var& root, const juce::String& owner, StoredHierarchy& out, juce::String* error)
{
    // Starts from an empty result, so a reused struct keeps nothing of an earlier read. After a
    // failure it may hold part of the stored lists and is not to be applied.
    out = {};
    const juce::var* rootOrder = nullptr;
    const juce::var* children = nullptr;
    if (! findMember (root, "rootOrderTrackIds", Shape::array, rootOrder, owner, {}, error)
        || ! findMember (root, "childrenOrderByFolderId", Shape::object, children, owner, {}, error))
        return false;

    out.rootOrder = readIdList (rootOrder);
    if (children == nullptr)
        return true;
    // The object check above guarantees that getDynamicObject is not null here.
    for (const auto& property : children->getDynamicObject()->getProperties())
    {
        const auto folderId = property.name.toString();
        if (folderId.isEmpty())
            continue;
        // Each folder's list is checked on its own, and the longer owner text lets the message
        // name the folder: for folder f1 of a template it begins with "Template
        // childrenOrderByFolderId f1". One malformed list fails the whole read.
        const juce::var* ids = nullptr;
        if (! findMember (*children, property.name, Shape::array, ids, owner + " childrenOrderByFolderId", {},
                         error))
            return false;
        out.childrenByFolder[folderId] = readIdList (ids);
    }
    return true;
}

bool applyHierarchy (const StoredHierarchy& hierarchy, Edit& edit, juce::String* error)
{
    auto& lifecycle = edit.getTrackLifecycleService();
    // Copied, not moved, because the repair below needs the stored lists again if this attempt is
    // refused.
    TrackHierarchy::FolderChildrenMap children (hierarchy.childrenByFolder.begin(), hierarchy.childrenByFolder.end());
    if (lifecycle.applyHierarchy (TrackHierarchy (hierarchy.rootOrder, children)))
        return true;

    // Each track once, where it is first listed; unknown ids dropped; the rest at the root.
    std::unordered_set<juce::String> placed;
    // All calls share the placed set, so the first list to name a track keeps it, and the order of
    // the calls decides between lists. An unknown id fails the first test and never enters the
    // set.
    const auto keep = [&edit, &placed] (const std::vector<juce::String>& ids)
    {
        std::vector<juce::String> kept;
        for (const auto& id : ids)
            if (edit.getTrackMap().contains (id) && placed.insert (id).second)
                kept.push_back (id);
        return kept;
    };
    // The root order is handled first and so wins over the folders. With tracks A, F, B, C, the
    // root order A, F, A, X and F holding B, A, the root keeps A, F and the folder keeps B; C is
    // in no list and is appended, which gives the root A, F, C.
    auto root = keep (hierarchy.rootOrder);
    TrackHierarchy::FolderChildrenMap repairedChildren;
    // Goes through the edit's tracks and not the stored map, whose order is not fixed, so the same
    // file is repaired the same way each time. Lists stored under an id the edit does not have are
    // never reached, and their tracks go to the root below unless another list names them.
    for (const auto& track : edit.getTracks())
        if (const auto found = hierarchy.childrenByFolder.find (track->getId()); found != hierarchy.childrenByFolder.end())
            if (auto kept = keep (found->second); ! kept.empty())
                repairedChildren[track->getId()] = std::move (kept);
    // The insert succeeds just for tracks that no kept list has placed, so nothing is listed
    // twice.
    for (const auto& track : edit.getTracks())
        if (placed.insert (track->getId()).second)
            root.push_back (track->getId());

    juce::Logger::writeToLog ("Stored track hierarchy refused; repaired");
    if (lifecycle.applyHierarchy (TrackHierarchy (root, repairedChildren)))
        return true;

    // The repair looks at ids, not at nesting: F1 stored under F2 and F2 under F1 are each listed
    // once and pass through unchanged. A flat list has no nesting at all, at the price of losing
    // the folder structure.
    std::vector<juce::String> flat;
    for (const auto& track : edit.getTracks())
        flat.push_back (track->getId());
    juce::Logger::writeToLog ("Repaired track hierarchy refused; every track placed at the root");
    if (lifecycle.applyHierarchy (TrackHierarchy (flat, {})))
        return true;
    return failWith (error, "Failed to apply track hierarchy");
}
} // namespace trackRecords
