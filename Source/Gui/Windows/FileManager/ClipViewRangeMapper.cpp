/*
 * Converts linearly between sample positions and x pixels over one stored range and width, and
 * clamps both ways, so a result does not leave the view.
 */
#include "Gui/Windows/FileManager/ClipViewRangeMapper.h"

#include <algorithm>
#include <cmath>

ClipViewRangeMapper::ClipViewRangeMapper (int64_t start, int64_t end, int width) noexcept
{
    // Goes through setRange so that refused values leave the zero defaults in place.
    setRange (start, end, width);
}

void ClipViewRangeMapper::setRange (int64_t start, int64_t end, int width) noexcept
{
    if (end < start || width < 0)
        return;
    startSample = start;
    endSample = end;
    widthPixels = width;
}

float ClipViewRangeMapper::sampleToX (int64_t sample) const noexcept
{
    if (! isValid() || sample < startSample)
        return 0.0f;
    const auto span = (double) (endSample - startSample);
    // With range 100 to 300 and width 50, sample 200 gives 100 / 200 * 50 = 25.
    return (float) ((double) (std::min (sample, endSample) - startSample) / span * (double) widthPixels);
}

int64_t ClipViewRangeMapper::xToSample (float x) const noexcept
{
    if (startSample >= endSample || widthPixels <= 0)
        return startSample;
    const auto fraction = std::clamp ((double) x / (double) widthPixels, 0.0, 1.0);
    return startSample + (int64_t) std::llround (fraction * (double) (endSample - startSample));
}
