/*
 * Hands out peak files shared by storage identity. A request resolves its target, looks for a live
 * peak file under that identity, then tries the one on disk, and builds a new one only when
 * neither will do; the file opened or built is then registered for later requests. The map holds
 * weak references, so a peak file lives only as long as somebody uses it.
 */
#include "Model/PeakCacheManager.h"

#include "Model/PeakFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <filesystem>
#include <system_error>

namespace
{
// Full file-system precision: whole seconds would let a peak file built earlier in the same
// second as a rewrite of its audio pass as fresh.
std::optional<std::filesystem::file_time_type> modificationTime (const juce::File& file)
{
    // With an error code the call reports a missing or unreadable file instead of throwing.
    std::error_code error;
    const auto time =
        std::filesystem::last_write_time (std::filesystem::path (file.getFullPathName().toStdString()), error);
    if (error)
        return std::nullopt;
    return time;
}
} // namespace

PeakCacheManager& PeakCacheManager::get()
{
    static PeakCacheManager instance;
    return instance;
}

PeakCacheManager::PeakCacheManager() = default;
PeakCacheManager::~PeakCacheManager() = default;

void PeakCacheManager::setResolvePeakStorageTargetFn (ResolvePeakStorageTargetFn fn)
{
    const juce::ScopedLock sl (lock);
    resolveFn = std::move (fn);
}

std::shared_ptr<PeakFile> PeakCacheManager::getOrBuildPeakFile (const juce::File& audioFile,
                                                                juce::AudioFormatReader& reader, uint64_t length,
                                                                uint32_t channels, uint32_t sampleRate,
                                                                const std::optional<juce::String>& audioFileId)
{
    ResolvePeakStorageTargetFn resolve;
    {
        const juce::ScopedLock sl (lock);
        // The copy stays callable even when another thread replaces the function meanwhile.
        resolve = resolveFn;
    }
    if (! resolve)
        return {};

    const auto target = resolve (audioFile, audioFileId);
    if (! target.has_value() || target->peakFile.getFullPathName().isEmpty() || target->identity.isEmpty())
        return {};

    bool firstUseOfFolder = false;
    const auto folder = target->peakFile.getParentDirectory();
    {
        const juce::ScopedLock sl (lock);
        // An entry can outlast its peak file; lock then gives null and the search goes on to the
        // disk.
        if (const auto found = peakFilesByIdentity.find (target->identity); found != peakFilesByIdentity.end())
            if (auto live = found->second.lock())
                return live;
        // insert reports true only when the folder was not yet in the set, so one thread alone
        // does the cleaning.
        firstUseOfFolder = foldersInUse.insert (folder.getFullPathName()).second;
    }

    // Once per folder and process, outside the lock: what a crashed build left behind.
    if (firstUseOfFolder)
        PeakFileBuilder::removeAbandonedTemporaryFiles (folder);

    std::shared_ptr<PeakFile> peakFile;

    const auto audioTime = modificationTime (audioFile);
    if (audioTime.has_value() && target->peakFile.existsAsFile())
    {
        const auto peakTime = modificationTime (target->peakFile);
        // Equal times count as fresh. When either time cannot be read, the file on disk is passed
        // over and built again.
        if (peakTime.has_value() && *peakTime >= *audioTime)
        {
            auto existing = PeakFile::open (target->peakFile);
            // Time alone does not show that the peaks fit: length, channels, rate and finest block
            // size must match too, or the file is rebuilt.
            if (existing != nullptr && existing->getLength() == length && existing->getChannelCount() == channels &&
                existing->getSampleRate() == sampleRate &&
                existing->getFinestSamplesPerBlock() == PeakFileBuilder::getMinSamplesPerBlock())
                peakFile = std::move (existing);
        }
    }

    if (peakFile == nullptr)
    {
        if (! builder.build (reader, target->peakFile))
            return {};
        peakFile = PeakFile::open (target->peakFile);
        if (peakFile == nullptr)
            return {};
    }

    const juce::ScopedLock sl (lock);
    // Assigning instead of inserting matters here, since an expired entry may still stand under
    // this identity and must be replaced.
    peakFilesByIdentity[target->identity] = peakFile;
    return peakFile;
}
