/*
 * Opens an audio file once, checks its container, then offers the open stream to the formats that
 * accept the file until one returns a reader. The reader's own report is checked before its
 * figures reach the caller. The manager built here sets the order in which formats are tried.
 */
#include "Model/AudioFileProperties.h"

#include "Model/AudioFileChecks.h"
#include "Platform/AudioPropertiesFormat.h"
#include "Platform/RegularFileInputStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <limits>

juce::Result AudioFileProperties::read (const juce::File& file, juce::AudioFormatManager& formats,
                                        AudioFileProperties& out)
{
    platform::WholeFileRead failure;
    auto stream = platform::RegularFileInputStream::open (file, &failure);
    if (stream == nullptr)
        return juce::Result::fail (audioFileChecks::describeOpenFailure (failure));

    // The same opened file is checked and then parsed: what is read is what was checked.
    if (const auto scan = audioFileChecks::checkContainerFile (stream->getFile()); scan.failed())
        return scan;
    const auto fileSize = (int64_t) stream->getFile().getSize();

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;

        // An earlier format may have moved the stream, so each try starts at the first byte.
        // Passing false keeps the stream ours when opening fails, ready for the next format.
        stream->setPosition (0);
        std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.get(), false));
        if (reader == nullptr)
            continue;
        stream.release(); // the reader owns it now

        // Only uncompressed samples take up a predictable number of bytes, so only their length is
        // held against the file size.
        const auto report = format->isCompressed() ? audioFileChecks::checkReaderFormat (*reader)
                                                   : audioFileChecks::checkReaderReport (*reader, fileSize);
        if (report.failed())
            return report;

        out.sampleRate = reader->sampleRate;
        out.lengthInSamples = reader->lengthInSamples;
        out.channels = (int) reader->numChannels;
        return juce::Result::ok();
    }
    return juce::Result::fail ("no reader opens it");
}

std::unique_ptr<juce::AudioFormatManager> AudioFileProperties::createFormatManager()
{
    auto formats = std::make_unique<juce::AudioFormatManager>();
    formats->registerFormat (new juce::WavAudioFormat(), true);
    formats->registerFormat (new juce::AiffAudioFormat(), false);
    formats->registerFormat (new juce::FlacAudioFormat(), false);
    formats->registerFormat (new juce::OggVorbisAudioFormat(), false);
    // The manager takes ownership of the formats it is given, hence release().
    formats->registerFormat (platform::createAudioPropertiesFormat().release(), false);
    return formats;
}

// For example, 66150 samples at 44100 Hz are 1.5 seconds and give 2; a negative length gives 0.
int AudioFileProperties::getDurationSeconds() const noexcept
{
    // Negated so that a NaN rate gives -1 too.
    if (! (sampleRate > 0.0))
        return -1;
    // A header may claim any length: the count is kept within an int.
    return (int) std::clamp (std::round ((double) lengthInSamples / sampleRate), 0.0,
                             (double) std::numeric_limits<int>::max());
}
