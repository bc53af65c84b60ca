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
    juce::String projectId;     ///< made when the project is first saved; empty in older manifests
    juce::int64 generation = 0; ///< bumped by every save; 0 in older manifests
};

/** The manifest file "brindlemoor.manifest.json" and its JSON form. Pure functions; any
    thread.
*/
class PersistenceManifest
{
public:
    static juce::String defaultFilename() { return "brindlemoor.manifest.json"; }

    /** The largest generation read or written: whole numbers up to it stay exact in any JSON
        reader. The save after it starts again at 1. */
    static constexpr juce::int64 maxGeneration = ((juce::int64) 1 << 53) - 1;
    static juce::int64 nextGeneration (juce::int64 generation);

    /** A manifest file larger than this is refused unread: a real one is well under a
        kilobyte, and whatever is read is held and parsed whole. */
    static constexpr size_t maxFileBytes = (size_t) 1024 * 1024;

    static PersistenceManifestData createFromLayout (const PersistenceLayout& layout, int schemaVersion);

    /** One object: "schemaVersion", "layoutVersion", "bucketFiles", "domainToBucket",
        "derivedRoots", inner properties in the enumerations' order, then "projectId" and
        "generation" when a save has set them. */
    static juce::var toVar (const PersistenceManifestData& data);

    /** Reads a manifest value; empty with the reason in *error on the first failure. A
        bucket file name must be a plain file name (no folder part), since it names a file
        inside the project. Missing derived roots default to "cache" and "../.bm". A present
        "projectId" must be a well-formed stored id and a present "generation" a whole number
        from 0 to maxGeneration; older manifests without them read with none and 0. */
    static std::optional<PersistenceManifestData> fromVar (const juce::var& value, juce::String* error = nullptr);

    /** True for a name that stays inside the folder it is joined to: no separator, not "."
        or "..", no leading '~'. */
    static bool isPlainFileName (const juce::String& name);
};
