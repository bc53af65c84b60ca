#include "Model/SequentialAudioFileReads.h"

#include "Model/AudioFile.h"
#include "Platform/FileAccess.h"

#include <algorithm>
#include <vector>

namespace
{
thread_local SequentialAudioFileReads* innermostOnThisThread = nullptr;
} // namespace

struct SequentialAudioFileReads::Window
{
    juce::String fileId; // the AudioFile this window belongs to, in case its address is reused
    std::unique_ptr<platform::ReadOnlyFile> file; // null: read the mapping
    std::vector<uint8_t> bytes;
    int64_t firstFrame = 0;
    int64_t frameCount = 0;
};

SequentialAudioFileReads::SequentialAudioFileReads() : outer (innermostOnThisThread)
{
    innermostOnThisThread = this;
}

SequentialAudioFileReads::~SequentialAudioFileReads()
{
    jassert (innermostOnThisThread == this);
    innermostOnThisThread = outer;
}

SequentialAudioFileReads* SequentialAudioFileReads::getForThisThread() noexcept
{
    return innermostOnThisThread;
}

SequentialAudioFileReads::Window& SequentialAudioFileReads::windowFor (const AudioFile& audioFile)
{
    auto& window = windows[&audioFile];
    if (window != nullptr && window->fileId == audioFile.getId())
        return *window;

    window = std::make_unique<Window>();
    window->fileId = audioFile.getId();

    if (const auto* samples = audioFile.getMappedSamples();
        samples != nullptr && samples->getFormat().getBytesPerFrame() <= (int) windowBytes)
    {
        if (auto file = samples->openMatchingFile (juce::File (audioFile.getFilePath())))
        {
            window->file = std::move (file);
            window->bytes.resize (windowBytes);
        }
    }
    return *window;
}

bool SequentialAudioFileReads::read (const AudioFile& audioFile, float* const* destinations, int numDestinations,
                                     int64_t startFrame, int numFrames)
{
    const auto* samples = audioFile.getMappedSamples();
    if (samples == nullptr || startFrame < 0 || numFrames < 0 || startFrame + numFrames > samples->getMappedFrames())
        return false;

    auto& window = windowFor (audioFile);
    if (window.file == nullptr)
        return false;

    const auto& format = samples->getFormat();
    const auto bytesPerFrame = format.getBytesPerFrame();
    const auto capacity = (int64_t) (window.bytes.size() / (size_t) bytesPerFrame);

    // Per channel, where the next converted frame goes.
    float* cursor[64] = {};
    const auto channels = std::min ({numDestinations, format.numChannels, (int) std::size (cursor)});
    std::copy (destinations, destinations + channels, cursor);

    for (auto frame = startFrame, end = startFrame + numFrames; frame < end;)
    {
        if (frame < window.firstFrame || frame >= window.firstFrame + window.frameCount)
        {
            const auto count = std::min (capacity, samples->getMappedFrames() - frame);
            if (! window.file->readAt (samples->getDataStartInFile() + (uint64_t) frame * (uint64_t) bytesPerFrame,
                                       window.bytes.data(), (size_t) count * (size_t) bytesPerFrame))
            {
                // The mapping then reads the whole range again, over what was written.
                window.file.reset();
                window.frameCount = 0;
                return false;
            }
            window.firstFrame = frame;
            window.frameCount = count;
        }

        const auto n = (int) (std::min (end, window.firstFrame + window.frameCount) - frame);
        const auto* source = window.bytes.data() + (size_t) (frame - window.firstFrame) * (size_t) bytesPerFrame;
        sampleConversion::toFloat (source, format, cursor, channels, n);
        for (int c = 0; c < channels; ++c)
            if (cursor[c] != nullptr)
                cursor[c] += n;
        frame += n;
    }
    return true;
}
