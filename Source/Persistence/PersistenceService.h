#pragma once

#include "Persistence/ProjectClaim.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <mutex>
#include <optional>

class AudioBucketPersistenceRepository;
class AudioFileResolver;
class AudioPersistenceRepository;
class AutomationPersistenceRepository;
class Edit;
class MissingAudioFiles;
class PathCanonicalizer;
class PeakPersistenceRepository;
class PersistenceAdapter;
class ProjectAudioService;
class SessionCorePersistenceRepository;
class VideoPersistenceRepository;

/** The single entry for writing an edit into a persistence root (a project's "exports"
    folder) and reading one back. It owns every persistence component: the transaction
    adapter, the project audio repository and service, the four bucket repositories and
    the peak repository.

    A save is all or nothing: the four buckets and the manifest are published together in
    one draft transaction, under the root's lock from before the first byte is staged to the
    end of the commit. A load recovers interrupted transactions and reads the manifest and
    all four buckets under the root's lock, validates everything (the manifest, every
    bucket's JSON, the video preflight) and only then builds the new edit.

    Message thread only; a recursive mutex serialises saves and loads.
*/
class PersistenceService
{
public:
    PersistenceService();
    ~PersistenceService();

    /** Saves the edit into the root, whatever project it holds (tools and tests that own
        the folder). On failure the project's published files are unchanged and the reason
        is in *error. A bucket that would be larger than the reader accepts
        (GuardedJsonReader::getTextByteLimit) fails the save before the commit point: "The
        project is too large to save: <file> would exceed <limit> bytes, the most a project
        file can hold. Nothing was saved." The edit is only read. Like every save it keeps the
        root's project id (or makes one) and bumps its generation, so other sessions see the
        change. */
    bool saveEdit (const Edit& edit, const juce::File& rootDirectory, juce::String* error = nullptr);

    /** Saves only over the project the claim holds, as the claim last saw it: when the
        claim holds another root (or none), this root must hold no project: nothing but what a
        session leaves before its first save, its "Media" holding only files this session made
        (UnsavedProjectFolder::holdsNoProject, ProjectAudioService::isMediaOfThisSession;
        "Refusing to save into ..."); when it holds this root, the root's manifest must
        show the claim's id and generation ("The project was changed by another program since
        it was opened"). Checked under the root's lock before anything is staged; a refused
        save changes nothing. On success the claim holds this root at its new generation.
        When refused for that last reason, *changedSince (when given) holds the root as its
        manifest shows it then (without a manifest: as holding none), the claim a save that
        replaces that other save is made under; it stays empty for every other outcome and
        for a manifest that cannot be read. */
    bool saveEdit (const Edit& edit, const juce::File& rootDirectory, ProjectClaim& claim,
                   juce::String* error = nullptr, std::optional<ProjectClaim>* changedSince = nullptr);

    /** Why a save into the root cannot write there, before anything is tried: the root (while
        it is missing, the nearest folder above it that exists) or its ".bm" cannot be
        written. "The folder <path> cannot be written, so the project was not saved. Nothing
        of the project was changed. Make the folder writable, then save again."; empty when
        both can be. Every save checks it first (after the claim), so a save refused for it
        creates, moves and leaves nothing. */
    static std::optional<juce::String> describeUnwritableFolder (const juce::File& rootDirectory);

    /** Opens a project from its persistence folder, its manifest, a ".bmk" copy of the
        manifest (its folder is the root) or a "brindlemoor.json" beside the manifest.
        Empty with the reason in *error on failure; the audio repository, the audio
        service's root and the peak places are then as they were before the call. Clips
        whose audio cannot be found load unresolved. On success *claim (when given) holds the
        root as its manifest "brindlemoor.manifest.json" shows it, read under the same lock
        as the buckets (for a ".bmk" entry that is the root's manifest, not the copy), and
        *missingAudio (when given) the audio files the clips refer to that are not on disk or
        cannot be read, and the video files of the mounted videos that are not on disk, each
        once. Videos whose file is missing load mounted as they were saved. */
    std::shared_ptr<Edit> loadEdit (const juce::File& entry, juce::String* error = nullptr,
                                    ProjectClaim* claim = nullptr, MissingAudioFiles* missingAudio = nullptr);

    /** A number for everything saveEdit would write of the edit now (the four buckets'
        texts), made without touching the disk: equal numbers mean a save would write the
        same buckets. Empty when the edit cannot be written (a bucket writer's error). Costs
        a serialisation of the edit. */
    std::optional<uint64_t> fingerprintOf (const Edit& edit);

    /** fingerprintOf the edit as the last successful save wrote it; empty before one. */
    std::optional<uint64_t> getLastSavedFingerprint() const noexcept { return lastSavedFingerprint; }

    /** Installs the peak places of the project saved into rootDirectory (a new project's,
        before its first save). When they cannot be made the peak places are withdrawn, so
        that no peak file lands in another project, and false comes with the reason. */
    bool usePeakPlacesOf (const juce::File& rootDirectory, juce::String* error = nullptr);

    /** The manifest file an entry names, or none ("Legacy brindlemoor.json loading is
        unsupported. Expected brindlemoor.manifest.json", "Invalid persistence entry point.
        Expected manifest file or persistence directory."). */
    static bool findManifestFile (const juce::File& entry, juce::File& manifest, juce::String* error = nullptr);

    /** Where the time of the last save or load went, thread CPU and wall milliseconds per
        phase, for benchmarks. A save fills values (the buckets' values), text (JSON text),
        staging (draft files) and commit; a load fills read (recovery and the five files),
        parse, build (the model, resolving excluded) and resolve (opening the audio files). */
    struct PhaseTimes
    {
        struct Phase
        {
            double cpuMs = 0.0, wallMs = 0.0;
        };
        Phase values, text, staging, commit, read, parse, build, resolve;
        std::array<size_t, 4> bucketBytes {}; ///< session core, automation, audio, video (UTF-8)
    };
    const PhaseTimes& getLastPhaseTimes() const noexcept { return phaseTimes; }

    ProjectAudioService& getProjectAudioService();
    AudioPersistenceRepository& getAudioRepository();
    PeakPersistenceRepository& getPeakRepository() { return *peakRepository; }

private:
    bool save (const Edit& edit, const juce::File& rootDirectory, ProjectClaim* claim, juce::String* error,
               std::optional<ProjectClaim>* changedSince);
    /** The four buckets' values in the order SessionCore, Automation, Audio, Video. */
    bool serializeBuckets (const Edit& edit, std::array<juce::var, 4>& values, juce::String* error = nullptr);
    bool usePeakPlaces (const juce::File& portableRoot, const juce::File& localRoot, juce::String* error);

    std::unique_ptr<PersistenceAdapter> adapter;
    std::shared_ptr<PathCanonicalizer> pathCanonicalizer;
    std::shared_ptr<AudioFileResolver> audioFileResolver;
    std::shared_ptr<AudioPersistenceRepository> audioRepository;
    std::unique_ptr<SessionCorePersistenceRepository> sessionCoreRepository;
    std::unique_ptr<AudioBucketPersistenceRepository> audioBucketRepository;
    std::unique_ptr<AutomationPersistenceRepository> automationRepository;
    std::unique_ptr<VideoPersistenceRepository> videoRepository;
    std::unique_ptr<PeakPersistenceRepository> peakRepository;
    std::unique_ptr<ProjectAudioService> projectAudioService;
    std::recursive_mutex mutex;
    PhaseTimes phaseTimes;
    std::optional<uint64_t> lastSavedFingerprint;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PersistenceService)
};
