#pragma once

#include "Platform/VideoDecoder.h"
#include "Video/VideoThumbnailProvider.h"

/** Stills from the platform decoder, opened with slice threads for short latency. Used by
    one thread at a time. */
class VideoThumbnailProvider_FFmpeg : public VideoThumbnailProvider
{
public:
    explicit VideoThumbnailProvider_FFmpeg (std::function<bool()> shouldAbort);

    void setVideoFile (const VideoFile& videoFile) override;
    juce::Image getFrameAtSeconds (double seconds) override;
    bool isReady() const override { return decoder != nullptr; }
    void setMaxStillSize (int width, int height) override;

private:
    std::function<bool()> shouldAbort;
    std::unique_ptr<platform::VideoDecoder> decoder;
    int maxWidth = 0;
    int maxHeight = 0;
};
