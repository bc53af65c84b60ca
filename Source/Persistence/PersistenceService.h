#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <mutex>

class AudioBucketPersistenceRepository;
class AudioFileResolver;
class AudioPersistenceRepository;
class AutomationPersistenceRepository;
class Edit;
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

    /** Saves the edit into the root. On failure the project's published files are
        unchanged and the reason is in *error. A bucket that would be larger than the reader
        accepts (GuardedJsonReader::getTextByteLimit) fails the save before the commit
        point: "The project is too large to save: <file> would exceed <limit> bytes, the
        most a project file can hold. Nothing was saved." The edit is only read. */
    bool saveEdit (const Edit& edit, const juce::File& rootDirectory, juce::String* error = nullptr);

    /** Opens a project from its persistence folder, its manifest, a ".bmk" copy of the
        manifest (its folder is the root) or a "brindlemoor.json" beside the manifest.
        Empty with the reason in *error on failure; the audio repository and the audio
        service's root are then as they were before the call. Clips whose audio cannot be
        found load unresolved. */
    std::shared_ptr<Edit> loadEdit (const juce::File& entry, juce::String* error = nullptr);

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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PersistenceService)
};
