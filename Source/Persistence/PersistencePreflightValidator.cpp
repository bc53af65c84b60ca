/*
 * Follows each domain of a parsed manifest through its bucket and file name to a file on disk,
 * then checks the cache folder entries. Loading runs it before any bucket is read, so an
 * incomplete project is refused early with a text naming the gap. It changes nothing and stops at
 * the first failure.
 */
#include "Persistence/PersistencePreflightValidator.h"

#include "Persistence/PersistenceError.h"

bool PersistencePreflightValidator::validateManifestStrict (const PersistenceManifestData& manifest,
                                                            const juce::File& rootDirectory, juce::String* error)
{
    if (manifest.schemaVersion <= 0)
        return failWith (error, "Manifest schemaVersion must be > 0");

    for (const auto domain : {PersistenceDomain::SessionCore, PersistenceDomain::Automation, PersistenceDomain::Audio,
                              PersistenceDomain::Video})
    {
        const auto name = PersistenceLayout::domainToString (domain);
        const auto mapped = manifest.domainToBucket.find (domain);
        if (mapped == manifest.domainToBucket.end())
            return failWith (error, "Missing manifest domain mapping: " + name);
        // Looks up the mapped bucket, not the domain's own number, so a manifest may send two
        // domains to one file.
        const auto file = manifest.bucketFiles.find (mapped->second);
        if (file == manifest.bucketFiles.end())
            return failWith (error, "Missing bucket file mapping for domain: " + name);
        const auto bucketFile = rootDirectory.getChildFile (file->second);
        // The name is tested before the disk is asked, so a name with a folder part is never
        // looked up. It gets the same message as a missing file.
        if (! PersistenceManifest::isPlainFileName (file->second) || ! bucketFile.existsAsFile())
            return failWith (error, "Missing required bucket file: " + bucketFile.getFullPathName());
    }

    for (const auto root : {PersistenceDerivedRoot::PortableDerived, PersistenceDerivedRoot::LocalDerived})
    {
        const auto name = PersistenceLayout::derivedRootToString (root);
        const auto path = manifest.derivedRoots.find (root);
        if (path == manifest.derivedRoots.end())
            return failWith (error, "Missing manifest derived root mapping: " + name);
        // Trimmed because the loader trims these paths too: one made of spaces would end up empty.
        if (path->second.trim().isEmpty())
            return failWith (error, "Derived root path cannot be empty: " + name);
    }
    return true;
}
