#include "Video/VideoThumbnailProvider_FFmpeg.h"

#include "Model/VideoFile.h"
#include "Platform/ProcessMemory.h"

std::unique_ptr<VideoThumbnailProvider> createVideoThumbnailProvider (std::function<bool()> shouldAbort)
{
    return std::make_unique<VideoThumbnailProvider_FFmpeg> (std::move (shouldAbort));
}

void prepareStillWorkerThread (const std::function<bool()>& shouldStop)
{
    // Measured on a 1080p H.264 still: 8 MB readied left some 150 of the pages its tables,
    // pictures and conversion take on the asking thread fresh, 16 MB about 20. The decoder's
    // slice threads take little of their own.
    platform::prefaultThreadHeap (16 * 1024 * 1024, shouldStop);
}

VideoThumbnailProvider_FFmpeg::VideoThumbnailProvider_FFmpeg (std::function<bool()> abort) : shouldAbort (std::move (abort)) {}

void VideoThumbnailProvider_FFmpeg::setVideoFile (const VideoFile& videoFile)
{
    decoder.reset();
    decoder = platform::VideoDecoder::open (videoFile.getFile(), platform::VideoDecoder::Threading::slices, shouldAbort);
}

juce::Image VideoThumbnailProvider_FFmpeg::getFrameAtSeconds (double seconds)
{
    if (decoder == nullptr)
        return {};
    return decoder->decodeFrameAt (seconds, maxWidth, maxHeight);
}

void VideoThumbnailProvider_FFmpeg::setMaxStillSize (int width, int height)
{
    maxWidth = std::max (0, width);
    maxHeight = std::max (0, height);
}
