#include "Video/VideoBackend.h"

#include <cmath>

namespace
{
bool ratesAgree (double projectRate, double streamRate) noexcept
{
    return streamRate > 0.0 && std::abs (projectRate / streamRate - 1.0) <= 0.001;
}
} // namespace

int64_t frameIndexForSeconds (double seconds, double projectRate, double streamRate) noexcept
{
    if (! (projectRate > 0.0) || ! std::isfinite (seconds))
        return 0;
    if (ratesAgree (projectRate, streamRate))
        return (int64_t) std::llround (seconds * streamRate);
    // A millionth of a frame absorbs the rounding of time stamps stored in a time base.
    return (int64_t) std::floor (seconds * projectRate + 1.0e-6);
}

double secondsForFrameIndex (int64_t frame, double projectRate, double streamRate) noexcept
{
    if (! (projectRate > 0.0))
        return 0.0;
    return (double) frame / (ratesAgree (projectRate, streamRate) ? streamRate : projectRate);
}
