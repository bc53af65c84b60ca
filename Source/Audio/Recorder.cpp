#include "Audio/Recorder.h"

#include <algorithm>
#include <limits>

Recorder::Recorder (int numChannels, int64_t capacitySamples, double rate)
    : buffer (std::max (1, numChannels),
              (int) std::clamp<int64_t> (capacitySamples, 0, std::numeric_limits<int>::max())),
      sampleRate (rate)
{
    buffer.clear();
}

Recorder::~Recorder() = default;

void Recorder::pushBuffer (const juce::AudioBuffer<float>& source, int numSamples)
{
    // Render thread: a bounded copy per channel.
    const int64_t remaining = getCapacity() - writePosition;
    if (remaining < 1 || numSamples <= 0)
        return;

    const int count = (int) std::min<int64_t> ({(int64_t) numSamples, remaining, (int64_t) source.getNumSamples()});
    const int channels = std::min (source.getNumChannels(), buffer.getNumChannels());
    const int at = (int) writePosition;

    for (int channel = 0; channel < channels; ++channel)
    {
        if (source.hasBeenCleared())
            juce::FloatVectorOperations::clear (buffer.getWritePointer (channel, at), count);
        else
            juce::FloatVectorOperations::copy (buffer.getWritePointer (channel, at), source.getReadPointer (channel),
                                               count);
    }

    writePosition += count;
}

bool Recorder::writeToFile (const juce::File& file) const
{
    if (writePosition < 1)
        return false;

    auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);
    // The stream appends to an existing file: start from empty so that an old recording
    // never ends up in front of this one.
    if (! stream->openedOk() || ! stream->setPosition (0) || stream->truncate().failed())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), 16, {}, 0));
    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns the stream now

    const bool written = writer->writeFromAudioSampleBuffer (buffer, 0, (int) writePosition);
    writer.reset(); // finishes the header and closes the file
    return written;
}
