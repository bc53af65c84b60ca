#pragma once

#include "Audio/IAudioWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

/** Writes integer PCM WAV files (RIFF WAVE, as the framework's WAV writer produces them).

    The audio goes to a sibling of the target named after it with ".tmp" appended
    (x.wav.tmp for x.wav) and replaces the target only by a successful finish: the file is
    flushed to the disk, renamed over the target in one step and the folder flushed, so a
    crash or power loss at any moment leaves the old or the new file at the target, never a
    partial one and never none. Destroying a started writer without finish or abort closes
    it and leaves the temporary file where it is.

    Threads: any one thread at a time.
*/
class WavAudioWriter final : public IAudioWriter
{
public:
    /** Told each file the writer is about to make, before it makes it: the temporary file,
        then the target it becomes. Called on the writer's thread, from start. */
    using BeforeMakingFile = std::function<void (const juce::File&)>;

    /** A writer of the given bit depth (16, 24 or 32; offline renders use 24). */
    explicit WavAudioWriter (int bitsPerSample, BeforeMakingFile beforeMakingFile = {});
    ~WavAudioWriter() override;

    /** Creates the empty temporary file and a WAV writer on it. A writer that is already
        started is aborted first. False (and no temporary file) when either fails. */
    bool start (const juce::File& file, double sampleRate, int numChannels) override;

    /** Writes the first numSamples samples of every channel. False when not started, when
        numSamples is negative or larger than the buffer, or when the write fails. */
    bool writeNextBuffer (const juce::AudioBuffer<float>& buffer, int numSamples) override;

    /** Flushes the written audio to the temporary file, syncs it to the disk, then
        rewrites the header's sizes to cover it (the header itself reaches the disk with the
        next sync). A crash afterwards leaves a temporary file that opens with at least
        that audio. False when not started or when a step fails. Blocking I/O. */
    bool makeWrittenDurable() override;

    /** Completes the WAV header, closes the file and renames it durably over the target
        (replacing a file there). False when not started, when the file cannot be
        completed or when the rename fails; the temporary file is deleted then and the
        target keeps what it held. Blocking I/O. */
    bool finish() override;

    /** Closes the writer and deletes the temporary file. False when not started. */
    bool abort() override;

    /** The temporary file of the current (or last) file. */
    const juce::File& getTemporaryFile() const noexcept { return temporaryFile; }

private:
    //==============================================================================
    int bitsPerSample = 24;
    BeforeMakingFile beforeMakingFile;
    juce::File targetFile;
    juce::File temporaryFile;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::FileOutputStream* stream = nullptr; // owned by writer

    // Integer samples on their way to the writer, intChunkFrames per channel; kept between buffers.
    static constexpr int intChunkFrames = 2048;
    static constexpr int maxChannels = 256;
    std::vector<int> intSamples;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavAudioWriter)
};
