/*
 * Finds the sample rate, channel count and length of compressed audio with FFmpeg's demuxers and
 * presents them as a JUCE audio format. The format's reader factory passes the caller's stream to
 * a probe, which wraps it in FFmpeg's I/O callbacks, opens the container, picks an audio stream
 * and computes a length in samples. If the probe succeeds, a reader takes over the stream and
 * carries the values; it decodes nothing. FFmpeg's objects live only during the probe and must be
 * released in order, the format context before the I/O context it reads through.
 */
#include "Platform/AudioPropertiesFormat.h"

#include "Platform/FFmpegLogs.h"

// FFmpeg's headers are plain C and don't declare C linkage themselves; without this the linker
// would look for C++ names.
extern "C"
{
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <cmath>
#include <limits>

namespace platform
{
namespace
{
// The MPEG-4/QuickTime demuxer reads M4A, "aac" ADTS streams, "caf" Core Audio files.
constexpr const char* audioFormatWhitelist = "mov,aac,caf,mp3";
constexpr int ioBufferBytes = 64 * 1024;
const char* const propertiesFormatName = "M4A, AAC, CAF and MP3 properties";

/** The demuxer reads through the caller's stream. */
struct StreamIo
{
    static int read (void* opaque, uint8_t* buffer, int size)
    {
        auto* stream = static_cast<juce::InputStream*> (opaque);
        const int n = stream->read (buffer, size);
        // FFmpeg wants an explicit end code instead of 0. A negative result from the stream is
        // reported as the end too.
        return n > 0 ? n : AVERROR_EOF;
    }

    static int64_t seek (void* opaque, int64_t offset, int whence)
    {
        auto* stream = static_cast<juce::InputStream*> (opaque);
        const auto length = stream->getTotalLength();
        // AVSEEK_FORCE is a flag that may be combined with the mode, so it is masked off before
        // the comparison.
        switch (whence & ~AVSEEK_FORCE)
        {
            // This mode asks for the size and must not move the stream; -1 says the length is
            // unknown.
            case AVSEEK_SIZE: return length >= 0 ? length : -1;
            case SEEK_SET: break;
            case SEEK_CUR: offset += stream->getPosition(); break;
            case SEEK_END:
                if (length < 0)
                    return -1;
                // The offset is usually negative here: with length 1000, -128 leads to position
                // 872.
                offset += length;
                break;
            default: return -1;
        }
        if (offset < 0 || ! stream->setPosition (offset))
            return -1;
        return stream->getPosition();
    }

    /** Nested opens (a movie's references to other files, say) are refused. */
    static int refuseOpen (AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR (EPERM); }
};

struct FormatCloser
{
    // The pointer is a by-value copy, so the null written back by the call reaches only this copy.
    void operator() (AVFormatContext* context) const { avformat_close_input (&context); }
};
struct IoCloser
{
    void operator() (AVIOContext* io) const
    {
        // The buffer is freed through the context because FFmpeg may have replaced the one first
        // given to it, and avio_context_free does not free it.
        if (io != nullptr)
            av_freep (&io->buffer);
        avio_context_free (&io);
    }
};

struct StreamProperties
{
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 lengthInSamples = 0;
};

/** The first audio stream's properties; nothing when the file does not tell them. */
std::optional<StreamProperties> readStreamProperties (juce::InputStream& stream)
{
    quietFFmpegLogs();

    // The memory must come from FFmpeg's allocator, as the library may free or reallocate it.
    auto* buffer = static_cast<unsigned char*> (av_malloc (ioBufferBytes));
    if (buffer == nullptr)
        return std::nullopt;
    // The 0 makes the context read-only, hence no write callback. The stream's address comes back
    // as the opaque argument of both callbacks.
    std::unique_ptr<AVIOContext, IoCloser> io (
        avio_alloc_context (buffer, ioBufferBytes, 0, &stream, &StreamIo::read, nullptr, &StreamIo::seek));
    if (io == nullptr)
    {
        // Without a context nothing has taken over the buffer, so it is freed by hand; after
        // success IoCloser does it.
        av_free (buffer);
        return std::nullopt;
    }

    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr)
        return std::nullopt;
    raw->pb = io.get();
    // Marks the I/O context as the caller's, so closing the format leaves it for IoCloser.
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    raw->io_open = &StreamIo::refuseOpen;

    AVDictionary* options = nullptr;
    av_dict_set (&options, "format_whitelist", audioFormatWhitelist, 0);
    av_dict_set (&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input (&raw, "", nullptr, &options);
    // The open call leaves the options it did not use in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free (&options);
    if (opened < 0)
        return std::nullopt; // avformat_open_input frees the context on failure
    // Declared after io and so destroyed before it, which keeps the I/O context alive while the
    // format closes.
    std::unique_ptr<AVFormatContext, FormatCloser> format (raw);

    // Some formats don't state every parameter in a header, so this reads some packets to fill in
    // what is absent.
    if (avformat_find_stream_info (format.get(), nullptr) < 0)
        return std::nullopt;
    const int index = av_find_best_stream (format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return std::nullopt;

    const auto* audio = format->streams[index];
    StreamProperties properties;
    properties.sampleRate = audio->codecpar->sample_rate;
    properties.channels = audio->codecpar->ch_layout.nb_channels;
    if (properties.sampleRate <= 0.0 || properties.channels <= 0)
        return std::nullopt;

    // Stays negative when neither duration below is usable, which the later check turns into no
    // result.
    double seconds = -1.0;
    // The stream's own duration is preferred and counts in its time base: 441000 ticks of 1/44100
    // make 10 seconds. The container's counts in AV_TIME_BASE units, so 10000000 also makes 10
    // seconds.
    if (audio->duration != AV_NOPTS_VALUE && audio->duration > 0 && audio->time_base.num > 0 && audio->time_base.den > 0)
        seconds = (double) audio->duration * av_q2d (audio->time_base);
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        seconds = (double) format->duration / AV_TIME_BASE;
    if (! std::isfinite (seconds) || seconds < 0.0)
        return std::nullopt;

    // For example, 2.5 seconds at 44100 Hz give 110250 samples.
    const auto samples = std::round (seconds * properties.sampleRate);
    // The largest int64 rounds up to 2^63 as a double, which no longer fits, so equality must be
    // refused as well before the cast.
    if (samples >= (double) std::numeric_limits<juce::int64>::max())
        return std::nullopt;
    properties.lengthInSamples = (juce::int64) samples;
    return properties;
}

class PropertiesOnlyReader final : public juce::AudioFormatReader
{
public:
    // The base class takes ownership of the stream and deletes it with the reader.
    PropertiesOnlyReader (juce::InputStream* stream, const StreamProperties& properties)
        : juce::AudioFormatReader (stream, propertiesFormatName)
    {
        sampleRate = properties.sampleRate;
        numChannels = (unsigned int) properties.channels;
        lengthInSamples = properties.lengthInSamples;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64,
                      int numSamples) override
    {
        // A null entry is a channel the caller does not want. Zero bytes are silence both as
        // integers and as floats.
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                juce::zeromem (destChannels[c] + startOffsetInDestBuffer, sizeof (int) * (size_t) numSamples);
        return false;
    }
};

class PropertiesOnlyFormat final : public juce::AudioFormat
{
public:
    PropertiesOnlyFormat() : juce::AudioFormat (propertiesFormatName, ".m4a .aac .caf .mp3") {}

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    // On success the reader owns the stream. On failure it stays with the caller unless the flag
    // asks for deletion, and its position may have moved.
    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override
    {
        if (stream != nullptr)
            if (const auto properties = readStreamProperties (*stream))
                return new PropertiesOnlyReader (stream, *properties);
        if (deleteStreamIfOpeningFails)
            delete stream;
        return nullptr;
    }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
};
} // namespace

std::unique_ptr<juce::AudioFormat> createAudioPropertiesFormat()
{
    return std::make_unique<PropertiesOnlyFormat>();
}
} // namespace platform
