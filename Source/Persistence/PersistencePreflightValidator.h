#pragma once

#include "Persistence/PersistenceManifest.h"

#include <juce_core/juce_core.h>

/** The strict check that a loaded manifest describes a complete project. Any thread; reads
    only whether the bucket files exist.
*/
class PersistencePreflightValidator
{
public:
    /** Schema version above 0; every domain, in the order SessionCore, Automation, Audio,
        Video, mapped to a bucket with a file name naming an existing file in the root;
        both derived roots present and not blank. The first failure's text goes to *error. */
    static bool validateManifestStrict (const PersistenceManifestData& manifest, const juce::File& rootDirectory,
                                        juce::String* error = nullptr);
};
