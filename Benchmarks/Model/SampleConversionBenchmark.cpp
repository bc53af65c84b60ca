/*
 * Writes the same noise once per encoding into a temporary folder, maps each file twice and times
 * two ways of turning it into float. The first benchmark to ask for the media builds all of it,
 * outside the timed loops, and later ones share it until the process exits. A benchmark's argument
 * is the index of an encoding: it selects both the label and the prepared entry, and an entry that
 * could not be prepared makes the benchmark skip with an error. Both loops walk the frames in
 * equal chunks into a reused buffer, so their rates can be compared directly.
 */
#include "Model/SampleConversion.h"

#include "BenchmarkFiles.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <map>
#include <memory>

// Conversion of 10 s of stereo 48 kHz audio to float, per file encoding: the framework's
// memory-mapped reader (read in chunks of 32768 frames, as the peak builder reads) against
// sampleConversion over the same mapped bytes. The mappings are faulted in before timing, so
// both read warm memory and only the conversion differs. Counter: samples (frames x
// channels) per second.

namespace
{
constexpr int sampleRate = 48000;
constexpr int channels = 2;
constexpr int frames = sampleRate * 10;
// 480000 frames make 15 chunks: 14 full ones and a last one of 21248 frames, hence the std::min in
// both loops.
constexpr int chunkFrames = 32768;

// The values index kinds and are the benchmark arguments, so the order here must match that table,
// without gaps.
enum Kind
{
    wav16,
    wav24,
    wavFloat,
    aiff16,
    aiff24
};

struct KindInfo
{
    const char* name;
    bool aiff;
    int bits;
};

const KindInfo kinds[] = {{"WAV 16-bit", false, 16}, {"WAV 24-bit", false, 24}, {"WAV float", false, 32},
                          {"AIFF 16-bit", true, 16}, {"AIFF 24-bit", true, 24}};

/** One written file per kind, its mapped reader, and where its samples start in the mapping. */
class ConversionMedia
{
public:
    // samples points into the mapping owned by bytes, so it is valid only as long as bytes lives.
    // Moving an Entry keeps it valid, because the mapping object stays where it is on the heap.
    struct Entry
    {
        std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader;
        std::unique_ptr<juce::MemoryMappedFile> bytes;
        const uint8_t* samples = nullptr;
        sampleConversion::PcmFormat format;
    };

    static ConversionMedia& get()
    {
        static ConversionMedia instance;
        return instance;
    }

    ~ConversionMedia()
    {
        // Unmap the files before deleting them: some platforms refuse to delete a file that is
        // still mapped.
        entries.clear();
        folder.deleteRecursively();
    }

    // Returns null for a kind whose preparation failed, which make() signals by leaving samples
    // null. The pointer stays owned by the map.
    Entry* find (Kind kind)
    {
        const auto it = entries.find (kind);
        return it != entries.end() && it->second.samples != nullptr ? &it->second : nullptr;
    }

private:
    ConversionMedia() : folder (benchsupport::makeTemporaryFolder ("brindlemoor-conversion-bench"))
    {
        juce::AudioBuffer<float> noise (channels, frames);
        juce::Random random (7);
        // Values lie between -0.9 and 0.9, below full scale, so the integer encodings do not clip.
        // The fixed seed gives every run the same noise.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                noise.setSample (c, i, random.nextFloat() * 1.8f - 0.9f);

        for (int k = 0; k < (int) std::size (kinds); ++k)
            entries[(Kind) k] = make (kinds[k], noise);
    }

    Entry make (const KindInfo& info, const juce::AudioBuffer<float>& noise)
    {
        Entry entry;
        const auto file = folder.getChildFile (juce::String (info.name).replace (" ", "-") + (info.aiff ? ".aif" : ".wav"));
        std::unique_ptr<juce::AudioFormat> format;
        if (info.aiff)
            format = std::make_unique<juce::AiffAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();

        {
            // The inner scope destroys the writer before the file is mapped, so the header is
            // final and all samples are flushed by then.
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format->createWriterFor (new juce::FileOutputStream (file), sampleRate, channels, info.bits, {}, 0));
            if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (noise, 0, frames))
                return entry;
        }

        entry.reader.reset (format->createMemoryMappedReader (file));
        entry.bytes = std::make_unique<juce::MemoryMappedFile> (file, juce::MemoryMappedFile::readOnly);
        if (entry.reader == nullptr || ! entry.reader->mapEntireFile() || entry.bytes->getData() == nullptr)
            return entry;

        const auto* data = static_cast<const uint8_t*> (entry.bytes->getData());
        const auto size = entry.bytes->getSize();
        const auto* chunk = info.aiff ? "SSND" : "data";
        const auto headerBytes = info.aiff ? 16 : 8; // id, size (and the SSND offset and block size)
        // The scan starts after the 12-byte RIFF or FORM header and takes the first match. A
        // "data" id at byte 36, for example, puts the samples at 36 + 8 = 44.
        for (size_t i = 12; i + 8 < size; ++i)
            if (std::memcmp (data + i, chunk, 4) == 0)
            {
                entry.samples = data + i + headerBytes;
                break;
            }

        const auto pcm = sampleConversion::formatFor (entry.reader->bitsPerSample, entry.reader->usesFloatingPointData,
                                                      info.aiff, channels);
        // Without a matching format, clearing samples makes find() reject the entry, although the
        // file itself was mapped.
        if (! pcm.has_value())
            entry.samples = nullptr;
        else
            entry.format = *pcm;

        // Warm both mappings.
        juce::AudioBuffer<float> scratch (channels, frames);
        entry.reader->read (scratch.getArrayOfWritePointers(), channels, 0, frames);
        return entry;
    }

    juce::File folder;
    std::map<Kind, Entry> entries;
};

void setCounters (benchmark::State& state)
{
    // Each iteration converts 480000 x 2 = 960000 samples; kIsRate divides the total by the
    // elapsed time.
    state.counters["samples_per_second"] =
        benchmark::Counter ((double) state.iterations() * frames * channels, benchmark::Counter::kIsRate);
}

void BM_ConvertWithTheFrameworksReader (benchmark::State& state)
{
    auto* entry = ConversionMedia::get().find ((Kind) state.range (0));
    if (entry == nullptr)
        return state.SkipWithError ("could not write the file");
    state.SetLabel (kinds[state.range (0)].name);

    juce::AudioBuffer<float> chunk (channels, chunkFrames);
    for (auto _ : state)
        for (int start = 0; start < frames; start += chunkFrames)
        {
            entry->reader->read (chunk.getArrayOfWritePointers(), channels, start, std::min (chunkFrames, frames - start));
            benchmark::DoNotOptimize (chunk.getReadPointer (0));
        }
    setCounters (state);
}

void BM_ConvertWithSampleConversion (benchmark::State& state)
{
    auto* entry = ConversionMedia::get().find ((Kind) state.range (0));
    if (entry == nullptr)
        return state.SkipWithError ("could not write the file");
    state.SetLabel (kinds[state.range (0)].name);

    juce::AudioBuffer<float> chunk (channels, chunkFrames);
    const auto bytesPerFrame = (size_t) entry->format.getBytesPerFrame();
    for (auto _ : state)
        for (int start = 0; start < frames; start += chunkFrames)
        {
            // The source offset is in bytes, the loop counter in frames: at 6 bytes per frame
            // (24-bit stereo) the second chunk starts 196608 bytes in.
            sampleConversion::toFloat (entry->samples + (size_t) start * bytesPerFrame, entry->format,
                                       chunk.getArrayOfWritePointers(), channels, std::min (chunkFrames, frames - start));
            benchmark::DoNotOptimize (chunk.getReadPointer (0));
        }
    setCounters (state);
}

// DenseRange includes both ends, so each benchmark runs once per kind. A kind added after aiff24
// needs the upper end moved.
BENCHMARK (BM_ConvertWithTheFrameworksReader)->DenseRange (wav16, aiff24)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ConvertWithSampleConversion)->DenseRange (wav16, aiff24)->Unit (benchmark::kMillisecond);
} // namespace
