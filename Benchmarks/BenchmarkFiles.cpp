/*
 * Gives benchmarks folders to work in and WAV files of generated audio. writeWav24 asks a
 * ChunkFill for one buffer of samples at a time and passes it to the writer, so memory use does
 * not grow with the file's length. noise makes such a fill.
 */
#include "BenchmarkFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace benchsupport
{
juce::File makeTemporaryFolder (const juce::String& prefix)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile (prefix + "-" + juce::Uuid().toDashedString());
    folder.createDirectory();
    return folder;
}

juce::File mediaFolder (const juce::String& prefix, bool& owned)
{
    if (const auto* dir = std::getenv ("BRINDLEMOOR_BENCH_DIR"); dir != nullptr && *dir != 0)
    {
        owned = false;
        const juce::File folder (juce::String::fromUTF8 (dir));
        folder.createDirectory();
        return folder;
    }
    owned = true;
    return makeTemporaryFolder (prefix);
}

bool writeWav24 (const juce::File& file, int numChannels, double sampleRate, int64_t length, const ChunkFill& fill)
{
    // FileOutputStream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, 24, {}, 0));
    // Without a writer the unique_ptr still owns the stream and closes it; releasing it before
    // this check would leak it.
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now

    juce::AudioBuffer<float> chunk (numChannels, 65536);
    for (int64_t written = 0; written < length; written += chunk.getNumSamples())
    {
        // The last chunk may be short: for a length of 100000 the second pass writes 34464
        // samples.
        const auto count = (int) std::min<int64_t> (chunk.getNumSamples(), length - written);
        fill (chunk, written, count);
        if (! writer->writeFromAudioSampleBuffer (chunk, 0, count))
            return false;
    }
    return writer->flush();
}

ChunkFill noise (int seed, float peak)
{
    // Copies of the returned function share this generator, so the noise runs on from chunk to
    // chunk and depends on the order of calls, not on the start position.
    auto random = std::make_shared<juce::Random> (seed);
    return [random, peak] (juce::AudioBuffer<float>& chunk, int64_t, int count)
    {
        for (int c = 0; c < chunk.getNumChannels(); ++c)
            for (int i = 0; i < count; ++i)
                chunk.setSample (c, i, (random->nextFloat() * 2.0f - 1.0f) * peak);
    };
}
} // namespace benchsupport
