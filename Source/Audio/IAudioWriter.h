#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** Where an offline render or a recording writes its audio: a file is started, filled block by block,
    then either finished (it appears at the target) or aborted (nothing is left).

    Threads: one writer is used by one thread at a time (the offline job's thread, a
    recorder's writer thread).
*/
class IAudioWriter
{
public:
    virtual ~IAudioWriter() = default;

    /** Begins a new file at the target for the given rate and channel count. False when
        the file cannot be opened; nothing is left behind then. */
    virtual bool start (const juce::File& file, double sampleRate, int numChannels) = 0;

    /** Appends the first numSamples samples of every channel of the buffer. False when not
        started or when the write fails. */
    virtual bool writeNextBuffer (const juce::AudioBuffer<float>& buffer, int numSamples) = 0;

    /** Makes what was written so far last: the audio reaches the disk first, then the file
        is made to describe it (a WAV header's sizes), so a crash afterwards leaves a file
        that opens with at least this audio. True when there is nothing to do. */
    virtual bool makeWrittenDurable() { return true; }

    /** Completes the file and puts it at the target. True only when the complete file is
        there; on false neither a partial target nor anything temporary is left. */
    virtual bool finish() = 0;

    /** Discards everything written since start. False when not started. */
    virtual bool abort() = 0;
};
