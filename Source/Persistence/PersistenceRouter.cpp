/*
 * Joins the layout's names to the root folder to give the manifest, bucket and cache locations. It
 * only computes paths and creates nothing on disk. Bucket names are joined as they stand, while
 * cache folders are first checked against the project folder.
 */
#include "Persistence/PersistenceRouter.h"

#include <spdlog/spdlog.h>

PersistenceRouter::PersistenceRouter (const juce::File& root, PersistenceLayout layoutToUse)
    : rootDirectory (root), layout (std::move (layoutToUse))
{
}

juce::File PersistenceRouter::getManifestFile() const
{
    return rootDirectory.getChildFile (PersistenceManifest::defaultFilename());
}

juce::File PersistenceRouter::getBucketFile (PersistenceBucket bucket) const
{
    if (const auto name = layout.getFilenameForBucket (bucket))
        return rootDirectory.getChildFile (*name);
    return rootDirectory;
}

std::optional<juce::File> PersistenceRouter::getBucketFile (PersistenceDomain domain) const
{
    // Empty only for an unmapped domain; a mapped bucket without a file name gives the root
    // folder.
    if (const auto bucket = layout.getBucketForDomain (domain))
        return getBucketFile (*bucket);
    return std::nullopt;
}

juce::File PersistenceRouter::getDerivedRootDirectory (PersistenceDerivedRoot root) const
{
    const auto relative = layout.getRelativeDirectoryForDerivedRoot (root);
    if (! relative)
        return rootDirectory;

    const auto folder = rootDirectory.getChildFile (*relative);
    const auto projectFolder = rootDirectory.getParentDirectory();
    // Compared after ".." is resolved: with root /p/data, "../.bm" becomes /p/.bm and passes,
    // while "../../x" becomes /x and does not. The project folder itself does not count as its own
    // child.
    if (folder.isAChildOf (projectFolder))
        return folder;

    // Dereferenced without a check because the version 1 layout defines both derived roots.
    const auto fallback = *PersistenceLayout::createDefaultV1().getRelativeDirectoryForDerivedRoot (root);
    spdlog::warn ("Derived root outside the project folder ignored: {} ({} used)", relative->toStdString(),
                  fallback.toStdString());
    return rootDirectory.getChildFile (fallback);
}

PersistenceManifestData PersistenceRouter::createManifestData (int schemaVersion) const
{
    return PersistenceManifest::createFromLayout (layout, schemaVersion);
}
