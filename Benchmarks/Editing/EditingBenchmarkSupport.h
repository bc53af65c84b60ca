#pragma once

// What the editing benchmarks share: one generated source file, audio tracks in a group
// folder, and a millisecond clock for the counters.

#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/CreateTrackRequest.h"
#include "Model/Edit.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackLifecycleService.h"

#include "BenchmarkFiles.h"

#include <chrono>
#include <memory>

namespace editingbench
{
constexpr int64_t sourceFileLength = 100000;

/** A mono 24-bit noise file of sourceFileLength samples, written once per process. */
class ActionMedia
{
public:
    static ActionMedia& get()
    {
        static ActionMedia instance;
        return instance;
    }

    const std::shared_ptr<AudioFile>& getFile() const { return audioFile; }

    ~ActionMedia()
    {
        audioFile.reset();
        folder.deleteRecursively();
    }

private:
    ActionMedia()
    {
        folder = benchsupport::makeTemporaryFolder ("brindlemoor-action-bench");
        const auto wav = folder.getChildFile ("mono-48k.wav");
        if (benchsupport::writeWav24 (wav, 1, 48000.0, sourceFileLength, benchsupport::noise (5, 0.5f)))
            audioFile = AudioFile::get (wav);
    }

    juce::File folder;
    std::shared_ptr<AudioFile> audioFile;
};

/** A new audio track at the end of the group folder "DIR". */
inline std::shared_ptr<AudioTrack> addAudioTrack (Edit& edit, const juce::String& name)
{
    auto& lifecycle = edit.getTrackLifecycleService();
    const auto folder = lifecycle.ensureGroupFolderExists ("DIR");
    CreateTrackRequest request;
    request.type = TrackType::Audio;
    request.name = name;
    request.parentFolderId = folder != nullptr ? folder->getId() : juce::String();
    return std::dynamic_pointer_cast<AudioTrack> (lifecycle.createTrack (request));
}

inline double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}
} // namespace editingbench
