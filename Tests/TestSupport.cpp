#include "TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test
{
bool pumpMessagesUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

void pumpMessagesFor (std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

// Test processes run in parallel: a name that merely does not exist yet could be taken by
// two of them at once (and deleted by one under the other), so each folder gets a random one.
TemporaryFolder::TemporaryFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("brindlemoor-test-" + juce::Uuid().toDashedString()))
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}

namespace
{
    bool writeWav (const juce::File& file, int numChannels, juce::int64 numSamples, double sampleRate,
                   const std::function<float (int, juce::int64)>& valueAt, int bitsPerSample)
    {
        file.deleteFile();
        std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
        if (static_cast<juce::FileOutputStream*> (stream.get())->failedToOpen())
            return false;

        juce::WavAudioFormat format;
        // JUCE's WAV writer stores 32-bit samples as IEEE floats.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns the stream now

        constexpr int chunk = 8192;
        juce::AudioBuffer<float> buffer (numChannels, chunk);
        for (juce::int64 start = 0; start < numSamples; start += chunk)
        {
            const auto n = (int) std::min<juce::int64> (chunk, numSamples - start);
            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, valueAt (c, start + i));
            if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
                return false;
        }
        return writer->flush();
    }
} // namespace

bool writeWavFile (const juce::File& file, int numChannels, juce::int64 numSamples, double sampleRate,
                   const std::function<float (int, juce::int64)>& valueAt, int bitsPerSample)
{
    return writeWav (file, numChannels, numSamples, sampleRate, valueAt, bitsPerSample);
}

bool writeFloatWavFile (const juce::File& file, int numChannels, juce::int64 numSamples, double sampleRate,
                        const std::function<float (int, juce::int64)>& valueAt)
{
    return writeWav (file, numChannels, numSamples, sampleRate, valueAt, 32);
}

juce::File getTestPluginBundle()
{
    // The define points inside the bundle build folder; normalise it.
    return juce::File (juce::File (BRINDLEMOOR_TEST_PLUGIN_PATH).getFullPathName());
}

juce::File getTestPluginFolder()
{
    return getTestPluginBundle().getParentDirectory();
}

FifoTrap::FifoTrap (const juce::File& path, std::chrono::seconds timeout)
    : fifo (path), ready (::mkfifo (path.getFullPathName().toRawUTF8(), 0600) == 0)
{
    if (! ready)
        return;
    writer = std::thread ([this, timeout]
    {
        std::unique_lock<std::mutex> lock (mutex);
        if (wake.wait_for (lock, timeout, [this] { return stopping; }))
            return;
        while (! stopping)
        {
            // Opening for writing without blocking succeeds only while a reader has the FIFO
            // open; closing it at once gives that reader the end of the data.
            const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
            {
                blocked = true;
                ::close (fd);
            }
            wake.wait_for (lock, std::chrono::milliseconds (50), [this] { return stopping; });
        }
    });
}

FifoTrap::~FifoTrap()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }
    wake.notify_all();
    if (writer.joinable())
        writer.join();
}

bool hasThreadNamed (const juce::String& name)
{
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == name)
            return true;
    return false;
}
} // namespace test
