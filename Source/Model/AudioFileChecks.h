#pragma once

#include "Platform/FileAccess.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace juce
{
class AudioFormatReader;
}

// Checks on audio files from outside, run before their contents are trusted. The format
// parsers of the framework allocate whatever a chunk header declares and size buffers by
// the channel count a header states, so a damaged or crafted file could exhaust memory or
// overflow their arithmetic. Any thread; pure functions of their arguments.

namespace audioFileChecks
{
/** The most channels an audio file may have; a 7.1.4 layout fits with room to spare. */
constexpr uint32_t maxChannels = 64;
/** The range of sample rates a file may declare, in Hz. */
constexpr double minSampleRate = 1.0;
constexpr double maxSampleRate = 1000000.0;

/** Walks the chunks of a RIFF/WAVE (RF64 and BW64 included) or AIFF/AIFC container: fails
    when the container or any chunk claims more bytes than the file holds, or a format
    chunk declares fewer than 1 or more than maxChannels channels, or a chunk other than the
    sample data is 2 GiB or larger (the parser counts those in an int). Other content passes:
    its format's reader decides. Linear in the number of chunks. */
juce::Result checkContainer (const void* data, size_t size);

/** The same check on a file, whose chunk headers are read where they lie (no mapping is
    made: a walk reads a few bytes); a path that is not a regular file (a FIFO, a device)
    fails without being waited on, and so does an empty one. */
juce::Result checkContainerFile (const juce::File& file);

/** The same on a file already opened. */
juce::Result checkContainerFile (const platform::ReadOnlyFile& file);

/** Why a file could not be opened for reading, for messages ("it is a folder", ...). */
juce::String describeOpenFailure (const platform::WholeFileRead& failure);

/** The kind of file the first bytes show, for messages: "WAV", "AIFF", "AIFF-C", "FLAC",
    "Ogg", "MP3" or "unknown". */
juce::String describeContainer (const void* data, size_t size);

/** The same for a file; "unknown" for one that is empty, unreadable or not a regular file
    (which is never waited on). */
juce::String describeContainerFile (const juce::File& file);

/** Fails unless the reader reports 1 to maxChannels channels and a finite sample rate from
    minSampleRate to maxSampleRate, and a length that is not negative. Enough for a
    compressed format, whose length the file's size does not bound. */
juce::Result checkReaderFormat (const juce::AudioFormatReader& reader);

/** checkReaderFormat, and a length whose samples fit in a file of fileSize bytes: the check
    for uncompressed samples. */
juce::Result checkReaderReport (const juce::AudioFormatReader& reader, int64_t fileSize);
} // namespace audioFileChecks
