#pragma once

#include "Persistence/PersistenceLayout.h"
#include "Persistence/PersistenceManifest.h"

#include <juce_core/juce_core.h>

#include <optional>

/** Maps a layout to files under a persistence root. Any thread; a plain value.
*/
class PersistenceRouter
{
public:
    PersistenceRouter (const juce::File& rootDirectory, PersistenceLayout layout);

    juce::File getManifestFile() const;

    /** The root's child named by the layout; the root itself when the layout names none. */
    juce::File getBucketFile (PersistenceBucket bucket) const;
    /** Empty when the layout maps the domain to no bucket. */
    std::optional<juce::File> getBucketFile (PersistenceDomain domain) const;

    /** The root's child at the layout's relative folder ("../.bm" is the ".bm" beside the
        root); the root itself when the layout has no entry. A folder that would lie outside
        the project folder (the root's parent) falls back to the default layout's folder,
        and the fallback is logged: a manifest must not point caches elsewhere. */
    juce::File getDerivedRootDirectory (PersistenceDerivedRoot root) const;

    PersistenceManifestData createManifestData (int schemaVersion) const;

    const juce::File& getRootDirectory() const noexcept { return rootDirectory; }

private:
    juce::File rootDirectory;
    PersistenceLayout layout;
};
