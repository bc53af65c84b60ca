/*
 * Makes small media files for tests by driving FFmpeg's encoders and muxers directly, and reads
 * back the frame number painted into a picture. The writers share one path: create the muxer
 * context, add and describe the streams, open the file and write the header, send packets, then
 * write the trailer. That order matters, because the header is written from the stream
 * descriptions and may change a stream's time base, so time stamps are rescaled after it. Two
 * small owners free the FFmpeg objects on every early return. Painting and reading use the same
 * grid numbering, so the two must change together.
 */
#include "Video/TestMedia.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

#include <cmath>
#include <map>
#include <mutex>
#include <vector>

namespace testmedia
{
namespace
{
constexpr int gridSide = 4;

// Owns the muxer context and its open file. Call create, then add streams, then begin; the trailer
// is left to the caller, so an early return closes the file without one.
struct Output
{
    AVFormatContext* format = nullptr;

    ~Output()
    {
        if (format != nullptr)
        {
            // The I/O handle is reached through the context, so it is closed before the context is
            // freed. It is null when begin was not reached.
            if (format->pb != nullptr)
                avio_closep (&format->pb);
            avformat_free_context (format);
        }
    }

    bool create (const juce::File& file, const juce::String& muxer)
    {
        file.deleteFile();
        return avformat_alloc_output_context2 (&format, nullptr, muxer.toRawUTF8(), file.getFullPathName().toRawUTF8()) >= 0;
    }

    bool begin()
    {
        // The path comes from the url that create stored in the context.
        if (avio_open (&format->pb, format->url, AVIO_FLAG_WRITE) < 0)
            return false;
        return avformat_write_header (format, nullptr) >= 0;
    }
};

// Owns a codec context with one frame and one packet that are reused for the whole stream. Video
// goes through open and paint; writeEncodedAudio fills the same three fields itself and shares
// just encode and the cleanup.
struct Encoder
{
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;

    ~Encoder()
    {
        avcodec_free_context (&context);
        av_frame_free (&frame);
        av_packet_free (&packet);
    }

    bool open (const Spec& spec, bool globalHeader)
    {
        const AVCodec* codec = avcodec_find_encoder_by_name (spec.codec.toRawUTF8());
        if (codec == nullptr)
            return false;
        context = avcodec_alloc_context3 (codec);
        const bool jpeg = spec.codec == "mjpeg";
        context->width = spec.width;
        context->height = spec.height;
        // One tick lasts one frame, so a frame's time stamp is simply its number. At 30000/1001
        // frames a second a tick is 1001/30000 s.
        context->time_base = {spec.rateDenominator, spec.rateNumerator};
        context->framerate = {spec.rateNumerator, spec.rateDenominator};
        context->pix_fmt = jpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
        context->gop_size = spec.gop;
        // Some containers keep the codec's setup data in their header instead of in the stream.
        // The encoder has to know this before it is opened.
        if (globalHeader)
            context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        if (jpeg)
        {
            // Fixed quality instead of a bit rate: the quantiser 3, scaled to the lambda units
            // that global_quality uses.
            context->flags |= AV_CODEC_FLAG_QSCALE;
            context->global_quality = FF_QP2LAMBDA * 3;
        }
        else
        {
            av_dict_set (&options, "preset", "ultrafast", 0);
            av_dict_set (&options, "qp", "14", 0);
            // One thread: once in a busy run the encoder's frame threads left two blocks
            // behind at close, and the leak check failed a test that had passed.
            const auto params = "bframes=" + juce::String (spec.gop > 2 ? 2 : 0) + ":keyint=" + juce::String (spec.gop)
                              + ":min-keyint=" + juce::String (spec.gop) + ":scenecut=0:threads=1";
            // A gop of 25 gives "bframes=2:keyint=25:min-keyint=25:scenecut=0:threads=1". Equal
            // limits and no scene cuts put keyframes at exactly that distance, even though the
            // blocks change abruptly between frames. A gop of 1 or 2 gets no B-frames.
            av_dict_set (&options, "x264-params", params.toRawUTF8(), 0);
        }
        const bool opened = avcodec_open2 (context, codec, &options) >= 0;
        // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed before
        // the result is looked at.
        av_dict_free (&options);
        if (! opened)
            return false;
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        frame->format = context->pix_fmt;
        frame->width = spec.width;
        frame->height = spec.height;
        // The buffer's size follows from the format, width and height, so these are set first.
        return av_frame_get_buffer (frame, 0) >= 0;
    }

    // Draws the low 16 bits of the number as blocks, so numbers from 0 to 65535 stay distinct. The
    // range must match the pixel format chosen in open: full for JPEG, limited for H.264.
    void paint (int number, bool fullRange)
    {
        // The encoder may still hold a reference to the last picture's buffer; painting into it
        // would change a frame not yet encoded.
        av_frame_make_writable (frame);
        const int on = fullRange ? 255 : 235, off = fullRange ? 0 : 16;
        for (int y = 0; y < frame->height; ++y)
            for (int x = 0; x < frame->width; ++x)
            {
                // Multiplying before dividing spreads the cells over any size. In a 64 x 36 frame
                // a cell is 16 x 9 pixels, so x = 20, y = 10 gives 1 * 4 + 1 = bit 5.
                const int bit = (y * gridSide / frame->height) * gridSide + (x * gridSide / frame->width);
                frame->data[0][y * frame->linesize[0] + x] = (uint8_t) (((number >> bit) & 1) != 0 ? on : off);
            }
        // Neutral chroma makes the picture grey. The planes have half the size, rounded up so that
        // an odd width or height is covered to its edge.
        for (int plane = 1; plane < 3; ++plane)
            for (int y = 0; y < (frame->height + 1) / 2; ++y)
                std::memset (frame->data[plane] + y * frame->linesize[plane], 128, (size_t) (frame->width + 1) / 2);
    }

    /** Sends the frame (null: flush) and hands each packet out. */
    template <typename Sink>
    bool encode (AVFrame* toSend, Sink&& sink)
    {
        if (avcodec_send_frame (context, toSend) < 0)
            return false;
        // One frame sent may yield no packet, one or several, so the encoder is drained each time.
        // After a null frame it accepts no more input.
        for (;;)
        {
            const int received = avcodec_receive_packet (context, packet);
            // Both are normal ends: EAGAIN means it wants another frame, EOF that the flush has
            // handed out everything.
            if (received == AVERROR (EAGAIN) || received == AVERROR_EOF)
                return true;
            if (received < 0)
                return false;
            if (! sink (packet))
                return false;
            // The packet is reused, so a sink that needs the bytes later must copy them or take
            // over the reference.
            av_packet_unref (packet);
        }
    }
};

// Describes raw 16-bit mono sound at 8000 Hz by hand, as no encoder is involved. It belongs
// between create and begin, and writePcmPackets relies on the same rate and sample size.
bool addPcmStream (Output& output, double seconds)
{
    auto* stream = avformat_new_stream (output.format, nullptr);
    stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    stream->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
    stream->codecpar->sample_rate = 8000;
    av_channel_layout_default (&stream->codecpar->ch_layout, 1);
    stream->codecpar->bits_per_coded_sample = 16;
    stream->codecpar->block_align = 2;
    stream->time_base = {1, 8000};
    return stream != nullptr;
}

// Writes silence in packets of at most 1600 samples, a fifth of a second. Half a second is 4000
// samples: 1600, 1600 and 800. A length of zero writes no packet and still succeeds.
bool writePcmPackets (Output& output, int streamIndex, double seconds)
{
    auto* stream = output.format->streams[streamIndex];
    const int total = (int) (seconds * 8000);
    std::vector<uint8_t> silence (1600 * 2, 0);
    for (int start = 0; start < total; start += 1600)
    {
        AVPacket* packet = av_packet_alloc();
        const int count = std::min (1600, total - start);
        av_new_packet (packet, count * 2);
        std::memcpy (packet->data, silence.data(), (size_t) count * 2);
        packet->stream_index = streamIndex;
        // The header may have replaced the 1/8000 time base. In a stream counting in 1/1000 s,
        // sample 1600 becomes 200.
        packet->pts = packet->dts = av_rescale_q (start, {1, 8000}, stream->time_base);
        packet->duration = av_rescale_q (count, {1, 8000}, stream->time_base);
        packet->flags |= AV_PKT_FLAG_KEY;
        const bool written = av_interleaved_write_frame (output.format, packet) >= 0;
        // Freed before the result is checked, so a failed write does not leak the packet.
        av_packet_free (&packet);
        if (! written)
            return false;
    }
    return true;
}
} // namespace

bool writeVideo (const juce::File& file, const Spec& spec)
{
    Output output;
    if (! output.create (file, spec.format))
        return false;
    Encoder encoder;
    // The muxer is created first because its flags decide how the encoder is opened.
    if (! encoder.open (spec, (output.format->oformat->flags & AVFMT_GLOBALHEADER) != 0))
        return false;
    auto* stream = avformat_new_stream (output.format, nullptr);
    if (stream == nullptr || avcodec_parameters_from_context (stream->codecpar, encoder.context) < 0)
        return false;
    stream->time_base = encoder.context->time_base;
    stream->avg_frame_rate = encoder.context->framerate;
    // Changes just what the container says; the encoder keeps the real size. It must come after
    // the parameters are copied from the encoder, which would overwrite it.
    if (spec.claimedSide > 0)
    {
        stream->codecpar->width = spec.claimedSide;
        stream->codecpar->height = spec.claimedSide;
    }
    // The pixels stay unturned: the rotation is a matrix beside the stream, and has to be there
    // before the header is written.
    if (spec.rotationDegrees != 0)
    {
        auto* matrix = reinterpret_cast<int32_t*> (av_stream_new_side_data (stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof (int32_t)));
        if (matrix == nullptr)
            return false;
        av_display_rotation_set (matrix, spec.rotationDegrees); // takes clockwise degrees
    }
    if (! output.begin())
        return false;

    auto sink = [&] (AVPacket* packet)
    {
        // The stream's time base is read here, after begin, because the muxer may have picked its
        // own. With 1/25 in the encoder and 1/12800 in the stream, frame 3 becomes 1536.
        av_packet_rescale_ts (packet, encoder.context->time_base, stream->time_base);
        packet->stream_index = stream->index;
        return av_interleaved_write_frame (output.format, packet) >= 0;
    };
    for (int n = 0; n < spec.frames; ++n)
    {
        encoder.paint (n, spec.codec == "mjpeg");
        encoder.frame->pts = n;
        if (! encoder.encode (encoder.frame, sink))
            return false;
    }
    // Frames held back for B-frames come out in this flush; without it the end of the video would
    // be missing.
    if (! encoder.encode (nullptr, sink))
        return false;
    return av_write_trailer (output.format) >= 0;
}

bool writeAudioOnly (const juce::File& file, double seconds, const juce::String& format)
{
    Output output;
    if (! output.create (file, format) || ! addPcmStream (output, seconds) || ! output.begin())
        return false;
    return writePcmPackets (output, 0, seconds) && av_write_trailer (output.format) >= 0;
}

bool writeEncodedAudio (const juce::File& file, const juce::String& muxer, const juce::String& codecName,
                        int sampleRate, int channels, double seconds)
{
    Output output;
    if (! output.create (file, muxer))
        return false;
    const AVCodec* codec = avcodec_find_encoder_by_name (codecName.toRawUTF8());
    if (codec == nullptr)
        return false;

    Encoder encoder; // its encode loop serves sound as it serves pictures
    encoder.context = avcodec_alloc_context3 (codec);
    auto* context = encoder.context;
    context->sample_rate = sampleRate;
    // Takes the first sample format the encoder lists; the fill loop below adapts to it.
    context->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    av_channel_layout_default (&context->ch_layout, channels);
    context->bit_rate = 128000;
    context->time_base = {1, sampleRate};
    if ((output.format->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2 (context, codec, nullptr) < 0)
        return false;

    auto* stream = avformat_new_stream (output.format, nullptr);
    if (stream == nullptr || avcodec_parameters_from_context (stream->codecpar, context) < 0)
        return false;
    stream->time_base = context->time_base;
    if (! output.begin())
        return false;

    // Encoders such as PCM report 0, meaning any length will do, so a size is chosen for them.
    const int frameSize = context->frame_size > 0 ? context->frame_size : 1024;
    encoder.frame = av_frame_alloc();
    encoder.packet = av_packet_alloc();
    auto* frame = encoder.frame;
    frame->format = context->sample_fmt;
    frame->sample_rate = sampleRate;
    frame->nb_samples = frameSize;
    av_channel_layout_copy (&frame->ch_layout, &context->ch_layout);
    if (av_frame_get_buffer (frame, 0) < 0)
        return false;

    auto sink = [&] (AVPacket* packet)
    {
        av_packet_rescale_ts (packet, context->time_base, stream->time_base);
        packet->stream_index = stream->index;
        return av_interleaved_write_frame (output.format, packet) >= 0;
    };

    const bool planar = av_sample_fmt_is_planar (context->sample_fmt) != 0;
    // Folds planar formats into their packed twins, so the switch needs one case per number type
    // while planar decides the layout.
    const auto format = av_get_packed_sample_fmt (context->sample_fmt);
    const auto total = (int64_t) (seconds * sampleRate);
    for (int64_t start = 0; start < total; start += frameSize)
    {
        if (av_frame_make_writable (frame) < 0)
            return false;
        // The last frame may be short. One second at 44100 Hz in frames of 1024 leaves 68 samples
        // for the 44th.
        frame->nb_samples = (int) std::min<int64_t> (frameSize, total - start);
        for (int i = 0; i < frame->nb_samples; ++i)
            for (int c = 0; c < channels; ++c)
            {
                // The phase comes from the position in the whole file, so the tone runs on without
                // a click between frames.
                const double value = 0.25 * std::sin (2.0 * M_PI * 440.0 * (double) (start + i) / sampleRate);
                // For stereo, sample 5 of the right channel is index 11 of the single packed
                // plane, or index 5 of the second planar one.
                const int index = planar ? i : i * channels + c;
                auto* data = frame->data[planar ? c : 0];
                switch (format)
                {
                    case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*> (data)[index] = (float) value; break;
                    case AV_SAMPLE_FMT_S32: reinterpret_cast<int32_t*> (data)[index] = (int32_t) (value * 2147483647.0); break;
                    case AV_SAMPLE_FMT_S16: reinterpret_cast<int16_t*> (data)[index] = (int16_t) (value * 32767.0); break;
                    default: return false;
                }
            }
        frame->pts = start;
        if (! encoder.encode (frame, sink))
            return false;
    }
    return encoder.encode (nullptr, sink) && av_write_trailer (output.format) >= 0;
}

bool writeAudioWithCoverArt (const juce::File& file)
{
    // The cover: one JPEG from the encoder.
    Spec spec;
    Encoder encoder;
    if (! encoder.open (spec, false))
        return false;
    std::vector<uint8_t> jpeg;
    encoder.paint (7, true);
    encoder.frame->pts = 0;
    auto keep = [&] (AVPacket* packet)
    {
        // Copied because encode releases the packet as soon as this returns.
        jpeg.assign (packet->data, packet->data + packet->size);
        return true;
    };
    if (! encoder.encode (encoder.frame, keep) || ! encoder.encode (nullptr, keep) || jpeg.empty())
        return false;

    Output output;
    // The sound is added first, so it is stream 0, the index passed to writePcmPackets below.
    if (! output.create (file, "matroska") || ! addPcmStream (output, 1.0))
        return false;
    auto* cover = avformat_new_stream (output.format, nullptr);
    cover->codecpar->codec_type = AVMEDIA_TYPE_ATTACHMENT;
    cover->codecpar->codec_id = AV_CODEC_ID_MJPEG;
    // The attachment's bytes travel as extradata and are written with the header, so this stream
    // gets no packets. FFmpeg frees the block with the stream, hence its own allocator, and
    // expects the zeroed padding after the data.
    cover->codecpar->extradata = static_cast<uint8_t*> (av_mallocz (jpeg.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy (cover->codecpar->extradata, jpeg.data(), jpeg.size());
    cover->codecpar->extradata_size = (int) jpeg.size();
    av_dict_set (&cover->metadata, "filename", "cover.jpg", 0);
    av_dict_set (&cover->metadata, "mimetype", "image/jpeg", 0);
    if (! output.begin())
        return false;
    return writePcmPackets (output, 0, 1.0) && av_write_trailer (output.format) >= 0;
}

bool writeTruncatedCopy (const juce::File& source, const juce::File& copy)
{
    if (! source.copyFileTo (copy))
        return false;
    juce::FileOutputStream out (copy);
    // truncate cuts at the current position, so the stream is moved first. A source of 1001 bytes
    // leaves 500.
    return out.openedOk() && out.setPosition (source.getSize() / 2) && out.truncate().wasOk();
}

// Samples the centre of each cell, away from edges blurred by compression or scaling, so the
// picture may have any size. A valid but wholly black picture reads as 0, the same as frame 0.
std::optional<int> readFrameNumber (const juce::Image& image, int rotationDegrees)
{
    if (! image.isValid())
        return std::nullopt;
    int number = 0;
    for (int bit = 0; bit < gridSide * gridSide; ++bit)
    {
        // The cell's centre as a fraction of the unturned picture, then where it is shown.
        const float fx = ((float) (bit % gridSide) + 0.5f) / gridSide;
        const float fy = ((float) (bit / gridSide) + 0.5f) / gridSide;
        float sx = fx, sy = fy;
        switch (rotationDegrees)
        {
            // A clockwise quarter turn takes the top left cell (0.125, 0.125) to the top right, at
            // (0.875, 0.125). Angles other than the three listed are read as unturned.
            case 90: sx = 1.0f - fy; sy = fx; break;
            case 180: sx = 1.0f - fx; sy = 1.0f - fy; break;
            case 270: sx = fy; sy = 1.0f - fx; break;
            default: break;
        }
        const auto pixel = image.getPixelAt ((int) (sx * (float) image.getWidth()), (int) (sy * (float) image.getHeight()));
        if (pixel.getBrightness() > 0.5f)
            number |= 1 << bit;
    }
    return number;
}

// The name alone is the key: a second call with the same name gets the first file whatever its
// spec says, so each different spec needs its own name.
juce::File cachedVideo (const juce::String& name, const Spec& spec)
{
    struct Folder
    {
        juce::File folder = juce::File::createTempFile ("video-media");
        Folder() { folder.createDirectory(); }
        ~Folder() { folder.deleteRecursively(); }
    };
    static std::mutex mutex;
    static std::map<juce::String, bool> made;
    // Built on the first call and removed with its files when the process exits normally.
    static const Folder media;
    // Held while the file is written, so another thread asking for the same name waits for the
    // finished file.
    const std::lock_guard lock (mutex);
    auto file = media.folder.getChildFile (name);
    // A new name starts as false, and a failed write leaves it so: the next call tries again. The
    // path is returned either way, so a caller notices the failure on opening it.
    if (! made[name])
        made[name] = writeVideo (file, spec);
    return file;
}
} // namespace testmedia
