/*
 * Probes a video file and turns its duration into whole frames at the caller's rate.
 */
#include "Video/VideoFileMetadataReader.h"

#include "Platform/VideoDecoder.h"

#include <cmath>

std::optional<VideoFileMetadataReader::Metadata> VideoFileMetadataReader::probe (const juce::File& file, double fps)
{
    if (! (fps > 0.0) || file == juce::File())
        return std::nullopt;
    const auto info = platform::probeVideoFile (file);
    if (! info || ! std::isfinite (info->durationSeconds) || ! (info->durationSeconds > 0.0))
        return std::nullopt;
    const double frames = std::round (fps * info->durationSeconds); // halves away from zero
    // 0.01 s at 25 fps rounds to 0 frames and is refused; the upper bound keeps the cast within
    // int64_t.
    if (! (frames >= 1.0) || frames > 9.0e15)
        return std::nullopt;
    return Metadata {file.getFileNameWithoutExtension(), (int64_t) frames};
}
