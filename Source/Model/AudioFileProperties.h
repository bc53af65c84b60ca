#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace juce
{
class AudioFormatManager;
}

/** What a file browser shows of an audio file without reading its samples: its sample
    rate, length and channel count, read through the same checks the media layer applies
    before it trusts a file (a regular file, opened without blocking; chunk sizes within the
    file; channels, rate and, for uncompressed samples, a length the file can hold).

    Any thread. */
struct AudioFileProperties
{
    double sampleRate = 0.0;
    int64_t lengthInSamples = 0;
    int channels = 0;

    /** Reads them with the first of the manager's formats that takes the file's extension
        and opens it; the reader is closed again at once. On failure `out` is left as it was
        and the result says why, in words that follow the file's name ("it is a folder",
        "chunk 'data' claims ..."). The manager is only read (its format list), so one
        manager may serve one reading thread at a time. */
    static juce::Result read (const juce::File& file, juce::AudioFormatManager& formats, AudioFileProperties& out);

    /** Whole seconds, rounded, or -1 when the rate is not above 0. */
    int getDurationSeconds() const noexcept;
};
