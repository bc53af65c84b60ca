#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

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

    /** The formats a file browser reads: WAV, AIFF, FLAC and Ogg Vorbis through the
        framework, MP3, M4A, AAC and CAF through the platform's properties format (the
        framework's own MP3 decoder reads outside its tables on damaged frames). */
    static std::unique_ptr<juce::AudioFormatManager> createFormatManager();

    /** Whole seconds, rounded (at most the largest int), or -1 when the rate is not above 0. */
    int getDurationSeconds() const noexcept;
};
