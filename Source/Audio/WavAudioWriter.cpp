#include "Audio/WavAudioWriter.h"

#include "Platform/DurableFile.h"
#include "Platform/DurableFiles.h"

#include <algorithm>
#include <limits>

#if defined(__x86_64__)
 #include <immintrin.h>
 #define BRINDLEMOOR_AVX2_FLOAT_TO_INT 1
#endif

namespace
{
constexpr size_t streamBufferBytes = 32768;

/** The framework writer's rule for one sample: -1 and below give the lowest integer, 1 and
    above the highest, anything else 2^31 - 1 times the sample in double, rounded to nearest. */
int floatToInt (float sample) noexcept
{
    const double value = sample;
    if (value <= -1.0)
        return std::numeric_limits<int>::min();
    if (value >= 1.0)
        return std::numeric_limits<int>::max();
    return juce::roundToInt ((double) std::numeric_limits<int>::max() * value);
}

void floatsToIntsPortable (int* destination, const float* source, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        destination[i] = floatToInt (source[i]);
}

#if BRINDLEMOOR_AVX2_FLOAT_TO_INT
/** The same values four samples at a time: the clamped ends become the doubles that convert
    to the lowest and highest integers, and the conversion rounds to nearest as the framework's
    does. A group holding a NaN goes through the rule above, whose integer for a NaN is not the
    vector conversion's. */
__attribute__ ((target ("avx2"))) void floatsToIntsAvx2 (int* destination, const float* source,
                                                         int numSamples) noexcept
{
    const auto minusOne = _mm256_set1_pd (-1.0);
    const auto one = _mm256_set1_pd (1.0);
    const auto scale = _mm256_set1_pd ((double) std::numeric_limits<int>::max());
    const auto lowest = _mm256_set1_pd ((double) std::numeric_limits<int>::min());
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        const auto values = _mm256_cvtps_pd (_mm_loadu_ps (source + i));
        if (_mm256_movemask_pd (_mm256_cmp_pd (values, values, _CMP_UNORD_Q)) != 0)
        {
            floatsToIntsPortable (destination + i, source + i, 4);
            continue;
        }
        auto scaled = _mm256_mul_pd (values, scale);
        scaled = _mm256_blendv_pd (scaled, lowest, _mm256_cmp_pd (values, minusOne, _CMP_LE_OQ));
        scaled = _mm256_blendv_pd (scaled, scale, _mm256_cmp_pd (values, one, _CMP_GE_OQ));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination + i), _mm256_cvtpd_epi32 (scaled));
    }
    floatsToIntsPortable (destination + i, source + i, numSamples - i);
}

const bool cpuHasAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}();
#endif

void floatsToInts (int* destination, const float* source, int numSamples) noexcept
{
#if BRINDLEMOOR_AVX2_FLOAT_TO_INT
    if (cpuHasAvx2)
        return floatsToIntsAvx2 (destination, source, numSamples);
#endif
    floatsToIntsPortable (destination, source, numSamples);
}
} // namespace

WavAudioWriter::WavAudioWriter (int bits, BeforeMakingFile beforeMaking)
    : bitsPerSample (bits), beforeMakingFile (std::move (beforeMaking))
{
}

WavAudioWriter::~WavAudioWriter()
{
    // Closing completes the header; the temporary file stays (finish or abort decide its fate).
    writer.reset();
}

bool WavAudioWriter::start (const juce::File& file, double sampleRate, int numChannels)
{
    if (writer != nullptr)
        abort();

    targetFile = file;
    if (numChannels < 1 || sampleRate <= 0.0)
        return false;

    temporaryFile = file.getSiblingFile (file.getFileName() + ".tmp");
    if (beforeMakingFile)
    {
        beforeMakingFile (temporaryFile);
        beforeMakingFile (file);
    }

    // A leftover of an earlier run must not be appended to.
    if (! temporaryFile.deleteFile() || temporaryFile.create().failed())
    {
        temporaryFile.deleteFile();
        return false;
    }

    auto output = std::make_unique<juce::FileOutputStream> (temporaryFile, streamBufferBytes);
    if (output->failedToOpen())
    {
        output.reset();
        temporaryFile.deleteFile();
        return false;
    }

    juce::WavAudioFormat format;
    auto* rawStream = output.get();
    writer.reset (format.createWriterFor (rawStream, sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));
    if (writer == nullptr)
    {
        output.reset();
        temporaryFile.deleteFile();
        return false;
    }

    output.release(); // the writer owns the stream now
    stream = rawStream;
    if (! writer->isFloatingPoint())
        intSamples.resize ((size_t) std::min (numChannels, maxChannels) * (size_t) intChunkFrames);
    return true;
}

bool WavAudioWriter::writeNextBuffer (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (writer == nullptr || numSamples < 0 || numSamples > buffer.getNumSamples() || buffer.getNumChannels() < 1)
        return false;

    if (numSamples == 0)
        return true;

    // 32-bit files hold the floats themselves.
    if (writer->isFloatingPoint())
        return writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);

    // The framework's own path converts the same way but sets up 16 KB of fresh, zeroed
    // scratch for every buffer: here the scratch is kept, and the conversion vectorised.
    const auto channels = std::min (buffer.getNumChannels(), maxChannels);
    if (intSamples.size() < (size_t) channels * (size_t) intChunkFrames)
        intSamples.resize ((size_t) channels * (size_t) intChunkFrames);

    const int* channelInts[maxChannels + 1] = {};
    for (int c = 0; c < channels; ++c)
        channelInts[c] = intSamples.data() + (size_t) c * (size_t) intChunkFrames;

    for (int done = 0; done < numSamples;)
    {
        const auto n = std::min (intChunkFrames, numSamples - done);
        for (int c = 0; c < channels; ++c)
            floatsToInts (intSamples.data() + (size_t) c * (size_t) intChunkFrames, buffer.getReadPointer (c, done), n);
        if (! writer->write (channelInts, n))
            return false;
        done += n;
    }
    return true;
}

bool WavAudioWriter::makeWrittenDurable()
{
    if (writer == nullptr)
        return false;

    // The data first: a header never describes audio that a power loss could take back.
    stream->flush();
    if (! stream->getStatus().wasOk() || ! platform::syncPath (temporaryFile))
        return false;

    if (! writer->flush())
        return false;
    stream->flush();
    return stream->getStatus().wasOk();
}

bool WavAudioWriter::finish()
{
    if (writer == nullptr)
        return false;

    // Write the header and push everything to the file while the stream can still tell
    // whether that worked; closing afterwards rewrites the same header.
    const auto completed = writer->flush() && [this]
    {
        stream->flush();
        return stream->getStatus().wasOk();
    }();

    writer.reset();
    stream = nullptr;

    // rename(2) replaces the target in one step: a crash at any moment leaves the old or
    // the new file there (a delete followed by a move could leave neither).
    if (completed && platform::replaceFileDurably (temporaryFile.getFullPathName().toStdString(),
                                                   targetFile.getFullPathName().toStdString()))
        return true;

    temporaryFile.deleteFile();
    return false;
}

bool WavAudioWriter::abort()
{
    if (writer == nullptr)
        return false;

    writer.reset();
    stream = nullptr;
    temporaryFile.deleteFile();
    return true;
}
