// The video decoder over any bytes at a video file's path: the probe, opening with a decoder,
// a run of frames from the start and an exact still in the middle. Whatever the bytes, each
// step either fails cleanly or gives pictures within the size limit.
//
// Seeds: tiny MJPEG and H.264 files in each accepted container (a rotated one among them) and
// the video tests' bad files (audio only, cover art only, a header claiming 100000 x 100000, a
// file cut off halfway), all written by the tests' media writer when MakeFuzzSeeds runs:
//   scripts/fuzz 60 VideoFileFuzz
// makes them in build/fuzz/seeds/VideoFileFuzz and fuzzes for 60 s; alone, the seeds are
// `build/fuzz/Fuzz/MakeFuzzSeeds <folder>` (into <folder>/VideoFileFuzz).

#include "FuzzSupport.h"

#include "Platform/VideoDecoder.h"
#include "Video/VideoFileMetadataReader.h"

#include <cstdlib>

namespace
{
void checkPicture (const juce::Image& image)
{
    if (image.isValid() && (image.getWidth() > platform::maxFrameSide || image.getHeight() > platform::maxFrameSide))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Matroska's extension: its demuxer probes the content, as does every other whitelisted one.
    const auto file = fuzz::scratchFolder().getChildFile ("video.mkv");
    if (! fuzz::writeInput (file, data, size))
        return 0;

    VideoFileMetadataReader::probe (file, 25.0);
    auto decoder = platform::VideoDecoder::open (file, platform::VideoDecoder::Threading::slices);
    if (decoder == nullptr)
        return 0;
    for (int i = 0; i < 8; ++i)
    {
        auto frame = decoder->decodeNextFrame (256, 256);
        if (! frame)
            break;
        checkPicture (frame->image);
    }
    checkPicture (decoder->decodeFrameAt (decoder->getInfo().durationSeconds * 0.5, 128, 128));
    return 0;
}
