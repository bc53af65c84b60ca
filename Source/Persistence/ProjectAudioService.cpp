/*
 * Ties audio files to stored ids and back again, with one repository record per id. On the way in,
 * a file is turned into an identity key by the canonicalizer, the key is looked up, and a record
 * is made only when none has it. On the way out, an id leads to its record, the record's stored
 * path to a file, and the file to the resolver. Storing a record or meeting a known one also
 * points the peak repository at the file. The set of media files written is the only state changed
 * under the lock here.
 */
#include "Persistence/ProjectAudioService.h"

#include "Model/AudioFile.h"
#include "Model/StoredIds.h"
#include "Model/Uuid.h"
#include "Persistence/AudioRepository.h"
#include "Persistence/PathCanonicalizer.h"
#include "Persistence/PeakRepository.h"
#include "Persistence/PersistedValueReader.h"
#include "Persistence/PersistenceError.h"

ProjectAudioService::ProjectAudioService (std::shared_ptr<AudioRepository> audioRepository,
                                          std::shared_ptr<PathCanonicalizer> pathCanonicalizer,
                                          std::shared_ptr<AudioFileResolver> fileResolver, PeakRepository* peaks)
    : repository (std::move (audioRepository)),
      canonicalizer (std::move (pathCanonicalizer)),
      resolver (std::move (fileResolver)),
      peakRepository (peaks)
{
}

void ProjectAudioService::notifyPeakRepository (const juce::String& id, const juce::File& file) const
{
    // The empty path matters: a relative stored path gives an empty file while no persistence root
    // is set, and that must not be registered for the id.
    if (peakRepository == nullptr || id.isEmpty() || file.getFullPathName().isEmpty())
        return;
    peakRepository->registerProjectAudio (id, file);
    peakRepository->ensureProjectPeakFromExternalCache (id, file);
}

PromoteForProjectResult ProjectAudioService::promoteForProject (const juce::File& source,
                                                                PromoteFailurePolicy policy) const
{
    if (repository == nullptr || canonicalizer == nullptr)
        return {};

    const bool failHard = policy == PromoteFailurePolicy::Fail;
    juce::String failure;

    // Three cases share this chain: no identity, an identity already known, and a new one. The
    // code after it is reached only when the first or last case failed and the policy is not Fail.
    if (const auto identity = canonicalizer->canonicalizeForIdentity (source); identity.isEmpty())
    {
        if (failHard)
            return {{}, false, "Failed to canonicalize source path for project audio promotion"};
    }
    else if (const auto existing = repository->findByIdentityKey (identity))
    {
        // The path comes from the stored record, not from the source, so the peak mapping stays
        // with the file the project refers to.
        if (existing->filePath.isNotEmpty())
            notifyPeakRepository (existing->audioFileId, resolvePersistedAudioPath (existing->filePath));
        return {existing->audioFileId, false, {}};
    }
    else
    {
        const auto record = createRecord (source, identity, true);
        if (registerRecord (record, &failure))
            return {record.audioFileId, false, {}, true};
        if (failHard)
            return {{}, false, failure};
    }

    AudioFileRecord unresolved;
    unresolved.audioFileId = uuid::generate_uuid_v4();
    // The key is built from the record's own fresh id, so id "a" gives "unresolved:a". Two files
    // without a usable identity therefore never share a key, and the same source imported twice
    // this way gets two records.
    unresolved.identityKey = "unresolved:" + unresolved.audioFileId;
    unresolved.filePath = source.getFullPathName();
    unresolved.displayName = source.getFileName();
    // The failure text of an earlier attempt is not reported under this policy; a failure here
    // writes its own reason into the same string.
    if (! registerRecord (unresolved, &failure))
        return {{}, true, failure};
    return {unresolved.audioFileId, true,
            "Failed to promote source file with canonical identity; imported as unresolved", true};
}

PromoteForProjectResult ProjectAudioService::registerWithId (const juce::File& source,
                                                             const juce::String& audioFileId) const
{
    if (repository == nullptr || canonicalizer == nullptr)
        return {{}, false, "Missing project audio service dependencies"};
    if (! storedIds::isWellFormed (audioFileId))
        return {{}, false, "Malformed audio file id: " + audioFileId};
    const auto identity = canonicalizer->canonicalizeForIdentity (source);
    if (identity.isEmpty())
        return {{}, false, "Failed to canonicalize source path for project audio promotion"};

    // The id is checked before the identity. A match on both is the repeated registration, which
    // must succeed before the check below could take the record for a clash.
    if (const auto existing = repository->findById (audioFileId))
    {
        if (existing->identityKey != identity)
            return {{}, false, "The audio file id " + audioFileId + " already names another file"};
        if (existing->filePath.isNotEmpty())
            notifyPeakRepository (audioFileId, resolvePersistedAudioPath (existing->filePath));
        // The newRecord flag stays false, so a caller that gives up its work does not unregister a
        // record that was there before.
        return {audioFileId, false, {}};
    }
    // No record has the requested id at this point, so a match on identity always belongs to a
    // different id.
    if (const auto other = repository->findByIdentityKey (identity))
        return {{}, false, "The file is already in the project under the audio file id " + other->audioFileId};

    auto record = createRecord (source, identity, true);
    // Replaces the generated id before the record is stored, so the generated one never reaches
    // the repository.
    record.audioFileId = audioFileId;
    juce::String failure;
    if (! registerRecord (record, &failure))
        return {{}, false, failure};
    return {audioFileId, false, {}, true};
}

bool ProjectAudioService::unregister (const juce::String& audioFileId) const
{
    return repository != nullptr && repository->removeRecord (audioFileId);
}

AudioFileRecord ProjectAudioService::createRecord (const juce::File& source, const juce::String& identityKey,
                                                   bool probe) const
{
    AudioFileRecord record;
    record.audioFileId = uuid::generate_uuid_v4();
    record.identityKey = identityKey;
    record.filePath = source.getFullPathName();
    record.displayName = source.getFileName();

    if (probe && resolver != nullptr)
    {
        // No id is passed, since this record is not stored yet. A file that fails to open is no
        // error: the record is returned without its audio properties.
        const auto resolved = resolver->resolve (source, std::nullopt);
        if (resolved.status == 0 && resolved.audioFile != nullptr)
        {
            record.lengthSamples = resolved.audioFile->getLengthInSamples();
            record.channelCount = (int32_t) resolved.audioFile->getChannelCount();
            record.sampleRate = (int32_t) resolved.audioFile->getFileSampleRate();
        }
    }
    return record;
}

bool ProjectAudioService::registerRecord (const AudioFileRecord& record, juce::String* error) const
{
    if (repository == nullptr)
        return failWith (error, "Missing audio repository dependency");
    // Stored first, so a refused record leaves no peak mapping behind.
    if (! repository->upsertRecord (record))
        return failWith (error, "Failed to upsert audio record");
    if (record.filePath.isNotEmpty())
        notifyPeakRepository (record.audioFileId, resolvePersistedAudioPath (record.filePath));
    return true;
}

ResolveAudioFileResult ProjectAudioService::resolveById (const juce::String& audioFileId) const
{
    if (audioFileId.isEmpty())
        return {nullptr, 1, "Empty AudioFileId", {}};
    if (repository == nullptr || resolver == nullptr)
        return {nullptr, 4, "Missing project audio service dependencies", {}};

    const auto record = repository->findById (audioFileId);
    if (! record)
        return {nullptr, 1, "Unknown AudioFileId", {}};
    if (record->filePath.isEmpty())
        return {nullptr, 2, "No path stored for AudioFileId", {}};

    // The id goes with the open: bound only afterwards, the peak file would be looked for in
    // the machine's own cache, and a project carried elsewhere would rebuild its waveforms.
    auto result = resolver->resolve (resolvePersistedAudioPath (record->filePath), audioFileId);
    // Resolver statuses are translated to this method's own: 1 becomes 3, and any other failure
    // becomes 4, including status 0 without an audio file. The file that was tried is still handed
    // back.
    if (result.audioFile == nullptr || result.status != 0)
        return {nullptr, result.status == 1 ? 3 : 4, result.message, std::move (result.file)};

    result.audioFile->bindAudioFileId (audioFileId);
    return {std::move (result.audioFile), 0, {}, std::move (result.file)};
}

juce::File ProjectAudioService::resolvePersistedAudioPath (const juce::String& path) const
{
    if (path.isEmpty())
        return {};
    // Without a root a relative text names nothing: the working directory may be anywhere.
    return persistedValues::resolveStoredPath (path, persistenceRoot).value_or (juce::File());
}

void ProjectAudioService::bindAllProjectPeakMappings() const
{
    if (repository == nullptr || peakRepository == nullptr)
        return;
    // Cleared first, so that ids no longer in the repository lose their mappings. Unlike a single
    // registration, this does not ask for peaks from the external cache.
    peakRepository->clearProjectAudioMappings();
    for (const auto& record : repository->createSnapshot())
        if (record.audioFileId.isNotEmpty() && record.filePath.isNotEmpty())
            peakRepository->registerProjectAudio (record.audioFileId, resolvePersistedAudioPath (record.filePath));
}

void ProjectAudioService::noteMediaWritten (const juce::File& file) const
{
    // An empty file would add an empty path to the set, and every empty file would then count as
    // this session's media.
    if (file == juce::File())
        return;
    const std::lock_guard<std::mutex> guard (mediaWrittenLock);
    mediaWritten.insert (file.getFullPathName());
}

bool ProjectAudioService::isMediaOfThisSession (const juce::File& file) const
{
    {
        // The inner scope releases the lock before the identity lookup, so a render thread noting
        // a file does not wait for it. This first test compares full path text only; the lookup
        // below goes by identity.
        const std::lock_guard<std::mutex> guard (mediaWrittenLock);
        if (mediaWritten.count (file.getFullPathName()) > 0)
            return true;
    }
    if (repository == nullptr || canonicalizer == nullptr)
        return false;
    const auto identity = canonicalizer->canonicalizeForIdentity (file);
    // A file without an identity counts as not known, rather than being looked up under an empty
    // key.
    return identity.isNotEmpty() && repository->findByIdentityKey (identity).has_value();
}
