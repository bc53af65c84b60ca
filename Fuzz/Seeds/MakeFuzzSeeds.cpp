// Writes the seed corpora of the fuzz targets: small, valid files of each kind a target
// reads, made by the same writers the tests use. Usage: MakeFuzzSeeds <folder>; the seeds
// of target T go to <folder>/T.

#include "Model/PeakFileBuilder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
float seedSample (int channel, int sample)
{
    return 0.8f * std::sin (0.05f * (float) (sample + 1) * (float) (channel + 1));
}

juce::AudioBuffer<float> seedAudio (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, seedSample (c, i));
    return buffer;
}

bool writeAudio (juce::AudioFormat& format, const juce::File& file, int channels, int samples, int bits,
                 const juce::StringPairArray& metadata = {})
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), 48000.0, (unsigned int) channels, bits, metadata, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now

    const auto audio = seedAudio (channels, samples);
    return writer->writeFromAudioSampleBuffer (audio, 0, samples);
}

bool writePeaks (const juce::File& audioFile, const juce::File& peakFile)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (audioFile));
    return reader != nullptr && PeakFileBuilder().build (*reader, peakFile);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: MakeFuzzSeeds <folder>\n");
        return 2;
    }

    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto audioSeeds = root.getChildFile ("AudioFileFuzz");
    const auto peakSeeds = root.getChildFile ("PeakFileFuzz");
    if (! audioSeeds.createDirectory() || ! peakSeeds.createDirectory())
        return 1;

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;

    // A broadcast-wave chunk, so the parser's metadata paths have a seed too.
    const auto bext = juce::WavAudioFormat::createBWAVMetadata ("seed", "brindlemoor", "seed", juce::Time(), 0, "");

    bool ok = writeAudio (wav, audioSeeds.getChildFile ("mono16.wav"), 1, 300, 16) &&
              writeAudio (wav, audioSeeds.getChildFile ("stereo24.wav"), 2, 200, 24, bext) &&
              writeAudio (wav, audioSeeds.getChildFile ("stereo-float.wav"), 2, 129, 32) &&
              writeAudio (wav, audioSeeds.getChildFile ("quad-extensible.wav"), 4, 64, 16) &&
              writeAudio (aiff, audioSeeds.getChildFile ("stereo16.aiff"), 2, 200, 16) &&
              writeAudio (flac, audioSeeds.getChildFile ("mono16.flac"), 1, 300, 16);

    // Peak seeds: the shapes the tests pin down (1 sample, 129 samples, two channels).
    const auto scratch = root.getChildFile ("scratch");
    ok = ok && scratch.createDirectory() && writeAudio (wav, scratch.getChildFile ("one.wav"), 1, 1, 16) &&
         writeAudio (wav, scratch.getChildFile ("short.wav"), 1, 129, 16) &&
         writePeaks (scratch.getChildFile ("one.wav"), peakSeeds.getChildFile ("one.peak")) &&
         writePeaks (scratch.getChildFile ("short.wav"), peakSeeds.getChildFile ("short.peak")) &&
         writePeaks (audioSeeds.getChildFile ("stereo24.wav"), peakSeeds.getChildFile ("stereo.peak"));
    scratch.deleteRecursively();

    if (! ok)
        std::fprintf (stderr, "MakeFuzzSeeds: could not write every seed\n");
    return ok ? 0 : 1;
}
