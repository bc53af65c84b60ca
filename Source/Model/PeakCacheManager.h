#pragma once

#include <juce_core/juce_core.h>

#include "Model/PeakFileBuilder.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace juce
{
class AudioFormatReader;
}
class PeakFile;

/** The process-wide service that finds, checks, reuses or builds the peak file of an audio
    file. Where a peak file lives is decided by the resolve function that project persistence
    installs; until one is installed, audio files get no peak file.

    Any thread: the map and the resolve function are guarded by one critical section, which is
    never held while the resolve function runs or a file is opened or built.
*/
class PeakCacheManager
{
public:
    /** Where one audio file's peaks live, and the identity they are shared under. */
    struct PeakStorageTarget
    {
        juce::File peakFile;   ///< the ".peak" file
        juce::String identity; ///< e.g. "project:<id>" or "external:<key>"
    };

    /** Maps (audio file, optional project audio-file id) to a storage target, or empty. */
    using ResolvePeakStorageTargetFn = std::function<std::optional<PeakStorageTarget> (
        const juce::File& audioFile, const std::optional<juce::String>& audioFileId)>;

    /** The instance, created on first use and destroyed at exit. */
    static PeakCacheManager& get();

    /** Replaces the resolve function (an empty function removes it). */
    void setResolvePeakStorageTargetFn (ResolvePeakStorageTargetFn fn);

    /** The peak file of the audio file: the live one shared under the same identity, else the
        one on disk when it is not older than the audio and matches its shape, else a freshly
        built one. The first time a peak folder is used in the process, the temporary files
        that crashed builds left in it are removed. Empty when there is no target or building fails. The reader must be able to
        read the whole file (a memory-mapped reader must be mapped). */
    std::shared_ptr<PeakFile> getOrBuildPeakFile (const juce::File& audioFile, juce::AudioFormatReader& reader,
                                                  uint64_t length, uint32_t channels, uint32_t sampleRate,
                                                  const std::optional<juce::String>& audioFileId);

    PeakCacheManager();
    ~PeakCacheManager();

private:
    juce::CriticalSection lock;
    std::map<juce::String, std::weak_ptr<PeakFile>> peakFilesByIdentity; // guarded by lock
    ResolvePeakStorageTargetFn resolveFn;                                // guarded by lock
    std::set<juce::String> foldersInUse;                                 // guarded by lock
    PeakFileBuilder builder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeakCacheManager)
};
