#pragma once

// Shared by the offline render tests: a listener that records what reaches it, a writer
// that records what it is given, and generated source files.

#include "Audio/IAudioWriter.h"
#include "Audio/IOfflineProcessorListener.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace offlinetest
{
using Buffer = juce::AudioBuffer<float>;

/** Distinct per sample and channel, never 0, exactly representable in a float WAV and at
    most 0.5 in magnitude, so a 24-bit file holds it within one quantisation step. */
inline float sourceValue (int channel, juce::int64 sample)
{
    const auto v = (float) (sample % 8192 + 1) / 16384.0f;
    return channel % 2 == 0 ? v : -v * 0.75f;
}

/** A generated float WAV of the given length, opened as an AudioFile. */
inline std::shared_ptr<AudioFile> makeSourceFile (const test::TemporaryFolder& folder, const juce::String& name,
                                                  int numChannels, juce::int64 numSamples)
{
    const auto file = folder.getChildFile (name);
    if (! test::writeFloatWavFile (file, numChannels, numSamples, 48000.0, sourceValue))
        return nullptr;
    return AudioFile::get (file);
}

/** Everything that reached a listener; outlives the listener, so tests can look after it
    is gone. Message thread only. */
struct ListenerLog
{
    std::vector<float> progress;
    int finished = 0;
    std::vector<juce::String> errors;
    int calls = 0;
    bool calledOffMessageThread = false;

    bool ended() const { return finished > 0 || ! errors.empty(); }
};

class RecordingListener final : public IOfflineProcessorListener
{
public:
    explicit RecordingListener (std::shared_ptr<ListenerLog> logToFill) : log (std::move (logToFill)) {}

    void onPreviewFinished() override { note(); }
    void onRenderProgress (float p) override
    {
        note();
        log->progress.push_back (p);
    }
    void onRenderFinished() override
    {
        note();
        ++log->finished;
    }
    void onRenderError (const juce::String& message) override
    {
        note();
        log->errors.push_back (message);
    }

private:
    void note()
    {
        ++log->calls;
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            log->calledOffMessageThread = true;
    }

    std::shared_ptr<ListenerLog> log;
};

/** What a FakeWriter was asked to do, and the audio it was given. Filled on the job's
    thread; read after the job's thread has ended. */
struct WriterLog
{
    int starts = 0; ///< successful starts
    int finishes = 0;
    int aborts = 0;
    std::vector<int> writes; ///< sample count of every write
    std::vector<juce::File> files;
    std::vector<std::vector<float>> audio; ///< per channel, everything written to the current file
    std::atomic<int> writesStarted {0};

    /** Every started file was ended exactly once, by finish or abort. */
    bool everyFileEnded() const { return starts == finishes + aborts; }
};

/** An IAudioWriter that records its calls and can be told to fail or to hold. */
class FakeWriter final : public IAudioWriter
{
public:
    struct Options
    {
        bool failStart = false;
        int failWriteAt = -1;       ///< index of the write in a file that fails, -1 none
        bool failFinish = false;    ///< finish reports failure
        bool createOnFinish = true; ///< a successful finish puts an empty file at the target
        int holdAtWrite = -1;       ///< index of the write in a file that waits until the job is asked to exit
    };

    FakeWriter (std::shared_ptr<WriterLog> logToFill, Options optionsToUse)
        : log (std::move (logToFill)), options (optionsToUse)
    {
    }

    bool start (const juce::File& file, double, int numChannels) override
    {
        if (options.failStart)
            return false;
        ++log->starts;
        writesInFile = 0;
        log->files.push_back (file);
        log->audio.assign ((size_t) numChannels, {});
        target = file;
        started = true;
        return true;
    }

    bool writeNextBuffer (const Buffer& buffer, int numSamples) override
    {
        if (! started)
            return false;
        const auto index = writesInFile++;
        log->writes.push_back (numSamples);
        ++log->writesStarted;

        if (index == options.holdAtWrite)
            while (! juce::Thread::currentThreadShouldExit())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

        if (index == options.failWriteAt)
            return false;

        for (size_t c = 0; c < log->audio.size() && (int) c < buffer.getNumChannels(); ++c)
            log->audio[c].insert (log->audio[c].end(), buffer.getReadPointer ((int) c),
                                  buffer.getReadPointer ((int) c) + numSamples);
        return true;
    }

    bool finish() override
    {
        ++log->finishes;
        started = false;
        if (options.failFinish)
            return false;
        if (options.createOnFinish)
            target.replaceWithText ("");
        return true;
    }

    bool abort() override
    {
        ++log->aborts;
        started = false;
        return true;
    }

private:
    std::shared_ptr<WriterLog> log;
    Options options;
    juce::File target;
    bool started = false;
    int writesInFile = 0;
};

using test::waitWithoutMessages;

/** Waits for the job's thread, then runs the message loop until the listener heard the
    end of the job (or the timeout passed). */
inline bool waitForJob (juce::Thread& job, const ListenerLog& log)
{
    if (! job.waitForThreadToExit (60000))
        return false;
    return test::pumpMessagesUntil ([&] { return log.ended(); }, std::chrono::seconds (10));
}

/** The in-tree test plug-in, prepared for stereo at 48 kHz and 512 samples, with its gain
    parameter at the given plain value (0 to 4) and its offset at 0. */
inline std::unique_ptr<juce::AudioPluginInstance> makeGainPlugin (float gain)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, test::getTestPluginBundle().getFullPathName());
    if (found.isEmpty())
        return nullptr;

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    if (plugin == nullptr)
        return nullptr;

    plugin->getParameters()[0]->setValue (gain / 4.0f);
    plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);
    return plugin;
}

/** The WAV file read back completely, with its format. */
struct WavContents
{
    bool readable = false;
    int bitsPerSample = 0;
    bool floatingPoint = false;
    int numChannels = 0;
    double sampleRate = 0.0;
    Buffer audio;
};

inline WavContents readWav (const juce::File& file)
{
    WavContents contents;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return contents;

    contents.readable = true;
    contents.bitsPerSample = (int) reader->bitsPerSample;
    contents.floatingPoint = reader->usesFloatingPointData;
    contents.numChannels = (int) reader->numChannels;
    contents.sampleRate = reader->sampleRate;
    contents.audio.setSize (contents.numChannels, (int) reader->lengthInSamples);
    reader->read (&contents.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return contents;
}

/** One quantisation step of 24-bit PCM. */
inline constexpr float step24 = 1.0f / 8388608.0f;

/** Names of the files in the folder ending ".tmp". */
inline juce::StringArray temporaryFilesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*.tmp"))
        names.add (f.getFileName());
    return names;
}
} // namespace offlinetest
