#include "Persistence/PeakPersistenceRepository.h"

#include "Model/StoredIds.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace
{

uint64_t fnv1a (const std::vector<uint8_t>& bytes, uint64_t hash) noexcept
{
    for (const auto b : bytes)
    {
        hash ^= b;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// splitmix64's finaliser: spreads FNV's weak high bits before the two halves are joined.
uint64_t mix (uint64_t x) noexcept
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

void appendInt64 (std::vector<uint8_t>& bytes, int64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes.push_back ((uint8_t) ((uint64_t) value >> (8 * i)));
}

juce::String toHex (uint64_t value)
{
    return juce::String::toHexString ((juce::int64) value).paddedLeft ('0', 16);
}

std::optional<juce::File> peakFolder (const juce::File& root)
{
    if (root.getFullPathName().isEmpty())
        return std::nullopt;
    const auto folder = root.getChildFile ("peak");
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return std::nullopt;
    return folder;
}
} // namespace

//==============================================================================
PeakPersistenceRepository::PeakPersistenceRepository() : roots (std::make_shared<Roots>()) {}

PeakPersistenceRepository::~PeakPersistenceRepository() = default;

bool PeakPersistenceRepository::setDerivedRootDirectories (const juce::File& portableRoot, const juce::File& localRoot)
{
    if (portableRoot.getFullPathName().isEmpty() || localRoot.getFullPathName().isEmpty())
        return false;

    for (const auto& folder : {portableRoot, localRoot})
        if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
            return false;

    {
        const juce::ScopedLock sl (roots->lock);
        roots->portableRoot = portableRoot;
        roots->localRoot = localRoot;
    }

    // A weak reference: a function outliving this repository must not reach freed folders.
    std::weak_ptr<Roots> weakRoots = roots;
    PeakCacheManager::get().setResolvePeakStorageTargetFn (
        [weakRoots] (const juce::File& audioFile, const std::optional<juce::String>& audioFileId)
            -> std::optional<PeakCacheManager::PeakStorageTarget>
        {
            if (const auto r = weakRoots.lock())
                return resolve (*r, audioFile, audioFileId);
            return std::nullopt;
        });
    return true;
}

std::optional<PeakCacheManager::PeakStorageTarget>
PeakPersistenceRepository::resolvePeakStorageTarget (const juce::File& audioFile,
                                                     const std::optional<juce::String>& audioFileId) const
{
    return resolve (*roots, audioFile, audioFileId);
}

std::optional<PeakCacheManager::PeakStorageTarget>
PeakPersistenceRepository::resolve (const Roots& r, const juce::File& audioFile,
                                    const std::optional<juce::String>& audioFileId)
{
    juce::File portableRoot, localRoot;
    {
        const juce::ScopedLock sl (r.lock);
        portableRoot = r.portableRoot;
        localRoot = r.localRoot;
    }

    if (audioFileId.has_value() && audioFileId->isNotEmpty())
    {
        // The id becomes a file name: anything but uuid text could name a path elsewhere.
        if (! isSafeFileNameKey (*audioFileId))
            return std::nullopt;
        const auto folder = peakFolder (portableRoot);
        if (! folder.has_value())
            return std::nullopt;
        return PeakCacheManager::PeakStorageTarget {folder->getChildFile (*audioFileId + ".peak"),
                                                    "project:" + *audioFileId};
    }

    const auto key = getExternalCacheKey (audioFile);
    const auto folder = peakFolder (localRoot);
    if (! folder.has_value())
        return std::nullopt;
    return PeakCacheManager::PeakStorageTarget {folder->getChildFile (key + ".peak"), "external:" + key};
}

juce::String PeakPersistenceRepository::getExternalCacheKey (const juce::File& audioFile)
{
    if (! audioFile.existsAsFile())
        return "missing_file";

    const auto path = audioFile.getFullPathName();
    const std::filesystem::path fsPath (path.toStdString());

    std::error_code error;
    const auto modified = std::filesystem::last_write_time (fsPath, error);
    const auto modifiedTicks = error ? (int64_t) 0 : (int64_t) modified.time_since_epoch().count();
    const auto size = (int64_t) audioFile.getSize();

    std::vector<uint8_t> bytes;
    const auto* utf8 = path.toRawUTF8();
    bytes.insert (bytes.end(), utf8, utf8 + std::strlen (utf8));
    bytes.push_back (0);
    appendInt64 (bytes, modifiedTicks);
    appendInt64 (bytes, size);

    const auto first = mix (fnv1a (bytes, 0xcbf29ce484222325ull));
    const auto second = mix (fnv1a (bytes, 0x84222325cbf29ce4ull));
    return toHex (first) + toHex (second);
}

bool PeakPersistenceRepository::isSafeFileNameKey (const juce::String& key)
{
    return storedIds::isWellFormed (key);
}
