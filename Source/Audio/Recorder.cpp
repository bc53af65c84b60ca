#include "Audio/Recorder.h"

#include "Audio/WavAudioWriter.h"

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

    // Written beside the take and renamed onto it when complete: a crash while writing
    // leaves the temporary file, never a cut file under the take's name.
    WavAudioWriter writer (16);
    if (! writer.start (file, sampleRate, buffer.getNumChannels()))
        return false;

    if (! writer.writeNextBuffer (buffer, (int) writePosition))
    {
        writer.abort();
        return false;
    }

    return writer.finish();
}
