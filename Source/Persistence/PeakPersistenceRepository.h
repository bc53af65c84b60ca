#pragma once

#include "Model/PeakCacheManager.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

/** Decides where peak files live: files with a project audio-file id in the project's
    portable cache, every other audio file in the local cache under a key derived from its
    path, modification time and size. Installs that decision into the process-wide
    `PeakCacheManager` once the project's cache folders are known.

    Any thread; the folders are guarded by a lock of their own. The installed function holds
    only a weak reference to the folders, so it gives no target once the repository is gone.
*/
class PeakPersistenceRepository
{
public:
    PeakPersistenceRepository();
    ~PeakPersistenceRepository();

    /** When both folders are non-empty, creates those that are missing, stores both and installs
        resolvePeakStorageTarget into PeakCacheManager. Returns false, changing nothing, when a
        folder is empty or cannot be created. */
    bool setDerivedRootDirectories (const juce::File& portableRoot, const juce::File& localRoot);

    /** With an audio-file id: "<portable>/peak/<id>.peak", identity "project:<id>" (empty
        without a portable root). Without one: "<local>/peak/<key>.peak", identity
        "external:<key>" with key = getExternalCacheKey (empty without a local root). The
        "peak" folder is created when missing. Ids that are not uuid text (hex digits and '-')
        give no target, so no id can lead outside the folder. */
    std::optional<PeakCacheManager::PeakStorageTarget>
    resolvePeakStorageTarget (const juce::File& audioFile, const std::optional<juce::String>& audioFileId) const;

    /** "missing_file" when the file does not exist; otherwise 32 lower-case hex digits hashed
        from the full path, the modification time (full precision) and the size, so any change
        to the file gives a new key. */
    static juce::String getExternalCacheKey (const juce::File& audioFile);

    /** True for 1 to 64 characters, each a hex digit or '-'. */
    static bool isSafeFileNameKey (const juce::String& key);

private:
    struct Roots
    {
        juce::CriticalSection lock;
        juce::File portableRoot; // guarded by lock
        juce::File localRoot;    // guarded by lock
    };

    static std::optional<PeakCacheManager::PeakStorageTarget> resolve (const Roots& roots, const juce::File& audioFile,
                                                                       const std::optional<juce::String>& audioFileId);

    std::shared_ptr<Roots> roots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeakPersistenceRepository)
};
