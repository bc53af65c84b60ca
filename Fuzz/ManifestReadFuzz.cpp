// Guarded reading of a manifest text, then the manifest reader and the strict validation,
// as a load does with a project folder it did not write.

#include "Persistence/GuardedJsonReader.h"
#include "Persistence/PersistedJsonWriter.h"
#include "Persistence/PersistedTextFile.h"
#include "Persistence/PersistenceManifest.h"
#include "Persistence/PersistencePreflightValidator.h"
#include "Persistence/PersistenceRouter.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The manifest file's text as opening a project reads it.
    const auto text = PersistedTextFile::textOfStoredBytes (data, size);
    const auto value = GuardedJsonReader::parse (text);
    if (! value)
        return 0;

    juce::String error;
    const auto manifest = PersistenceManifest::fromVar (*value, &error);
    if (! manifest)
        return 0;

    // Nothing named by the manifest may lead outside the root.
    const auto root = juce::File ("/nonexistent-fuzz-project/exports");
    PersistencePreflightValidator::validateManifestStrict (*manifest, root, &error);
    for (const auto& [bucket, name] : manifest->bucketFiles)
        if (! root.getChildFile (name).isAChildOf (root))
            __builtin_trap();

    PersistenceLayout layout;
    layout.derivedRootDirectories = manifest->derivedRoots;
    const PersistenceRouter router (root, layout);
    for (const auto derived : {PersistenceDerivedRoot::PortableDerived, PersistenceDerivedRoot::LocalDerived})
        if (! router.getDerivedRootDirectory (derived).isAChildOf (root.getParentDirectory()))
            __builtin_trap();

    // What was read writes back and reads again the same.
    const auto again = GuardedJsonReader::parse (PersistedJsonWriter::toText (PersistenceManifest::toVar (*manifest)));
    if (! again || ! PersistenceManifest::fromVar (*again))
        __builtin_trap();
    return 0;
}
