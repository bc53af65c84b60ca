#pragma once

#include "Model/PeakCacheManager.h"
#include "Persistence/PeakRepository.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

/** Decides where peak files live: files with a project audio-file id in the project's
    portable cache ("<portable>/peak/<id>.peak", identity "project:<id>"), every other
    audio file in the machine-local cache under a key made from its path, modification time
    and size ("<local>/peak/<key>.peak", identity "external:<key>"). Installs that decision
    into the process-wide PeakCacheManager once the project's cache folders are known.

    Any thread: the folders live in a state object guarded by its own lock. The installed
    function shares ownership of that state, so it stays valid while a thread opening an
    audio file runs it; the destructor withdraws the function it installed.
*/
class PeakPersistenceRepository : public PeakRepository
{
public:
    PeakPersistenceRepository();
    ~PeakPersistenceRepository() override;

    /** When both folders are non-empty, creates those that are missing, stores both and
        installs resolvePeakStorageTarget into PeakCacheManager. Otherwise (or when a folder
        cannot be created) changes nothing and returns false with the reason in *error: the
        caller decides what the project does without its places. Message thread. */
    bool setDerivedRootDirectories (const juce::File& portableRoot, const juce::File& localRoot,
                                    juce::String* error = nullptr) override;

    /** The places in use, and whether this repository's function is the one installed. */
    struct Places
    {
        juce::File portableRoot, localRoot;
        bool installed = false;
    };
    Places getPlaces() const;

    /** Puts back places taken by getPlaces (after a load that changed them failed): stores
        the folders, creating nothing, and installs this repository's function, or withdraws
        it when it was not installed. Places{} withdraws every place. Message thread. */
    void restorePlaces (const Places& places);

    /** Hooks of the project audio service; they keep nothing. */
    void registerProjectAudio (const juce::String& audioFileId, const juce::File& file) override;
    void clearProjectAudioMappings() override;

    /** Copies the audio file's local peak file into the project place once: nothing when
        the id is empty or ill-formed, there is no portable root, or the project copy exists. */
    void ensureProjectPeakFromExternalCache (const juce::String& audioFileId, const juce::File& audioFile) override;

    //==============================================================================
    /** "<portable>/peak/<id>.peak" ("peak" created when missing); the empty file without a
        portable root or for an id that is not a well-formed stored id (it would name a path
        elsewhere). */
    juce::File resolveProjectPeakFilePath (const juce::String& audioFileId) const;

    /** "<local>/peak/<key>.peak" ("peak" created when missing); the empty file without a
        local root. */
    juce::File resolveExternalPeakFilePath (const juce::File& audioFile) const;

    /** The local root; empty while none is set. */
    juce::File getLocalDerivedRootDirectory() const;

    /** A project target for a present, non-empty id (none without a portable root or for an
        ill-formed id; never the external place); the external target otherwise (none
        without a local root). */
    std::optional<PeakCacheManager::PeakStorageTarget>
    resolvePeakStorageTarget (const juce::File& audioFile, const std::optional<juce::String>& audioFileId) const;

    /** "missing_file" when the file does not exist as a file; otherwise CityHash64 of
        "<full path>|<modification time, ISO 8601 with milliseconds>|<size>" in lower-case
        hexadecimal without leading zeros. Touching the file changes it. */
    static juce::String getExternalCacheKey (const juce::File& audioFile);

private:
    struct Roots
    {
        juce::CriticalSection lock;
        juce::File portableRoot; // guarded by lock
        juce::File localRoot;    // guarded by lock
    };

    static std::optional<PeakCacheManager::PeakStorageTarget> resolve (const Roots& roots, const juce::File& audioFile,
                                                                       const std::optional<juce::String>& audioFileId);
    static juce::File projectPlace (const Roots& roots, const juce::String& audioFileId);
    static juce::File externalPlace (const Roots& roots, const juce::File& audioFile);
    void install();  // this repository's function becomes the one PeakCacheManager asks
    void withdraw(); // takes it out again, when it is still the one installed

    std::shared_ptr<Roots> roots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeakPersistenceRepository)
};
