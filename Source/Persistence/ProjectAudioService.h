#pragma once

#include "Persistence/AudioFileRecord.h"
#include "Persistence/AudioFileResolver.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <set>

class AudioRepository;
class PathCanonicalizer;
class PeakRepository;

/** What promotion does when a file cannot be registered under its identity. */
enum class PromoteFailurePolicy
{
    Fail = 0,              ///< give up
    ImportAsUnresolved = 1 ///< register it as unresolved instead (any value but 0 acts so)
};

struct PromoteForProjectResult
{
    juce::String audioFileId; ///< empty when nothing was registered
    bool importedAsUnresolved = false;
    juce::String message;   ///< empty on a plain success
    bool newRecord = false; ///< the id's record was made by this call (not known before)
};

/** Gives every audio file that enters the project a stable id and keeps one record per
    id; resolves stored ids back to shared audio files on load. Audio files are never
    copied or moved: a record points at the file where it lies.

    It also keeps which files this session wrote into the project's "Media" folder, so that a
    project's first save can tell them from another project's media (UnsavedProjectFolder).

    Message thread only, except noteMediaWritten, which any thread may call (a lock of its
    own, held only while the set of noted files changes or is read).
*/
class ProjectAudioService
{
public:
    /** Any of the first three may be null (the operations then say what they do); the peak
        repository is not owned and may be null. */
    ProjectAudioService (std::shared_ptr<AudioRepository> audioRepository,
                         std::shared_ptr<PathCanonicalizer> canonicalizer, std::shared_ptr<AudioFileResolver> resolver,
                         PeakRepository* peakRepository);

    void setPersistenceRootDirectory (const juce::File& directory) { persistenceRoot = directory; }
    const juce::File& getPersistenceRootDirectory() const noexcept { return persistenceRoot; }

    /** The existing id for the file's identity, else a new registered record (probing the
        file for its length, channels and rate); with ImportAsUnresolved, an unresolved
        record when that fails. */
    PromoteForProjectResult promoteForProject (const juce::File& source, PromoteFailurePolicy policy) const;

    /** Registers the file under the given id (a file written for the project, named by the
        id it is to carry), probing it for its length, channels and rate. The same file
        registered again under the same id succeeds and changes nothing. Fails, registering
        nothing, with the reason in the result's message, for an id that is not a well-formed
        stored id, one that already names another file, or a file the project already knows
        under another id. */
    PromoteForProjectResult registerWithId (const juce::File& source, const juce::String& audioFileId) const;

    /** Removes the record of the id, made by a call whose result said newRecord, when what
        it was made for was given up: a refused write-back of an offline render leaves no
        record behind. False when no record has the id. */
    bool unregister (const juce::String& audioFileId) const;

    /** A new record with a new id; with probe, the file's length, channels and rate when it
        opens (else 0). */
    AudioFileRecord createRecord (const juce::File& source, const juce::String& identityKey, bool probe) const;

    /** Stores the record and lets the peak repository know of it. */
    bool registerRecord (const AudioFileRecord& record, juce::String* error = nullptr) const;

    /** 0 resolved (the id bound to the audio file); 1 "Empty AudioFileId" or "Unknown
        AudioFileId"; 2 "No path stored for AudioFileId"; 3 file not on disk; 4 missing
        dependencies or a file that cannot be opened (the resolver's message). The result's
        file is the one the record names, whenever it was tried. */
    ResolveAudioFileResult resolveById (const juce::String& audioFileId) const;

    /** Relative stored paths are taken relative to the persistence root once one is set;
        before, they give the empty file. */
    juce::File resolvePersistedAudioPath (const juce::String& path) const;

    /** Re-registers every record with the peak repository. */
    void bindAllProjectPeakMappings() const;

    //==============================================================================
    /** Notes a file this session writes into the project's "Media" folder (a render, a
        converted copy of an imported file, or the temporary file one is written through).
        Call it before the file is made: a save in between then already counts it as this
        session's. Any thread (a render's writer notes its files on the render's thread). */
    void noteMediaWritten (const juce::File& file) const;

    /** True when this session made the file: noted by noteMediaWritten, or known to the
        project's audio identities (every placed file, a render or a converted copy among
        them, is promoted). Message thread. */
    bool isMediaOfThisSession (const juce::File& file) const;

private:
    void notifyPeakRepository (const juce::String& id, const juce::File& file) const;

    std::shared_ptr<AudioRepository> repository;
    std::shared_ptr<PathCanonicalizer> canonicalizer;
    std::shared_ptr<AudioFileResolver> resolver;
    PeakRepository* peakRepository;
    juce::File persistenceRoot;

    mutable std::mutex mediaWrittenLock;
    mutable std::set<juce::String> mediaWritten; ///< full paths
};
