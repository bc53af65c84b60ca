#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <unordered_map>
#include <vector>

class Edit;
class Track;

/** The parts of a session's structure that the session core bucket and the template files
    store alike: track records (apart from clips and crossfades), aux bus families, the
    track hierarchy and the registered plug-in parameters. Writer and reader live together
    so that both formats follow one rule for each key.

    Message thread only (it reads and builds edits).
*/
namespace trackRecords
{
/** Where a track record puts "id": the session core bucket writes it after "height", a
    template first. */
enum class IdPosition
{
    afterHeight, ///< "name", "type", "format", "height", "id", ...
    first        ///< "id", "name", "type", ...
};

//==============================================================================
// Writing

/** The tracks in hierarchy order, or empty with "Hierarchy does not account for every
    track" in *error when the hierarchy misses, repeats or adds a track (a file written
    from such a list would silently lose tracks). */
bool collectTracksInHierarchyOrder (const Edit& edit, std::vector<std::shared_ptr<Track>>& out, juce::String* error);

/** A track record up to and including "outputTrackId"; the caller appends "clips" and
    "crossFades", then calls appendInsertsAndSends. */
juce::DynamicObject::Ptr writeTrackHead (const Track& track, IdPosition idPosition);

/** What a file keeps of a track's inserts. */
enum class InsertContent
{
    none,                 ///< an empty "plugins" list
    identities,           ///< each insert's identity and catalog entry (templates)
    identitiesAndSettings ///< and, after those keys, the settings its record holds ("state", pluginStateRecord)
};

/** Appends "plugins" and "sends". Settings larger than a reader takes fail the writing,
    with "Plug-in settings are larger than <n> MB, the most a project keeps of a plug-in: "
    and the plug-in and track names in *error (when it is still empty); the record is
    written without them. */
void appendInsertsAndSends (juce::DynamicObject& record, const Track& track, InsertContent inserts,
                            juce::String* error = nullptr);

/** The "auxBusFamilies" array. */
juce::var writeAuxBusFamilies (const Edit& edit);

/** "rootOrderTrackIds" and "childrenOrderByFolderId" on the root. The folders' keys come
    in hierarchy order (then any other keys sorted), so an unchanged edit writes the same
    text every time. */
void appendHierarchy (juce::DynamicObject& root, const Edit& edit, const std::vector<std::shared_ptr<Track>>& ordered);

/** The "registeredPluginParameters" array: every registration in the registry's order. */
juce::var writeRegisteredPluginParameters (const Edit& edit);

//==============================================================================
// Reading

/** The tracks made from the records, with each record and the id map of the stored ids. */
struct ReadTracks
{
    std::vector<std::pair<std::shared_ptr<Track>, juce::var>> tracks;
    std::unordered_map<juce::String, std::shared_ptr<Track>> byStoredId;
};

/** First pass: makes a track of each object record of the root's "tracks" in order (kind,
    name, format, arm state, height, colour, stored id) and attaches it to the edit. A
    malformed stored id counts as empty and is logged. False with "Failed to attach imported
    track to edit" when the edit refuses a track, or with "<owner> tracks must be an array"
    when "tracks" is there in another shape (a file read as holding no tracks would be saved
    over the real one). Every member read below is checked the same way
    (persistedValues::findMember). Each track gets the controls of the edit's output format
    as it is then: the caller puts the project's in place first. */
bool readTracks (const juce::var& root, const juce::String& owner, Edit& edit, ReadTracks& out, juce::String* error);

/** Second pass, step one: the output reference. */
void applyOutput (Track& track, const juce::var& record, const ReadTracks& read);

/** Second pass: the inserts (as stored, catalog entries unchecked: the engine instantiates
    only what the plug-in search locations hold) with their settings when the content says
    so (pluginStateRecord::read), and then the sends, registering each send's volume
    parameter. False with "Track plugins must be an array: <id>" (or sends) when the record
    holds either in another shape. */
bool applyInsertsAndSends (Track& track, const juce::var& record, const ReadTracks& read, Edit& edit,
                           InsertContent inserts, juce::String* error);

/** Appends the families of the root's "auxBusFamilies" that the edit accepts. */
bool readAuxBusFamilies (const juce::var& root, const juce::String& owner, Edit& edit, juce::String* error);

/** Registers each record of the root's "registeredPluginParameters" with an instance id and
    a key. */
bool readRegisteredPluginParameters (const juce::var& root, const juce::String& owner, Edit& edit,
                                     juce::String* error);

/** The stored hierarchy; empty ids dropped. */
struct StoredHierarchy
{
    std::vector<juce::String> rootOrder;
    std::unordered_map<juce::String, std::vector<juce::String>> childrenByFolder;

    bool isEmpty() const noexcept { return rootOrder.empty() && childrenByFolder.empty(); }
};

/** The root's "rootOrderTrackIds" and "childrenOrderByFolderId"; false when either, or a
    folder's list, is there in another shape. */
bool readHierarchy (const juce::var& root, const juce::String& owner, StoredHierarchy& out, juce::String* error);

/** Commits the hierarchy through the lifecycle service (which normalises it). A stored
    hierarchy the edit refuses (it misses or repeats a track, names unknown ids, or nests
    into a routing cycle) would leave tracks the edit cannot show or save: it is repaired
    (unknown and repeated ids dropped, missing tracks appended at the root), then replaced
    by every track at the root in list order, each fallback logged. False with "Failed to
    apply track hierarchy" when even that is refused. */
bool applyHierarchy (const StoredHierarchy& hierarchy, Edit& edit, juce::String* error);
} // namespace trackRecords
