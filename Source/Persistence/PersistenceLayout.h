#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

/** A kind of persisted data. */
enum class PersistenceDomain
{
    SessionCore = 0, ///< "SessionCore"
    Automation = 1,  ///< "Automation"
    Audio = 2,       ///< "Audio"
    Video = 3        ///< "Video"
};

/** A bucket file; the same texts and numbers as the domains. */
enum class PersistenceBucket
{
    SessionCore = 0,
    Automation = 1,
    Audio = 2,
    Video = 3
};

/** A derived cache folder. */
enum class PersistenceDerivedRoot
{
    PortableDerived = 0, ///< "PortableDerived": caches that travel with the project
    LocalDerived = 1     ///< "LocalDerived": caches of this machine
};

/** Which bucket file holds which domain and where the derived caches lie, relative to the
    persistence root. A plain value; any thread.
*/
struct PersistenceLayout
{
    int layoutVersion = 1;
    std::map<PersistenceDomain, PersistenceBucket> domainToBucket;
    std::map<PersistenceBucket, juce::String> bucketFilenames;
    std::map<PersistenceDerivedRoot, juce::String> derivedRootDirectories;

    /** Version 1, the only layout in use: "session_core.bmjson", "automation.bmjson",
        "audio.bmjson", "video.bmjson"; caches "cache" and "../.bm". */
    static PersistenceLayout createDefaultV1();

    std::optional<PersistenceBucket> getBucketForDomain (PersistenceDomain domain) const;
    std::optional<juce::String> getFilenameForBucket (PersistenceBucket bucket) const;
    std::optional<juce::String> getRelativeDirectoryForDerivedRoot (PersistenceDerivedRoot root) const;

    /** Exactly 4 domain mappings, 4 bucket file names and 2 derived roots. */
    bool isComplete() const;

    //==============================================================================
    /** The four texts for 0 to 3, "Unknown" otherwise; domains use the same texts. */
    static juce::String bucketToString (PersistenceBucket bucket);
    /** Exact, case-sensitive; empty for any other text. */
    static std::optional<PersistenceBucket> bucketFromString (const juce::String& text);
    static juce::String derivedRootToString (PersistenceDerivedRoot root);
    static std::optional<PersistenceDerivedRoot> derivedRootFromString (const juce::String& text);

    static juce::String domainToString (PersistenceDomain domain);
    static std::optional<PersistenceDomain> domainFromString (const juce::String& text);
};
