#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

// Media the benchmarks generate for themselves, written once per process.
namespace benchsupport
{
/** A new empty folder under the system's temporary folder, named after the prefix. */
juce::File makeTemporaryFolder (const juce::String& prefix);

/** The folder named by BRINDLEMOOR_BENCH_DIR (created if needed), where generated media are
    kept between runs; without it a new temporary folder, and `owned` is set: the caller
    deletes it when done. */
juce::File mediaFolder (const juce::String& prefix, bool& owned);

/** Fills chunk's first count samples with the audio that starts at file sample start. */
using ChunkFill = std::function<void (juce::AudioBuffer<float>& chunk, int64_t start, int count)>;

/** Writes a 24-bit WAV file of the given shape, chunk by chunk from fill; false when the
    file cannot be written. */
bool writeWav24 (const juce::File& file, int numChannels, double sampleRate, int64_t length, const ChunkFill& fill);

/** Uniform noise of the given peak on every channel, from a seeded generator. */
ChunkFill noise (int seed, float peak);
} // namespace benchsupport
