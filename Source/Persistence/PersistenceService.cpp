#include "Persistence/PersistenceService.h"

#include "Model/AudioFile.h"
#include "Model/Edit.h"
#include "Model/VideoFile.h"
#include "Model/VideoTrackState.h"
#include "Persistence/AudioBucketPersistenceRepository.h"
#include "Persistence/AudioFileResolver.h"
#include "Persistence/AudioPersistenceRepository.h"
#include "Persistence/AutomationPersistenceRepository.h"
#include "Persistence/CityHash64.h"
#include "Persistence/GuardedJsonReader.h"
#include "Persistence/MissingAudioFiles.h"
#include "Persistence/PathCanonicalizer.h"
#include "Persistence/PeakPersistenceRepository.h"
#include "Persistence/PersistedJsonWriter.h"
#include "Persistence/PersistedValueReader.h"
#include "Persistence/PersistenceAdapter.h"
#include "Persistence/PersistenceError.h"
#include "Persistence/PersistenceLayout.h"
#include "Persistence/PersistencePreflightValidator.h"
#include "Persistence/PersistenceRouter.h"
#include "Persistence/ProjectAudioService.h"
#include "Persistence/SessionCorePersistenceRepository.h"
#include "Persistence/UnsavedProjectFolder.h"
#include "Persistence/VideoBucketPreflight.h"
#include "Persistence/VideoPersistenceRepository.h"
#include "Platform/DurableFiles.h"
#include "Platform/ThreadCpuClock.h"

#include <spdlog/spdlog.h>

#include <array>
#include <unordered_map>
#include <unordered_set>

namespace
{
namespace persistenceServiceSteps
{
constexpr std::array<PersistenceDomain, 4> bucketOrder {PersistenceDomain::SessionCore, PersistenceDomain::Automation,
                                                        PersistenceDomain::Audio, PersistenceDomain::Video};

/** Adds the time from its construction (or last lap) to a phase. */
class PhaseClock
{
public:
    PhaseClock() { restart(); }

    void restart()
    {
        cpuStart = platform::getCurrentThreadCpuTimeMs();
        wallStart = juce::Time::getMillisecondCounterHiRes();
    }

    void lapInto (PersistenceService::PhaseTimes::Phase& phase)
    {
        phase.cpuMs += platform::getCurrentThreadCpuTimeMs() - cpuStart;
        phase.wallMs += juce::Time::getMillisecondCounterHiRes() - wallStart;
        restart();
    }

private:
    double cpuStart = 0.0, wallStart = 0.0;
};

/** The layout a manifest describes, so the router's rules (plain names, caches kept inside
    the project folder) apply to opened projects as to saved ones. */
PersistenceLayout layoutOf (const PersistenceManifestData& manifest)
{
    PersistenceLayout layout;
    layout.layoutVersion = manifest.layoutVersion;
    layout.domainToBucket = manifest.domainToBucket;
    layout.bucketFilenames = manifest.bucketFiles;
    for (const auto& [root, path] : manifest.derivedRoots)
        layout.derivedRootDirectories[root] = path.trim();
    return layout;
}

/** Folds the pieces of the bucket texts, in order, into one number: the same texts cut the
    same way (the writer's pieces depend only on the value) give the same number. */
class TextFingerprint
{
public:
    void add (std::string_view piece) noexcept
    {
        mix (cityHash64 (piece.data(), piece.size()));
        mix (piece.size());
    }

    /** Ends one text, so that the same bytes split differently between texts differ. */
    void endText() noexcept { mix (++texts); }

    uint64_t get() const noexcept { return state; }

private:
    void mix (uint64_t value) noexcept
    {
        state ^= value + 0x9e3779b97f4a7c15ull + (state << 6) + (state >> 2);
    }

    uint64_t state = 0xcbf29ce484222325ull;
    uint64_t texts = 0;
};

/** What a root's manifest shows now: nothing, its data, or why it cannot be read. */
struct ManifestOnDisk
{
    bool exists = false;
    std::optional<PersistenceManifestData> data;
    juce::String error;
};

ManifestOnDisk readManifestOnDisk (const PersistenceAdapter& adapter, const juce::File& manifestFile)
{
    ManifestOnDisk found;
    if (! manifestFile.exists())
        return found;
    found.exists = true;
    juce::String text;
    if (adapter.readTextFile (manifestFile, text, &found.error, PersistenceManifest::maxFileBytes))
        found.data = PersistenceManifest::fromVar (GuardedJsonReader::parse (text).value_or (juce::var()), &found.error);
    return found;
}

/** Why a save under this claim may not replace what the root holds; empty when it may. When
    another program saved the claimed project since, *changedSince (when given) holds the
    root as it shows now, if it can be read: the claim a save replacing that save is made
    under. */
juce::String refusalFor (const ProjectClaim& claim, const juce::File& root, const ManifestOnDisk& onDisk,
                         const UnsavedProjectFolder::MadeBySession& madeBySession,
                         std::optional<ProjectClaim>* changedSince)
{
    if (claim.holds (root))
    {
        const bool unchanged = claim.hasManifest ? onDisk.data.has_value() && onDisk.data->projectId == claim.projectId
                                                       && onDisk.data->generation == claim.generation
                                                 : ! onDisk.exists;
        if (unchanged)
            return {};
        if (changedSince != nullptr && (onDisk.data.has_value() || ! onDisk.exists))
            *changedSince = onDisk.data ? ProjectClaim {root, true, onDisk.data->projectId, onDisk.data->generation}
                                        : ProjectClaim {root, false, {}, 0};
        return "The project was changed by another program since it was opened";
    }
    if (UnsavedProjectFolder::holdsNoProject (root, madeBySession))
        return {};
    return "Refusing to save into " + root.getFullPathName() + ": it holds files of a project this session did not open";
}

/** Notes the file of a stored audio id that did not open, once per file (two ids may name
    one file): not on disk, or there but unreadable, which opens as a silent file. */
void noteUnopenedAudio (const ResolveAudioFileResult& resolved,
                        std::unordered_set<juce::String, persistedValues::Utf8Hash>& notedPaths,
                        MissingAudioFiles& missing)
{
    const bool notOnDisk = resolved.status == 3;
    const bool unreadable = resolved.status == 4
                            || (resolved.audioFile != nullptr && resolved.audioFile->getUnreadableReason().isNotEmpty());
    if ((! notOnDisk && ! unreadable) || resolved.file == juce::File()
        || ! notedPaths.insert (resolved.file.getFullPathName()).second)
        return;
    if (notOnDisk)
        missing.noteNotOnDisk (resolved.file);
    else
        missing.noteUnreadable (resolved.file);
}

/** Notes the file of each mounted video that is not on disk, once per file (two mounts may
    show one file). The videos stay mounted, so that a save keeps them and they show again
    once the file is back. */
void noteMissingVideoFiles (const VideoTrackState& videos, MissingAudioFiles& missing)
{
    std::unordered_set<juce::String, persistedValues::Utf8Hash> notedPaths;
    for (const auto& video : videos.getVideos())
    {
        const auto& file = video.getFile();
        if (file != nullptr && ! file->getFile().existsAsFile()
            && notedPaths.insert (file->getFile().getFullPathName()).second)
            missing.noteVideoNotOnDisk (file->getFile());
    }
}

/** Whether a stored audio id names no file: the project has no record of it (status 1) or
    a record without a path (status 2). Nothing can be opened for its clips. */
bool namesNoFile (const ResolveAudioFileResult& resolved)
{
    return resolved.status == 1 || resolved.status == 2;
}
} // namespace persistenceServiceSteps
} // namespace

PersistenceService::PersistenceService()
    : adapter (std::make_unique<PersistenceAdapter>()),
      pathCanonicalizer (std::make_shared<PathCanonicalizerAbsolute>()),
      audioFileResolver (std::make_shared<DefaultAudioFileResolver>()),
      audioRepository (std::make_shared<AudioPersistenceRepository>()),
      sessionCoreRepository (std::make_unique<SessionCorePersistenceRepository>()),
      audioBucketRepository (std::make_unique<AudioBucketPersistenceRepository>()),
      automationRepository (std::make_unique<AutomationPersistenceRepository>()),
      videoRepository (std::make_unique<VideoPersistenceRepository>()),
      peakRepository (std::make_unique<PeakPersistenceRepository>()),
      projectAudioService (std::make_unique<ProjectAudioService> (audioRepository, pathCanonicalizer,
                                                                  audioFileResolver, peakRepository.get()))
{
}

PersistenceService::~PersistenceService()
{
    // The service refers to the peak repository without owning it: it goes first.
    projectAudioService.reset();
}

ProjectAudioService& PersistenceService::getProjectAudioService()
{
    if (projectAudioService == nullptr)
        projectAudioService = std::make_unique<ProjectAudioService> (audioRepository, pathCanonicalizer,
                                                                     audioFileResolver, peakRepository.get());
    return *projectAudioService;
}

AudioPersistenceRepository& PersistenceService::getAudioRepository()
{
    if (audioRepository == nullptr)
        audioRepository = std::make_shared<AudioPersistenceRepository>();
    return *audioRepository;
}

//==============================================================================
bool PersistenceService::saveEdit (const Edit& edit, const juce::File& rootDirectory, juce::String* error)
{
    return save (edit, rootDirectory, nullptr, error, nullptr);
}

bool PersistenceService::saveEdit (const Edit& edit, const juce::File& rootDirectory, ProjectClaim& claim,
                                   juce::String* error, std::optional<ProjectClaim>* changedSince)
{
    return save (edit, rootDirectory, &claim, error, changedSince);
}

std::optional<juce::String> PersistenceService::describeUnwritableFolder (const juce::File& rootDirectory)
{
    // A folder the save would make is as writable as the one it would be made in.
    auto folder = rootDirectory;
    while (! folder.isDirectory() && folder.getParentDirectory() != folder)
        folder = folder.getParentDirectory();
    const auto transactional = PersistenceAdapter::transactionalRootOf (rootDirectory);
    const auto unwritable = ! platform::canWriteInto (folder) ? folder
                            : transactional.isDirectory() && ! platform::canWriteInto (transactional)
                                ? transactional
                                : juce::File();
    if (unwritable == juce::File())
        return std::nullopt;
    return "The folder " + unwritable.getFullPathName()
           + " cannot be written, so the project was not saved. Nothing of the project was changed. Make the folder "
             "writable, then save again.";
}

bool PersistenceService::usePeakPlacesOf (const juce::File& rootDirectory, juce::String* error)
{
    const std::lock_guard<std::recursive_mutex> guard (mutex);
    const PersistenceRouter router (rootDirectory, PersistenceLayout::createDefaultV1());
    return usePeakPlaces (router.getDerivedRootDirectory (PersistenceDerivedRoot::PortableDerived),
                          router.getDerivedRootDirectory (PersistenceDerivedRoot::LocalDerived), error);
}

bool PersistenceService::usePeakPlaces (const juce::File& portableRoot, const juce::File& localRoot, juce::String* error)
{
    if (peakRepository->setDerivedRootDirectories (portableRoot, localRoot, error))
        return true;
    peakRepository->restorePlaces ({});
    return false;
}

bool PersistenceService::save (const Edit& edit, const juce::File& rootDirectory, ProjectClaim* claim, juce::String* error,
                               std::optional<ProjectClaim>* changedSince)
{
    if (changedSince != nullptr)
        changedSince->reset();
    using namespace persistenceServiceSteps;
    const std::lock_guard<std::recursive_mutex> guard (mutex);
    phaseTimes = {};
    persistenceServiceSteps::PhaseClock phaseClock;

    const auto layout = PersistenceLayout::createDefaultV1();
    if (! layout.isComplete())
        return failWith (error, "Persistence layout is incomplete");
    const PersistenceRouter router (rootDirectory, layout);

    // A refused save touches nothing, not even the root's lock or its recovery: checked once
    // here, and again under the lock, where no other save can move the manifest any more.
    const auto madeBySession = [this] (const juce::File& file)
    { return getProjectAudioService().isMediaOfThisSession (file); };
    if (claim != nullptr)
        if (const auto refusal = refusalFor (*claim, rootDirectory,
                                             readManifestOnDisk (*adapter, router.getManifestFile()), madeBySession,
                                             changedSince);
            refusal.isNotEmpty())
            return failWith (error, refusal);

    // A folder that cannot be written is named before anything is made, locked or moved
    // there: the transaction would fail later with a text about its own workings.
    if (const auto unwritable = describeUnwritableFolder (rootDirectory))
        return failWith (error, *unwritable);

    // The transaction takes the root's lock first, so another process never sees this save
    // half-way, even while the caches are being prepared.
    PersistenceAdapter::DraftTransaction transaction;
    if (! adapter->beginDraftTransaction (rootDirectory, transaction, error))
        return false;

    const auto onDisk = readManifestOnDisk (*adapter, router.getManifestFile());
    if (claim != nullptr)
        if (const auto refusal = refusalFor (*claim, rootDirectory, onDisk, madeBySession, changedSince);
            refusal.isNotEmpty())
        {
            adapter->commitStagedWrites (transaction, {}); // removes the empty draft, releases the lock
            return failWith (error, refusal);
        }

    if (juce::String peakError; ! usePeakPlacesOf (rootDirectory, &peakError))
        spdlog::warn ("Peak files are off for {}: {}", rootDirectory.getFullPathName().toStdString(),
                      peakError.toStdString());

    // The project keeps its id from save to save; the generation tells every other session
    // holding the project that a save happened since it looked.
    auto manifestData = router.createManifestData (1);
    const bool hasId = onDisk.data.has_value() && onDisk.data->projectId.isNotEmpty();
    manifestData.projectId = hasId ? onDisk.data->projectId : juce::Uuid().toString();
    manifestData.generation = PersistenceManifest::nextGeneration (onDisk.data ? onDisk.data->generation : 0);

    std::array<juce::var, 4> values;
    if (! serializeBuckets (edit, values, error))
        return false;
    phaseClock.lapInto (phaseTimes.values);

    const std::array<std::pair<PersistenceBucket, const juce::var*>, 4> buckets {
        {{PersistenceBucket::SessionCore, &values[0]},
         {PersistenceBucket::Automation, &values[1]},
         {PersistenceBucket::Audio, &values[2]},
         {PersistenceBucket::Video, &values[3]}}};
    persistenceServiceSteps::TextFingerprint fingerprint;

    // A bucket the reader would refuse must never be published: the project could not be
    // opened again. The writer stops at the reader's own limit, before the commit point.
    const auto byteLimit = GuardedJsonReader::getTextByteLimit();
    std::vector<PersistenceAdapter::StagedWrite> writes;
    for (size_t i = 0; i < buckets.size(); ++i)
    {
        // The text goes to its draft file piece by piece as it is made: the time spent
        // writing the pieces counts as staging, the rest as text.
        size_t bytes = 0;
        bool tooLarge = false;
        const auto produce = [&] (const PersistedTextFile::Sink& sink)
        {
            return PersistedJsonWriter::write (*buckets[i].second, [&] (std::string_view piece)
            {
                phaseClock.lapInto (phaseTimes.text);
                if (piece.size() > byteLimit - bytes)
                {
                    tooLarge = true;
                    return false;
                }
                bytes += piece.size();
                fingerprint.add (piece);
                const auto written = sink (piece);
                phaseClock.lapInto (phaseTimes.staging);
                return written;
            });
        };
        PersistenceAdapter::StagedWrite staged;
        const auto bucketFile = router.getBucketFile (buckets[i].first);
        const auto stagedOk = adapter->stageStreamedWrite (transaction, bucketFile, produce, staged, error);
        phaseTimes.bucketBytes[i] = bytes;
        if (tooLarge)
            return failWith (error, "The project is too large to save: " + bucketFile.getFileName()
                                        + " would exceed " + juce::String ((juce::uint64) byteLimit)
                                        + " bytes, the most a project file can hold. Nothing was saved.");
        if (! stagedOk)
            return false;
        writes.push_back (staged);
        fingerprint.endText();
        phaseClock.lapInto (phaseTimes.staging);
    }

    PersistenceAdapter::StagedWrite manifest;
    if (! adapter->stageTextWrite (transaction, router.getManifestFile(),
                                   PersistedJsonWriter::toText (PersistenceManifest::toVar (manifestData)), manifest,
                                   error))
        return false;
    writes.push_back (manifest);
    phaseClock.lapInto (phaseTimes.staging);

    const auto committed = adapter->commitStagedWrites (transaction, writes, error);
    phaseClock.lapInto (phaseTimes.commit);
    if (committed && claim != nullptr)
        *claim = ProjectClaim {rootDirectory, true, manifestData.projectId, manifestData.generation};
    if (committed)
        lastSavedFingerprint = fingerprint.get();
    return committed;
}

bool PersistenceService::serializeBuckets (const Edit& edit, std::array<juce::var, 4>& values, juce::String* error)
{
    juce::String bucketError;
    values[0] = sessionCoreRepository->serialize (edit, &bucketError);
    if (bucketError.isNotEmpty())
        return failWith (error, bucketError);

    getProjectAudioService().bindAllProjectPeakMappings();
    values[1] = automationRepository->serialize (edit, &bucketError);
    values[2] = audioBucketRepository->serialize (getAudioRepository(), &bucketError);
    values[3] = videoRepository->serialize (edit, &bucketError);
    if (bucketError.isNotEmpty())
        return failWith (error, bucketError);
    return true;
}

std::optional<uint64_t> PersistenceService::fingerprintOf (const Edit& edit)
{
    const std::lock_guard<std::recursive_mutex> guard (mutex);
    std::array<juce::var, 4> values;
    if (! serializeBuckets (edit, values))
        return std::nullopt;

    persistenceServiceSteps::TextFingerprint fingerprint;
    for (const auto& value : values)
    {
        PersistedJsonWriter::write (value,
                                    [&fingerprint] (std::string_view piece)
                                    {
                                        fingerprint.add (piece);
                                        return true;
                                    });
        fingerprint.endText();
    }
    return fingerprint.get();
}

//==============================================================================
bool PersistenceService::findManifestFile (const juce::File& entry, juce::File& manifest, juce::String* error)
{
    const auto manifestName = PersistenceManifest::defaultFilename();
    if (entry.isDirectory())
        manifest = entry.getChildFile (manifestName);
    else if (entry.existsAsFile() && entry.getFileName() == manifestName)
        manifest = entry;
    else if (entry.existsAsFile() && entry.getFileExtension().equalsIgnoreCase (".bmk"))
        manifest = entry;
    else if (entry.existsAsFile() && entry.getFileName() == "brindlemoor.json")
    {
        manifest = entry.getSiblingFile (manifestName);
        if (! manifest.existsAsFile())
            return failWith (error, "Legacy brindlemoor.json loading is unsupported. Expected " + manifestName);
    }
    else
        return failWith (error, "Invalid persistence entry point. Expected manifest file or persistence directory.");
    return true;
}

std::shared_ptr<Edit> PersistenceService::loadEdit (const juce::File& entry, juce::String* error, ProjectClaim* claim,
                                                    MissingAudioFiles* missingAudio)
{
    using namespace persistenceServiceSteps;
    const std::lock_guard<std::recursive_mutex> guard (mutex);
    phaseTimes = {};
    persistenceServiceSteps::PhaseClock phaseClock;

    juce::File manifestFile;
    if (! findManifestFile (entry, manifestFile, error))
        return {};
    const auto root = manifestFile.getParentDirectory();

    // Recovery and every read below happen under the root's lock, so the five files all
    // come from one published save.
    PersistenceAdapter::ReadAccess access;
    if (! adapter->prepareRootForReading (root, access, error))
        return {};

    // The manifest's own name is ours, so a link there is refused; a ".bmk" file is one the
    // user named, and may be a link.
    const auto manifestLinks = manifestFile.getFileName() == PersistenceManifest::defaultFilename()
                                   ? platform::SymbolicLinks::refuse
                                   : platform::SymbolicLinks::follow;
    juce::String manifestText;
    if (! adapter->readTextFile (manifestFile, manifestText, error, PersistenceManifest::maxFileBytes, manifestLinks))
        return {};
    const auto manifest =
        PersistenceManifest::fromVar (GuardedJsonReader::parse (manifestText).value_or (juce::var()), error);
    if (! manifest)
        return {};

    auto& audioService = getProjectAudioService();
    const auto previousRoot = audioService.getPersistenceRootDirectory();
    const auto previousPeakPlaces = peakRepository->getPlaces();
    audioService.setPersistenceRootDirectory (root);
    const auto fail = [&] (const juce::String* message) -> std::shared_ptr<Edit> {
        if (message != nullptr && error != nullptr)
            *error = *message;
        audioService.setPersistenceRootDirectory (previousRoot);
        peakRepository->restorePlaces (previousPeakPlaces);
        return {};
    };

    if (! PersistencePreflightValidator::validateManifestStrict (*manifest, root, error))
        return fail (nullptr);

    const PersistenceRouter router (root, layoutOf (*manifest));
    for (const auto derived : {PersistenceDerivedRoot::PortableDerived, PersistenceDerivedRoot::LocalDerived})
    {
        const auto found = manifest->derivedRoots.find (derived);
        juce::String message;
        if (found == manifest->derivedRoots.end())
            message = "Missing derived root mapping: " + PersistenceLayout::derivedRootToString (derived);
        else if (found->second.trim().isEmpty())
            message = "Empty derived root mapping: " + PersistenceLayout::derivedRootToString (derived);
        if (message.isNotEmpty())
            return fail (&message);
    }
    // A project on a medium that cannot be written opens without peak files.
    if (juce::String peakError; ! usePeakPlaces (router.getDerivedRootDirectory (PersistenceDerivedRoot::PortableDerived),
                                                 router.getDerivedRootDirectory (PersistenceDerivedRoot::LocalDerived),
                                                 &peakError))
        spdlog::warn ("Peak files are off for {}: {}", root.getFullPathName().toStdString(), peakError.toStdString());

    std::array<juce::var, 4> values;
    for (size_t i = 0; i < bucketOrder.size(); ++i)
    {
        const auto bucket = manifest->domainToBucket.find (bucketOrder[i]);
        juce::String message;
        if (bucket == manifest->domainToBucket.end())
            message = "Missing domain mapping in manifest";
        else if (! manifest->bucketFiles.contains (bucket->second))
            message = "Missing bucket filename in manifest";
        if (message.isNotEmpty())
            return fail (&message);

        const auto& name = manifest->bucketFiles.at (bucket->second);
        juce::MemoryBlock bytes;
        if (! adapter->readTextFileBytes (root.getChildFile (name), bytes, error))
            return fail (nullptr);
        phaseClock.lapInto (phaseTimes.read);
        phaseTimes.bucketBytes[i] = bytes.getSize();
        values[i] = GuardedJsonReader::parseBytes (static_cast<const char*> (bytes.getData()), bytes.getSize())
                        .value_or (juce::var());
        phaseClock.lapInto (phaseTimes.parse);
        if (values[i].isVoid() || values[i].isUndefined())
        {
            message = "Failed to parse bucket JSON: " + name;
            return fail (&message);
        }
    }

    // What a later save must find in the root: its own manifest as it is now (a ".bmk" entry
    // is a copy that saves do not update).
    ProjectClaim loadedClaim {root, true, manifest->projectId, manifest->generation};
    if (const auto rootManifest = router.getManifestFile(); manifestFile != rootManifest)
    {
        const auto onDisk = readManifestOnDisk (*adapter, rootManifest);
        if (onDisk.exists && ! onDisk.data)
            return fail (&onDisk.error);
        loadedClaim = onDisk.data ? ProjectClaim {root, true, onDisk.data->projectId, onDisk.data->generation}
                                  : ProjectClaim {root, false, {}, 0};
    }
    access = {};

    const auto& [sessionCore, automation, audio, video] = values;
    if (! videoBucketPreflight::validateVideoShotPreflight (video, error))
        return fail (nullptr);

    // A failed load must leave the records of the project open before it: the session that
    // stays open saves them.
    auto& repository = getAudioRepository();
    auto previousRecords = repository.createSnapshot();
    const auto failRestoringRecords = [&]() -> std::shared_ptr<Edit> {
        repository.restoreSnapshot (std::move (previousRecords));
        return fail (nullptr);
    };

    repository.clear();
    if (! audioBucketRepository->deserialize (audio, repository, error))
        return failRestoringRecords();

    std::shared_ptr<Edit> edit;
    PhaseTimes::Phase resolving;
    // Many clips share a file: each id is resolved once per open (a lookup, two file checks
    // and the cache's lock each time added up to a second on a large project).
    std::unordered_map<juce::String, ResolveAudioFileResult, persistedValues::Utf8Hash> resolvedById;
    // The files that did not open are gathered here, as each id is first resolved, so that the
    // shell can say once which files a project misses, whatever the number of clips.
    MissingAudioFiles missing;
    std::unordered_set<juce::String, persistedValues::Utf8Hash> notedPaths;
    const auto resolver = [&audioService, &resolving, &resolvedById, &missing, &notedPaths] (const juce::String& id)
    {
        auto found = resolvedById.find (id);
        const bool firstUse = found == resolvedById.end();
        if (firstUse)
        {
            persistenceServiceSteps::PhaseClock resolveClock;
            found = resolvedById.emplace (id, audioService.resolveById (id)).first;
            resolveClock.lapInto (resolving);
            noteUnopenedAudio (found->second, notedPaths, missing);
        }
        // Counted per clip: without a file there is nothing to name them by.
        if (persistenceServiceSteps::namesNoFile (found->second))
            missing.noteClipWithoutFile (firstUse);
        return found->second;
    };
    if (! sessionCoreRepository->deserialize (sessionCore, resolver, edit, error)
        || ! videoRepository->deserialize (video, *edit, root, error)
        || ! automationRepository->deserialize (automation, *edit, error))
        return failRestoringRecords();
    noteMissingVideoFiles (edit->getVideoTrackState(), missing);

    audioService.bindAllProjectPeakMappings();
    phaseClock.lapInto (phaseTimes.build);
    phaseTimes.resolve = resolving;
    phaseTimes.build.cpuMs -= resolving.cpuMs;
    phaseTimes.build.wallMs -= resolving.wallMs;
    if (claim != nullptr)
        *claim = loadedClaim;
    if (missingAudio != nullptr)
        *missingAudio = std::move (missing);
    return edit;
}
