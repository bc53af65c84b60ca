#include "Platform/VideoDecoder.h"

#include "Platform/FFmpegLogs.h"
#include "Platform/LargePageMemory.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform
{
namespace
{
// Local files only, and only the demuxers of the usual camera and editing formats: a file
// from anywhere must not reach the network or one of the many rarely used parsers.
constexpr const char* protocolWhitelist = "file";
constexpr const char* formatWhitelist = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mxf,mpeg,mpegts";

struct FormatCloser
{
    void operator() (AVFormatContext* context) const { avformat_close_input (&context); }
};
struct CodecCloser
{
    void operator() (AVCodecContext* context) const { avcodec_free_context (&context); }
};
struct FrameFreer
{
    void operator() (AVFrame* frame) const { av_frame_free (&frame); }
};
struct PacketFreer
{
    void operator() (AVPacket* packet) const { av_packet_free (&packet); }
};
struct ScalerFreer
{
    void operator() (SwsContext* context) const { sws_freeContext (context); }
};

using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;

struct AbortFlag
{
    std::function<bool()> shouldAbort;

    static int callback (void* opaque)
    {
        const auto* self = static_cast<AbortFlag*> (opaque);
        return self->shouldAbort != nullptr && self->shouldAbort() ? 1 : 0;
    }
};

FormatPtr openFormat (const juce::File& file, AbortFlag* abortFlag)
{
    quietFFmpegLogs();
    if (file == juce::File() || ! file.existsAsFile())
        return {};

    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr)
        return {};
    if (abortFlag != nullptr)
        raw->interrupt_callback = {&AbortFlag::callback, abortFlag};

    AVDictionary* options = nullptr;
    av_dict_set (&options, "protocol_whitelist", protocolWhitelist, 0);
    av_dict_set (&options, "format_whitelist", formatWhitelist, 0);
    // "file:" keeps a path with a colon from naming another protocol.
    const auto url = ("file:" + file.getFullPathName()).toStdString();
    const int result = avformat_open_input (&raw, url.c_str(), nullptr, &options);
    av_dict_free (&options);
    if (result < 0)
        return {}; // avformat_open_input frees the context on failure

    FormatPtr format (raw);
    // A picture size the header claims is checked before any decoder sees the stream.
    for (unsigned i = 0; i < format->nb_streams; ++i)
    {
        const auto* parameters = format->streams[i]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO
            && (parameters->width > maxFrameSide || parameters->height > maxFrameSide))
            return {};
    }
    if (avformat_find_stream_info (format.get(), nullptr) < 0)
        return {};
    return format;
}

/** The first picture stream that is not an attached picture (cover art), or -1. */
int findPictureStream (const AVFormatContext& format)
{
    for (unsigned i = 0; i < format.nb_streams; ++i)
    {
        const auto* stream = format.streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0)
            return (int) i;
    }
    return -1;
}

double rateOf (AVRational rate)
{
    return rate.num > 0 && rate.den > 0 ? av_q2d (rate) : 0.0;
}

int rotationOf (const AVStream& stream)
{
    const auto* matrix = reinterpret_cast<const int32_t*> (av_stream_get_side_data (&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (matrix == nullptr)
        return 0;
    const double counterClockwise = av_display_rotation_get (matrix);
    if (! std::isfinite (counterClockwise))
        return 0;
    // The matrix turns counter-clockwise; the picture is shown turned clockwise by as much.
    int degrees = (int) std::lround (-counterClockwise / 90.0) * 90;
    degrees %= 360;
    return degrees < 0 ? degrees + 360 : degrees;
}

bool isAcceptedSize (int width, int height)
{
    return width > 0 && height > 0 && width <= maxFrameSide && height <= maxFrameSide;
}

std::optional<VideoStreamInfo> describe (const AVFormatContext& format, int streamIndex)
{
    const auto& stream = *format.streams[streamIndex];
    const auto* parameters = stream.codecpar;
    if (! isAcceptedSize (parameters->width, parameters->height))
        return std::nullopt;

    VideoStreamInfo info;
    info.rotationDegrees = rotationOf (stream);
    const bool quarterTurn = info.rotationDegrees == 90 || info.rotationDegrees == 270;
    info.width = quarterTurn ? parameters->height : parameters->width;
    info.height = quarterTurn ? parameters->width : parameters->height;
    info.frameRate = rateOf (stream.avg_frame_rate);
    if (info.frameRate <= 0.0)
        info.frameRate = rateOf (stream.r_frame_rate);
    if (stream.duration > 0 && stream.duration != AV_NOPTS_VALUE)
        info.durationSeconds = (double) stream.duration * av_q2d (stream.time_base);
    else if (format.duration > 0 && format.duration != AV_NOPTS_VALUE)
        info.durationSeconds = (double) format.duration / AV_TIME_BASE;
    if (! std::isfinite (info.durationSeconds) || info.durationSeconds < 0.0)
        info.durationSeconds = 0.0;
    if (! std::isfinite (info.frameRate))
        info.frameRate = 0.0;
    return info;
}

/** The size that fits the picture within the limits, aspect kept, never larger. */
std::pair<int, int> fitWithin (int width, int height, int maxWidth, int maxHeight)
{
    double scale = 1.0;
    if (maxWidth > 0 && width > maxWidth)
        scale = std::min (scale, (double) maxWidth / width);
    if (maxHeight > 0 && height > maxHeight)
        scale = std::min (scale, (double) maxHeight / height);
    if (scale >= 1.0)
        return {width, height};
    return {std::max (1, (int) std::lround (width * scale)), std::max (1, (int) std::lround (height * scale))};
}

int swsColourSpace (AVColorSpace space, int height)
{
    switch (space)
    {
        case AVCOL_SPC_BT709: return SWS_CS_ITU709;
        case AVCOL_SPC_FCC: return SWS_CS_FCC;
        case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
        default: return height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601; // the usual guess for untagged video
    }
}

bool isFullRange (const AVFrame& frame)
{
    switch ((AVPixelFormat) frame.format)
    {
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ411P: return true;
        default: return frame.color_range == AVCOL_RANGE_JPEG;
    }
}

//==============================================================================
/** ARGB pixels in large pages, made resident in one go. A frame is written once in full by
    the conversion: in fresh small pages that costs a page fault per 4 KiB, which made the
    reader several times slower than the decoding whenever it kept its frames (each one new
    memory) instead of writing into the same one again. */
class LargePagePixelData final : public juce::ImagePixelData
{
public:
    /** A frame image: in large pages when it fills one at least, else an ordinary one
        (a small picture would waste most of a large page). */
    static juce::Image makeImage (int width, int height)
    {
        if ((size_t) std::max (1, width) * (size_t) std::max (1, height) * 4 < LargePageMemory::granularity)
            return juce::Image (juce::Image::ARGB, width, height, false);
        return juce::Image (create (width, height));
    }

    /** Null when the system has no memory for it. */
    static juce::ImagePixelData::Ptr create (int width, int height)
    {
        const auto lineStride = 4 * std::max (1, width);
        auto memory = LargePageMemory::allocate ((size_t) lineStride * (size_t) std::max (1, height));
        if (memory == nullptr)
            return nullptr;
        memory->makeResident();
        return *new LargePagePixelData (width, height, lineStride, std::move (memory));
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                               juce::Image::BitmapData::ReadWriteMode mode) override
    {
        const auto offset = (size_t) x * 4 + (size_t) y * (size_t) lineStride;
        bitmap.data = static_cast<juce::uint8*> (memory->getData()) + offset;
        bitmap.size = (size_t) height * (size_t) lineStride - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = 4;
        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    juce::ImagePixelData::Ptr clone() override
    {
        auto copy = create (width, height);
        if (copy == nullptr)
            return nullptr;
        auto* target = static_cast<LargePagePixelData*> (copy.get());
        std::memcpy (target->memory->getData(), memory->getData(), (size_t) height * (size_t) lineStride);
        return copy;
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

private:
    LargePagePixelData (int width, int height, int stride, std::unique_ptr<LargePageMemory> pixels)
        : juce::ImagePixelData (juce::Image::ARGB, width, height), lineStride (stride), memory (std::move (pixels))
    {
    }

    const int lineStride;
    const std::unique_ptr<LargePageMemory> memory;
};

//==============================================================================
/** The decoder's own picture buffers, one block of large pages per picture holding every
    plane, made resident in one call. A decoder fills its pool of buffers as it starts, and
    in fresh small pages (the library's own) each one cost a page fault per 4 KiB: a fifth of
    a second before the first picture of a 1080p file. Pictures smaller than a large page,
    formats with a palette or in hardware, and decoders that place their buffers themselves
    keep the library's buffers. */
class LargePageFramePool
{
public:
    LargePageFramePool() = default;
    ~LargePageFramePool() { av_buffer_pool_uninit (&pool); } // buffers still out free themselves

    /** Becomes the context's source of picture buffers; the context must not outlive it. */
    void attach (AVCodecContext& context)
    {
        context.opaque = this;
        context.get_buffer2 = &getBuffer;
    }

private:
    static int getBuffer (AVCodecContext* context, AVFrame* frame, int flags)
    {
        auto* self = static_cast<LargePageFramePool*> (context->opaque);
        if (self != nullptr && (context->codec->capabilities & AV_CODEC_CAP_DR1) != 0 && self->take (*context, *frame))
            return 0;
        return avcodec_default_get_buffer2 (context, frame, flags);
    }

    /** Lays the planes out as the library's own buffers are: the size rounded up for the
        codec, each line size a multiple of its plane's alignment, padding after each plane. */
    bool take (AVCodecContext& context, AVFrame& frame)
    {
        const auto format = (AVPixelFormat) frame.format;
        const auto* description = av_pix_fmt_desc_get (format);
        if (description == nullptr || (description->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL)) != 0)
            return false;

        int width = frame.width, height = frame.height;
        int alignments[AV_NUM_DATA_POINTERS] = {};
        avcodec_align_dimensions2 (&context, &width, &height, alignments);
        int lineSizes[4] = {};
        for (;;)
        {
            if (width <= 0 || width > 2 * maxFrameSide || av_image_fill_linesizes (lineSizes, format, width) < 0)
                return false;
            bool aligned = true;
            for (int i = 0; i < 4; ++i)
                aligned = aligned && (alignments[i] <= 0 || lineSizes[i] % alignments[i] == 0);
            if (aligned)
                break;
            width += width & ~(width - 1); // the next try: the lowest set bit doubled
        }
        ptrdiff_t strides[4] = {lineSizes[0], lineSizes[1], lineSizes[2], lineSizes[3]};
        size_t planeSizes[4] = {};
        if (av_image_fill_plane_sizes (planeSizes, format, height, strides) < 0)
            return false;

        size_t offsets[4] = {};
        size_t total = 0;
        for (int i = 0; i < 4; ++i)
        {
            offsets[i] = total;
            if (planeSizes[i] > 0)
                total += (planeSizes[i] + planePadding + planeAlignment - 1) / planeAlignment * planeAlignment;
        }
        if (total < LargePageMemory::granularity)
            return false;

        const std::lock_guard<std::mutex> guard (mutex);
        if (pool == nullptr || total != poolBufferSize)
        {
            av_buffer_pool_uninit (&pool);
            pool = av_buffer_pool_init2 (total, nullptr, &allocate, nullptr);
            poolBufferSize = total;
        }
        if (pool == nullptr)
            return false;
        frame.buf[0] = av_buffer_pool_get (pool);
        if (frame.buf[0] == nullptr)
            return false;
        for (int i = 0; i < 4; ++i)
        {
            frame.data[i] = planeSizes[i] > 0 ? frame.buf[0]->data + offsets[i] : nullptr;
            frame.linesize[i] = planeSizes[i] > 0 ? lineSizes[i] : 0;
        }
        frame.extended_data = frame.data;
        return true;
    }

    static AVBufferRef* allocate (void*, size_t size)
    {
        auto memory = LargePageMemory::allocate (size);
        if (memory == nullptr)
            return nullptr;
        memory->makeResident();
        auto* buffer = av_buffer_create (static_cast<uint8_t*> (memory->getData()), size, &release, memory.get(), 0);
        if (buffer != nullptr)
            memory.release(); // the buffer owns it now
        return buffer;
    }

    static void release (void* memory, uint8_t*) { delete static_cast<LargePageMemory*> (memory); }

    // As the library's own buffers: planes on 64-byte boundaries, padding for readers that
    // run a little past a plane's end.
    static constexpr size_t planeAlignment = 64;
    static constexpr size_t planePadding = 16 + 64;

    std::mutex mutex; // buffers may be asked for from the decoder's frame threads
    AVBufferPool* pool = nullptr;
    size_t poolBufferSize = 0;

    JUCE_DECLARE_NON_COPYABLE (LargePageFramePool)
};

//==============================================================================
class FfmpegVideoDecoder final : public VideoDecoder
{
public:
    FfmpegVideoDecoder() = default;

    bool open (const juce::File& file, Threading threading, std::function<bool()> shouldAbort)
    {
        abortFlag.shouldAbort = std::move (shouldAbort);
        format = openFormat (file, &abortFlag);
        if (format == nullptr)
            return false;
        streamIndex = findPictureStream (*format);
        if (streamIndex < 0)
            return false;
        auto described = describe (*format, streamIndex);
        if (! described)
            return false;
        info = *described;
        stream = format->streams[streamIndex];
        timeBase = stream->time_base;
        if (timeBase.num <= 0 || timeBase.den <= 0)
            return false;
        startTime = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        frameDuration = info.frameRate > 0.0 ? 1.0 / info.frameRate : 0.0;

        // Only the chosen stream's packets are read.
        for (unsigned i = 0; i < format->nb_streams; ++i)
            format->streams[i]->discard = (int) i == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

        const AVCodec* codec = avcodec_find_decoder (stream->codecpar->codec_id);
        if (codec == nullptr)
            return false;
        codecContext.reset (avcodec_alloc_context3 (codec));
        if (codecContext == nullptr || avcodec_parameters_to_context (codecContext.get(), stream->codecpar) < 0)
            return false;
        codecContext->pkt_timebase = timeBase;
        framePool.attach (*codecContext);
        // Frame threads add a frame of latency each: two keep 1080p far above real time while a
        // seek still shows its picture soon.
        codecContext->thread_count = (int) std::clamp (std::thread::hardware_concurrency(), 1u, threading == Threading::frames ? 2u : 4u);
        codecContext->thread_type = threading == Threading::frames ? FF_THREAD_FRAME : FF_THREAD_SLICE;
        if (avcodec_open2 (codecContext.get(), codec, nullptr) < 0)
            return false;

        frame.reset (av_frame_alloc());
        packet.reset (av_packet_alloc());
        return frame != nullptr && packet != nullptr;
    }

    const VideoStreamInfo& getInfo() const noexcept override { return info; }

    bool seekTo (double seconds) override
    {
        if (! std::isfinite (seconds))
            return false;
        seconds = std::max (0.0, seconds);
        const int64_t target = toTimestamp (seconds);
        endOfStream = false;
        drained = false;
        if (av_seek_frame (format.get(), streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0
            && avformat_seek_file (format.get(), streamIndex, INT64_MIN, target, target, 0) < 0)
            return false;
        avcodec_flush_buffers (codecContext.get());
        av_packet_unref (packet.get());
        packetPending = false;
        skipUntilSeconds = seconds;
        lastFrameSeconds.reset();
        return true;
    }

    void skipUntil (double seconds) override
    {
        if (std::isfinite (seconds))
            skipUntilSeconds = seconds;
    }

    std::optional<Frame> decodeNextFrame (int maxWidth, int maxHeight, juce::Image reuse) override
    {
        while (receiveFrame())
        {
            const double seconds = frameSeconds();
            // A frame that ends at or before the target does not cover it: skip it without
            // converting. A hundredth of a frame absorbs rounding in the caller's time.
            if (endsBeforeTarget (seconds))
            {
                av_frame_unref (frame.get());
                continue;
            }
            skipUntilSeconds.reset();
            lastFrameSeconds = seconds;
            Frame result {seconds, convert (maxWidth, maxHeight, std::move (reuse))};
            av_frame_unref (frame.get());
            return result;
        }
        return std::nullopt;
    }

    juce::Image decodeFrameAt (double seconds, int maxWidth, int maxHeight) override
    {
        // A time shortly after the last frame decodes on from there: stills of consecutive
        // frames cost one frame each, not a seek back to the keyframe each.
        const bool onward = lastFrameSeconds && frameDuration > 0.0 && seconds > *lastFrameSeconds
                            && seconds - *lastFrameSeconds <= forwardDecodeSeconds && ! endOfStream;
        if (onward)
            skipUntilSeconds = seconds;
        else if (! seekTo (seconds))
            return {};
        if (auto decoded = decodeNextFrame (maxWidth, maxHeight, {}))
        {
            // Past the end of the stream the last frame does not cover the time.
            if (frameDuration > 0.0 && decoded->seconds + frameDuration <= seconds - frameDuration * 0.01)
                return {};
            return decoded->image;
        }
        return {};
    }

private:
    int64_t toTimestamp (double seconds) const
    {
        return startTime + (int64_t) std::llround (seconds * timeBase.den / timeBase.num);
    }

    double frameSeconds() const
    {
        int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            pts = frame->pts;
        if (pts == AV_NOPTS_VALUE)
            return 0.0;
        return (double) (pts - startTime) * av_q2d (timeBase);
    }

    bool aborted() const { return abortFlag.shouldAbort != nullptr && abortFlag.shouldAbort(); }

    /** Whether a frame at the time ends at or before the time being skipped to (the rule
        decodeNextFrame skips frames by). */
    bool endsBeforeTarget (double seconds) const
    {
        return skipUntilSeconds && frameDuration > 0.0 && seconds + frameDuration <= *skipUntilSeconds + frameDuration * 0.01;
    }

    bool endsBeforeTarget (const AVPacket& picturePacket) const
    {
        return picturePacket.pts != AV_NOPTS_VALUE
               && endsBeforeTarget ((double) (picturePacket.pts - startTime) * av_q2d (timeBase));
    }

    /** Decodes until a frame is in `frame`; false at the end, on failure or when aborted. */
    bool receiveFrame()
    {
        for (;;)
        {
            if (aborted())
                return false;
            const int received = avcodec_receive_frame (codecContext.get(), frame.get());
            if (received == 0)
            {
                if (! isAcceptedSize (frame->width, frame->height))
                {
                    // A stream that changes to a size the header did not admit is refused.
                    av_frame_unref (frame.get());
                    return false;
                }
                return true;
            }
            if (received != AVERROR (EAGAIN))
                return false; // AVERROR_EOF after draining, or a decoding failure
            if (drained)
                return false;
            if (! sendNextPacket())
                return false;
        }
    }

    /** Feeds the decoder one packet of the stream (the end of the stream once). A packet the
        decoder cannot take yet (its frame threads are all busy) is kept and offered again
        after the next frame was taken out. */
    bool sendNextPacket()
    {
        for (;;)
        {
            if (aborted())
                return false;
            if (! packetPending)
            {
                const int read = av_read_frame (format.get(), packet.get());
                if (read < 0)
                {
                    endOfStream = true;
                    drained = true;
                    return avcodec_send_packet (codecContext.get(), nullptr) >= 0;
                }
                if (packet->stream_index != streamIndex)
                {
                    av_packet_unref (packet.get());
                    continue;
                }
                packetPending = true;
            }
            // On the way to a target, a frame that ends before it and that no other frame
            // refers to is not decoded at all (it would be skipped once decoded).
            codecContext->skip_frame = endsBeforeTarget (*packet) ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
            const int sent = avcodec_send_packet (codecContext.get(), packet.get());
            if (sent == AVERROR (EAGAIN))
                return true; // taken after the decoder gave a frame out
            av_packet_unref (packet.get());
            packetPending = false;
            // A damaged packet is skipped; the decoder recovers at the next keyframe.
            if (sent >= 0 || sent == AVERROR_INVALIDDATA)
                return true;
            return false;
        }
    }

    juce::Image convert (int maxWidth, int maxHeight, juce::Image reuse = {})
    {
        const int sourceWidth = frame->width;
        const int sourceHeight = frame->height;
        const bool quarterTurn = info.rotationDegrees == 90 || info.rotationDegrees == 270;
        const auto [shownWidth, shownHeight] = fitWithin (quarterTurn ? sourceHeight : sourceWidth,
                                                          quarterTurn ? sourceWidth : sourceHeight, maxWidth, maxHeight);
        const int scaledWidth = quarterTurn ? shownHeight : shownWidth;
        const int scaledHeight = quarterTurn ? shownWidth : shownHeight;

        const bool scaling = scaledWidth != sourceWidth || scaledHeight != sourceHeight;
        auto* context = sws_getCachedContext (scaler.release(), sourceWidth, sourceHeight, (AVPixelFormat) frame->format,
                                              scaledWidth, scaledHeight, AV_PIX_FMT_BGRA,
                                              scaling ? SWS_BILINEAR : SWS_POINT, nullptr, nullptr, nullptr);
        scaler.reset (context);
        if (context == nullptr)
            return {};
        const int space = swsColourSpace (frame->colorspace, sourceHeight);
        sws_setColorspaceDetails (context, sws_getCoefficients (space), isFullRange (*frame) ? 1 : 0,
                                  sws_getCoefficients (SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);

        const bool reusable = reuse.isValid() && reuse.getFormat() == juce::Image::ARGB && reuse.getWidth() == shownWidth
                              && reuse.getHeight() == shownHeight && reuse.getReferenceCount() == 1;
        juce::Image image = reusable ? std::move (reuse) : LargePagePixelData::makeImage (shownWidth, shownHeight);
        if (! image.isValid())
            return {};
        if (info.rotationDegrees == 0)
        {
            juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
            uint8_t* planes[4] = {pixels.data, nullptr, nullptr, nullptr};
            int strides[4] = {pixels.lineStride, 0, 0, 0};
            if (sws_scale (context, frame->data, frame->linesize, 0, sourceHeight, planes, strides) != scaledHeight)
                return {};
            return image;
        }

        // Rotated: convert into a kept buffer, then turn while copying into the image.
        const size_t rowBytes = (size_t) scaledWidth * 4;
        turnBuffer.resize (rowBytes * (size_t) scaledHeight);
        uint8_t* planes[4] = {turnBuffer.data(), nullptr, nullptr, nullptr};
        int strides[4] = {(int) rowBytes, 0, 0, 0};
        if (sws_scale (context, frame->data, frame->linesize, 0, sourceHeight, planes, strides) != scaledHeight)
            return {};

        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < shownHeight; ++y)
        {
            auto* out = reinterpret_cast<uint32_t*> (pixels.getLinePointer (y));
            for (int x = 0; x < shownWidth; ++x)
            {
                int sx = x, sy = y;
                switch (info.rotationDegrees)
                {
                    case 90: sx = y; sy = scaledHeight - 1 - x; break;
                    case 180: sx = scaledWidth - 1 - x; sy = scaledHeight - 1 - y; break;
                    case 270: sx = scaledWidth - 1 - y; sy = x; break;
                    default: break;
                }
                std::memcpy (out + x, turnBuffer.data() + (size_t) sy * rowBytes + (size_t) sx * 4, 4);
            }
        }
        return image;
    }

    AbortFlag abortFlag;
    LargePageFramePool framePool; // outlives the codec context below
    FormatPtr format;
    std::unique_ptr<AVCodecContext, CodecCloser> codecContext;
    std::unique_ptr<AVFrame, FrameFreer> frame;
    std::unique_ptr<AVPacket, PacketFreer> packet;
    std::unique_ptr<SwsContext, ScalerFreer> scaler;
    std::vector<uint8_t> turnBuffer;
    AVStream* stream = nullptr;
    int streamIndex = -1;
    AVRational timeBase {0, 1};
    int64_t startTime = 0;
    double frameDuration = 0.0;
    std::optional<double> skipUntilSeconds;
    std::optional<double> lastFrameSeconds;
    static constexpr double forwardDecodeSeconds = 0.5;
    bool endOfStream = false;
    bool drained = false;
    bool packetPending = false;
    VideoStreamInfo info;
};
} // namespace

std::optional<VideoStreamInfo> probeVideoFile (const juce::File& file)
{
    auto format = openFormat (file, nullptr);
    if (format == nullptr)
        return std::nullopt;
    const int index = findPictureStream (*format);
    if (index < 0)
        return std::nullopt;
    return describe (*format, index);
}

std::unique_ptr<VideoDecoder> VideoDecoder::open (const juce::File& file, Threading threading, std::function<bool()> shouldAbort)
{
    auto decoder = std::make_unique<FfmpegVideoDecoder>();
    if (! decoder->open (file, threading, std::move (shouldAbort)))
        return nullptr;
    return decoder;
}
} // namespace platform
