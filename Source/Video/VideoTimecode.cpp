/*
 * Splits a frame count into clock fields by plain division, with no drop-frame counting.
 */
#include "Video/VideoTimecode.h"

#include <cmath>

juce::String formatFrameTimecode (int64_t frames, double frameRate)
{
    const double r = frameRate > 0.0 ? frameRate : 30.0;
    const auto secs = (int64_t) std::floor ((double) frames / r);
    auto remainder = (int64_t) std::llround ((double) frames - (double) secs * r);
    // At 29.97, frame 59 is second 1 with remainder 29, equal to floor (29.97), so it reads
    // 00:00:01:00.
    if (remainder >= (int64_t) std::floor (r))
        remainder = 0;
    const int64_t hours = secs / 3600;
    const int64_t minutes = secs / 60 - hours * 60;
    const int64_t seconds = secs % 60;
    return juce::String::formatted ("%02d:%02d:%02d:%02d", (int) hours, (int) minutes, (int) seconds, (int) remainder);
}
