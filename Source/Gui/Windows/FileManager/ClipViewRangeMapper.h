#pragma once

#include <cstdint>

/** The clip extractor's mapping between samples of its view range [start, end] and x pixels
    across a width: the whole previewed file always spans the whole view, so there is no
    zoom and no scroll. A value; any thread. */
class ClipViewRangeMapper
{
public:
    ClipViewRangeMapper() = default;
    /** Takes the values when end >= start and width >= 0; otherwise all three are 0. */
    ClipViewRangeMapper (int64_t start, int64_t end, int width) noexcept;

    /** Takes the values under the constructor's condition; otherwise keeps the old ones. */
    void setRange (int64_t start, int64_t end, int width) noexcept;

    /** start < end and width > 0. */
    bool isValid() const noexcept { return startSample < endSample && widthPixels > 0; }

    /** ((min (sample, end) - start) / (end - start)) × width, 0 before the start; 0 when not
        valid. */
    float sampleToX (int64_t sample) const noexcept;
    /** start + round (clamp (x / width, 0, 1) × (end - start)), halves away from zero; the
        start when the range is empty or the width is 0. */
    int64_t xToSample (float x) const noexcept;

    int64_t getStartSample() const noexcept { return startSample; }
    int64_t getEndSample() const noexcept { return endSample; }
    int getWidth() const noexcept { return widthPixels; }

private:
    int64_t startSample = 0;
    int64_t endSample = 0;
    int widthPixels = 0;
};
