#include "Video/VideoThumbnailProvider_FFmpeg.h"

#include "Model/VideoFile.h"

std::unique_ptr<VideoThumbnailProvider> createVideoThumbnailProvider (std::function<bool()> shouldAbort)
{
    return std::make_unique<VideoThumbnailProvider_FFmpeg> (std::move (shouldAbort));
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
