// What the File manager's explorer reads of an audio file (AudioFileProperties with its
// formats) over any bytes, under each extension whose reader it picks: a WAV, AIFF, FLAC,
// Ogg, MP3 or M4A name (the last two reach the MPEG-4, ADTS, Core Audio and MP3 demuxers,
// which probe the content).
// Whatever the bytes, the read fails cleanly or gives a usable report.
//
// Seeds: tones of every listed format written when MakeFuzzSeeds runs (the MP3, M4A, AAC and
// CAF ones through the tests' media writer):
//   scripts/fuzz 60 AudioFilePropertiesFuzz

#include "FuzzSupport.h"

#include "Model/AudioFileChecks.h"
#include "Model/AudioFileProperties.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto formats = AudioFileProperties::createFormatManager();

    for (const auto* extension : {"wav", "aiff", "flac", "ogg", "mp3", "m4a"})
    {
        const auto file = fuzz::scratchFolder().getChildFile (juce::String ("audio.") + extension);
        if (! fuzz::writeInput (file, data, size))
            return 0;
        AudioFileProperties properties;
        if (AudioFileProperties::read (file, *formats, properties).failed())
            continue;
        if (properties.channels < 1 || properties.channels > (int) audioFileChecks::maxChannels
            || ! (properties.sampleRate >= audioFileChecks::minSampleRate)
            || properties.sampleRate > audioFileChecks::maxSampleRate || properties.lengthInSamples < 0)
            std::abort();
        properties.getDurationSeconds();
    }
    return 0;
}
