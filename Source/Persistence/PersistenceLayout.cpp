/*
 * Builds the version 1 table of domains, bucket files and cache folders, answers lookups in it,
 * and converts its enumerations to and from the texts a manifest stores. A lookup that finds no
 * entry gives an empty optional, so a partly filled layout can be queried and the caller decides
 * what a gap means. Domain texts go through the bucket functions, which works because both
 * enumerations share their numbers and names.
 */
#include "Persistence/PersistenceLayout.h"

PersistenceLayout PersistenceLayout::createDefaultV1()
{
    PersistenceLayout layout;
    layout.layoutVersion = 1;
    // Each domain goes to the bucket with the same number, so Audio (2) gets bucket Audio (2).
    // Renumbering only one enumeration would break this cast.
    for (const auto d : {PersistenceDomain::SessionCore, PersistenceDomain::Automation, PersistenceDomain::Audio,
                         PersistenceDomain::Video})
        layout.domainToBucket[d] = (PersistenceBucket) (int) d;

    layout.bucketFilenames[PersistenceBucket::SessionCore] = "session_core.bmjson";
    layout.bucketFilenames[PersistenceBucket::Automation] = "automation.bmjson";
    layout.bucketFilenames[PersistenceBucket::Audio] = "audio.bmjson";
    layout.bucketFilenames[PersistenceBucket::Video] = "video.bmjson";

    layout.derivedRootDirectories[PersistenceDerivedRoot::PortableDerived] = "cache";
    layout.derivedRootDirectories[PersistenceDerivedRoot::LocalDerived] = "../.bm";
    return layout;
}

std::optional<PersistenceBucket> PersistenceLayout::getBucketForDomain (PersistenceDomain domain) const
{
    if (const auto it = domainToBucket.find (domain); it != domainToBucket.end())
        return it->second;
    return std::nullopt;
}

std::optional<juce::String> PersistenceLayout::getFilenameForBucket (PersistenceBucket bucket) const
{
    if (const auto it = bucketFilenames.find (bucket); it != bucketFilenames.end())
        return it->second;
    return std::nullopt;
}

std::optional<juce::String> PersistenceLayout::getRelativeDirectoryForDerivedRoot (PersistenceDerivedRoot root) const
{
    if (const auto it = derivedRootDirectories.find (root); it != derivedRootDirectories.end())
        return it->second;
    return std::nullopt;
}

bool PersistenceLayout::isComplete() const
{
    // Map keys are unique, so the sizes alone show that no entry is missing. Names and paths are
    // not looked at, and two domains may share a bucket.
    return domainToBucket.size() == 4 && bucketFilenames.size() == 4 && derivedRootDirectories.size() == 2;
}

namespace
{
// Indexed by enumerator number, so the order must follow the enumerations. Manifests store these
// texts, and a renamed one would no longer be recognised when read.
const char* const bucketTexts[] = {"SessionCore", "Automation", "Audio", "Video"};
const char* const derivedRootTexts[] = {"PortableDerived", "LocalDerived"};
} // namespace

juce::String PersistenceLayout::bucketToString (PersistenceBucket bucket)
{
    const auto i = (int) bucket;
    // The range check comes before the indexing: 4 gives "Unknown", which bucketFromString does
    // not accept back.
    return i >= 0 && i < 4 ? juce::String (bucketTexts[i]) : juce::String ("Unknown");
}

std::optional<PersistenceBucket> PersistenceLayout::bucketFromString (const juce::String& text)
{
    for (int i = 0; i < 4; ++i)
        if (text == bucketTexts[i])
            return (PersistenceBucket) i;
    return std::nullopt;
}

juce::String PersistenceLayout::derivedRootToString (PersistenceDerivedRoot root)
{
    const auto i = (int) root;
    return i >= 0 && i < 2 ? juce::String (derivedRootTexts[i]) : juce::String ("Unknown");
}

std::optional<PersistenceDerivedRoot> PersistenceLayout::derivedRootFromString (const juce::String& text)
{
    for (int i = 0; i < 2; ++i)
        if (text == derivedRootTexts[i])
            return (PersistenceDerivedRoot) i;
    return std::nullopt;
}

juce::String PersistenceLayout::domainToString (PersistenceDomain domain)
{
    return bucketToString ((PersistenceBucket) (int) domain);
}

std::optional<PersistenceDomain> PersistenceLayout::domainFromString (const juce::String& text)
{
    // "Audio" is found as bucket 2 and returned as domain 2.
    if (const auto bucket = bucketFromString (text))
        return (PersistenceDomain) (int) *bucket;
    return std::nullopt;
}
