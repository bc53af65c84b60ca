/*
 * Chooses the peak file for an audio file and hands that choice to PeakCacheManager as a function.
 * resolve picks between projectPlace, which goes by audio id, and externalPlace, which goes by the
 * file's path, time and size; the public lookups and the installed function share this static
 * code. It works on the Roots object alone, so it needs no living repository. Folders come from
 * setDerivedRootDirectories or restorePlaces; until one has stored them, lookups give empty files
 * or no target.
 */
#include "Persistence/PeakPersistenceRepository.h"

#include "Model/StoredIds.h"
#include "Persistence/CityHash64.h"
#include "Persistence/PersistenceError.h"
#include "Platform/FileTimes.h"

#include <atomic>
#include <cstring>

namespace
{
// Which repository's function is installed, so that a repository going away withdraws
// only its own.
std::atomic<const void*> installedPeakRoots {nullptr};

// Returns the path even when the folder could not be created; only an empty root gives an empty
// File.
juce::File peakFolderIn (const juce::File& root)
{
    if (root.getFullPathName().isEmpty())
        return {};
    const auto folder = root.getChildFile ("peak");
    if (! folder.isDirectory())
        folder.createDirectory(); // a failure shows when the peak file is written
    return folder;
}
} // namespace

//==============================================================================
PeakPersistenceRepository::PeakPersistenceRepository() : roots (std::make_shared<Roots>()) {}

PeakPersistenceRepository::~PeakPersistenceRepository()
{
    withdraw();
}

bool PeakPersistenceRepository::setDerivedRootDirectories (const juce::File& portableRoot, const juce::File& localRoot,
                                                           juce::String* error)
{
    if (portableRoot.getFullPathName().isEmpty() || localRoot.getFullPathName().isEmpty())
        return failWith (error, "Peak folders are not set");

    // Both folders must exist before either is stored, so a failure here leaves the roots in use
    // as they were.
    for (const auto& folder : {portableRoot, localRoot})
        if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
            return failWith (error, "Failed to create peak folder: " + folder.getFullPathName());

    {
        // Stored under one lock, so getPlaces cannot see a new portable root beside an old local
        // one.
        const juce::ScopedLock sl (roots->lock);
        roots->portableRoot = portableRoot;
        roots->localRoot = localRoot;
    }
    // Comes after the roots are stored, so a thread that calls the new function at once finds the
    // new folders.
    install();
    return true;
}

PeakPersistenceRepository::Places PeakPersistenceRepository::getPlaces() const
{
    Places places;
    {
        const juce::ScopedLock sl (roots->lock);
        places.portableRoot = roots->portableRoot;
        places.localRoot = roots->localRoot;
    }
    // The address of the Roots object identifies the repository, so this is false once another one
    // has installed its function.
    places.installed = installedPeakRoots.load() == roots.get();
    return places;
}

void PeakPersistenceRepository::restorePlaces (const Places& places)
{
    {
        const juce::ScopedLock sl (roots->lock);
        roots->portableRoot = places.portableRoot;
        roots->localRoot = places.localRoot;
    }
    if (places.installed)
        install();
    else
        withdraw();
}

void PeakPersistenceRepository::install()
{
    // The function captures this copy and not the repository, which keeps the roots alive for as
    // long as the function exists.
    std::shared_ptr<Roots> shared = roots;
    installedPeakRoots.store (roots.get());
    PeakCacheManager::get().setResolvePeakStorageTargetFn (
        [shared] (const juce::File& audioFile, const std::optional<juce::String>& audioFileId)
        { return resolve (*shared, audioFile, audioFileId); });
}

void PeakPersistenceRepository::withdraw()
{
    // A copy is needed because compare_exchange_strong overwrites its first argument when the
    // values differ.
    const void* ours = roots.get();
    // If A installs and then B does, the stored address is B's: withdrawing A fails the exchange
    // and leaves B's function in place.
    if (installedPeakRoots.compare_exchange_strong (ours, nullptr))
        PeakCacheManager::get().setResolvePeakStorageTargetFn ({});
}

// Nothing to record, since a place is worked out from the id and the roots on each call.
void PeakPersistenceRepository::registerProjectAudio (const juce::String&, const juce::File&) {}

void PeakPersistenceRepository::clearProjectAudioMappings() {}

void PeakPersistenceRepository::ensureProjectPeakFromExternalCache (const juce::String& audioFileId,
                                                                    const juce::File& audioFile)
{
    if (audioFileId.isEmpty())
        return;
    const auto project = resolveProjectPeakFilePath (audioFileId);
    // An empty path means no portable root or an ill-formed id. An existing project copy is kept,
    // even when the external one is newer.
    if (project.getFullPathName().isEmpty() || project.existsAsFile())
        return;
    const auto external = resolveExternalPeakFilePath (audioFile);
    if (external.existsAsFile())
        external.copyFileTo (project); // a failed copy is rebuilt when the file is opened
}

juce::File PeakPersistenceRepository::resolveProjectPeakFilePath (const juce::String& audioFileId) const
{
    return projectPlace (*roots, audioFileId);
}

juce::File PeakPersistenceRepository::resolveExternalPeakFilePath (const juce::File& audioFile) const
{
    return externalPlace (*roots, audioFile);
}

juce::File PeakPersistenceRepository::getLocalDerivedRootDirectory() const
{
    // The returned File is copied before the lock is released.
    const juce::ScopedLock sl (roots->lock);
    return roots->localRoot;
}

std::optional<PeakCacheManager::PeakStorageTarget>
PeakPersistenceRepository::resolvePeakStorageTarget (const juce::File& audioFile,
                                                     const std::optional<juce::String>& audioFileId) const
{
    return resolve (*roots, audioFile, audioFileId);
}

//==============================================================================
juce::File PeakPersistenceRepository::projectPlace (const Roots& r, const juce::String& audioFileId)
{
    // The id becomes a file name: anything but a stored id's characters could name a path elsewhere.
    if (! storedIds::isWellFormed (audioFileId))
        return {};
    juce::File portableRoot;
    {
        // Held only to copy the path; the disk work in peakFolderIn runs outside it, so other
        // threads do not wait for the disk.
        const juce::ScopedLock sl (r.lock);
        portableRoot = r.portableRoot;
    }
    const auto folder = peakFolderIn (portableRoot);
    return folder.getFullPathName().isEmpty() ? juce::File() : folder.getChildFile (audioFileId + ".peak");
}

juce::File PeakPersistenceRepository::externalPlace (const Roots& r, const juce::File& audioFile)
{
    juce::File localRoot;
    {
        const juce::ScopedLock sl (r.lock);
        localRoot = r.localRoot;
    }
    // No place without a local root: the working directory may be anywhere.
    if (localRoot.getFullPathName().isEmpty())
        return {};
    return peakFolderIn (localRoot).getChildFile (getExternalCacheKey (audioFile) + ".peak");
}

std::optional<PeakCacheManager::PeakStorageTarget>
PeakPersistenceRepository::resolve (const Roots& r, const juce::File& audioFile,
                                    const std::optional<juce::String>& audioFileId)
{
    if (audioFileId.has_value() && audioFileId->isNotEmpty())
    {
        const auto place = projectPlace (r, *audioFileId);
        // An id that gives no place ends the search here instead of falling through to the
        // external cache.
        if (place.getFullPathName().isEmpty())
            return std::nullopt;
        return PeakCacheManager::PeakStorageTarget {place, "project:" + *audioFileId};
    }

    const auto place = externalPlace (r, audioFile);
    if (place.getFullPathName().isEmpty())
        return std::nullopt;
    // The key is taken from the file name, not computed again: a file changed in between would
    // give an identity that does not match its path. A place of "1f3a.peak" gives "external:1f3a".
    return PeakCacheManager::PeakStorageTarget {place, "external:" + place.getFileNameWithoutExtension()};
}

juce::String PeakPersistenceRepository::getExternalCacheKey (const juce::File& audioFile)
{
    if (! audioFile.existsAsFile())
        return "missing_file";

    // The framework's own modification time has whole seconds on Linux; a rewrite within
    // the same second must still give a new key.
    const auto modifiedMs = platform::getLastModificationTimeMs (audioFile).value_or (0);
    // When the time cannot be read it counts as 0, and only path and size tell files apart.
    const auto text = audioFile.getFullPathName() + "|" + juce::Time (modifiedMs).toISO8601 (true) + "|"
                      + juce::String (audioFile.getSize());
    const auto* utf8 = text.toRawUTF8();
    // The length is in UTF-8 bytes, not characters, so paths beyond ASCII are hashed whole. The
    // cast keeps all 64 bits.
    return juce::String::toHexString ((juce::int64) cityHash64 (utf8, std::strlen (utf8)));
}
