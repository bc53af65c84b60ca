#pragma once

#include "Persistence/PersistenceLayout.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

/** The manifest in memory: which bucket file holds which domain, where the caches lie. */
struct PersistenceManifestData
{
    int schemaVersion = 0;
    int layoutVersion = 0;
    std::map<PersistenceBucket, juce::String> bucketFiles;
    std::map<PersistenceDomain, PersistenceBucket> domainToBucket;
    std::map<PersistenceDerivedRoot, juce::String> derivedRoots;
};

/** The manifest file "brindlemoor.manifest.json" and its JSON form. Pure functions; any
    thread.
*/
class PersistenceManifest
{
public:
    static juce::String defaultFilename() { return "brindlemoor.manifest.json"; }

    /** A manifest file larger than this is refused unread: a real one is well under a
        kilobyte, and whatever is read is held and parsed whole. */
    static constexpr size_t maxFileBytes = (size_t) 1024 * 1024;

    static PersistenceManifestData createFromLayout (const PersistenceLayout& layout, int schemaVersion);

    /** One object: "schemaVersion", "layoutVersion", "bucketFiles", "domainToBucket",
        "derivedRoots", inner properties in the enumerations' order. */
    static juce::var toVar (const PersistenceManifestData& data);

    /** Reads a manifest value; empty with the reason in *error on the first failure. A
        bucket file name must be a plain file name (no folder part), since it names a file
        inside the project. Missing derived roots default to "cache" and "../.bm". */
    static std::optional<PersistenceManifestData> fromVar (const juce::var& value, juce::String* error = nullptr);

    /** True for a name that stays inside the folder it is joined to: no separator, not "."
        or "..", no leading '~'. */
    static bool isPlainFileName (const juce::String& name);
};
