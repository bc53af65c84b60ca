#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <cstdint>

/** The capture buffer of one track being recorded: a fixed number of channels and
    samples, allocated and cleared at construction, filled block by block by the track's
    node until it is full.

    Threads: constructed and destroyed on the message thread; pushBuffer on the render
    worker (no allocation, no lock) while the recorder is attached to a node.
*/
class Recorder
{
public:
    /** A cleared buffer of that many channels (at least 1) and samples (at least 0). */
    Recorder (int numChannels, int64_t capacitySamples, double sampleRate);
    ~Recorder();

    /** Appends the first numSamples samples of the source's channels (as many as both have;
        a source marked clear appends silence). Stops at the capacity: what does not fit is
        dropped. Nothing for a count of 0 or less. Render thread, no allocation. */
    void pushBuffer (const juce::AudioBuffer<float>& buffer, int numSamples);

    /** Writes the captured samples (the first getWritePosition() of every channel) as a
        16-bit WAV file at the recorder's rate, through a temporary sibling (the file name
        followed by ".tmp", WavAudioWriter) renamed onto the file when complete; an
        existing file is replaced, never appended to. False, with nothing written at the
        file, when nothing was captured or the file cannot be written. A crash while
        writing leaves only the temporary file. Message thread. */
    bool writeToFile (const juce::File& file) const;

    /** Samples captured so far (the next write position). */
    int64_t getWritePosition() const noexcept { return writePosition; }
    int getNumChannels() const noexcept { return buffer.getNumChannels(); }
    int64_t getCapacity() const noexcept { return (int64_t) buffer.getNumSamples(); }
    double getSampleRate() const noexcept { return sampleRate; }
    /** The capture buffer; the first getWritePosition() samples hold the recording. */
    const juce::AudioBuffer<float>& getBuffer() const noexcept { return buffer; }

private:
    //==============================================================================
    juce::AudioBuffer<float> buffer;
    int64_t writePosition = 0;
    double sampleRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Recorder)
};
