#include "Gui/Windows/FileManager/FileManagerTestMedia.h"

#include "Video/TestMedia.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace filemanagertest
{
namespace
{
bool writeWithFramework (juce::AudioFormat& format, const juce::File& file, int channels, double seconds,
                         int sampleRate, int bits, const juce::StringPairArray& metadata = {}, int quality = 0)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
    if (out == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (out.get(), sampleRate, (unsigned int) channels, bits, metadata, quality));
    if (writer == nullptr)
        return false;
    out.release();
    const auto total = (int) std::llround (seconds * sampleRate);
    juce::AudioBuffer<float> block (channels, 4096);
    for (int start = 0; start < total; start += block.getNumSamples())
    {
        const auto n = std::min (block.getNumSamples(), total - start);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                block.setSample (c, i, 0.25f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f
                                                         * (float) (start + i) / (float) sampleRate));
        if (! writer->writeFromAudioSampleBuffer (block, 0, n))
            return false;
    }
    return true;
}
} // namespace

bool writeTone (const juce::File& file, int channels, double seconds, int sampleRate)
{
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".wav")
    {
        juce::WavAudioFormat wav;
        return writeWithFramework (wav, file, channels, seconds, sampleRate, 24);
    }
    if (extension == ".bwf")
    {
        juce::WavAudioFormat wav;
        const auto metadata = juce::WavAudioFormat::createBWAVMetadata ("tone", "Brindlemoor tests", "tone-1",
                                                                        juce::Time::getCurrentTime(), 0, {});
        return writeWithFramework (wav, file, channels, seconds, sampleRate, 24, metadata);
    }
    if (extension == ".aif" || extension == ".aiff")
    {
        juce::AiffAudioFormat aiff;
        return writeWithFramework (aiff, file, channels, seconds, sampleRate, 16);
    }
    if (extension == ".flac")
    {
        juce::FlacAudioFormat flac;
        return writeWithFramework (flac, file, channels, seconds, sampleRate, 16);
    }
    if (extension == ".ogg")
    {
        juce::OggVorbisAudioFormat ogg;
        return writeWithFramework (ogg, file, channels, seconds, sampleRate, 16, {}, 4);
    }
    if (extension == ".mp3")
        return testmedia::writeEncodedAudio (file, "mp3", "libmp3lame", sampleRate, channels, seconds);
    if (extension == ".m4a")
        return testmedia::writeEncodedAudio (file, "ipod", "aac", sampleRate, channels, seconds);
    if (extension == ".aac")
        return testmedia::writeEncodedAudio (file, "adts", "aac", sampleRate, channels, seconds);
    if (extension == ".caf")
        return testmedia::writeEncodedAudio (file, "caf", "pcm_s16le", sampleRate, channels, seconds);
    return false;
}

namespace
{
/** A canonical 44-byte PCM WAV header stating what it is given, then dataBytes of zeros. */
bool writePcmWav (const juce::File& file, int channels, int sampleRate, int bits, uint32_t claimedDataSize,
                  int dataBytes)
{
    const auto blockAlign = channels * bits / 8;
    juce::MemoryOutputStream m;
    m.write ("RIFF", 4);
    m.writeInt (36 + dataBytes);
    m.write ("WAVE", 4);
    m.write ("fmt ", 4);
    m.writeInt (16);
    m.writeShort (1);
    m.writeShort ((short) channels);
    m.writeInt (sampleRate);
    m.writeInt (sampleRate * blockAlign);
    m.writeShort ((short) blockAlign);
    m.writeShort ((short) bits);
    m.write ("data", 4);
    m.writeInt ((int) claimedDataSize);
    m.writeRepeatedByte (0, (size_t) dataBytes);
    return file.replaceWithData (m.getData(), m.getDataSize());
}
} // namespace

bool writeWavClaimingFourGigabytes (const juce::File& file)
{
    return writePcmWav (file, 2, 48000, 16, 0xffffffc0u, 1024) && file.getSize() == 1068;
}

bool writeWavWithRateZero (const juce::File& file)
{
    return writePcmWav (file, 1, 0, 16, 200, 200);
}
} // namespace filemanagertest
