/*
 * Maps samples to pixels and back with two copies of the view: the fractional start and length
 * place things precisely, while the rounded start and end serve for clamping and visibility tests.
 * The public constructor and both factories end in the private constructor, which derives all of
 * these values once. The public conversions test isValid before any division, so unclampedX relies
 * on its callers for that.
 */
#include "Editing/ViewRangeMapper.h"

#include "Model/Edit.h"
#include "Model/EditState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>

namespace
{
// Halves away from zero, as the edit state rounds its own view start.
int64_t roundViewSample (double value) noexcept
{
    return (int64_t) std::llround (value);
}
} // namespace

ViewRangeMapper::ViewRangeMapper (double startF, double samplesPerPixel, float width, bool)
    : viewStartSampleF (startF), viewLengthSamplesF (samplesPerPixel * (double) width),
      viewStartSample (roundViewSample (startF)), widthPixels (width)
{
    // At least one sample, so that the end lies past the start even at deep zoom: 0.001 samples
    // per pixel over 400 pixels is 0.4, which rounds to 0 and is raised to 1. isValid looks at the
    // unrounded length instead.
    viewLengthSamples = std::max<int64_t> (1, roundViewSample (viewLengthSamplesF));
    viewEndSample = viewStartSample + viewLengthSamples;
}

ViewRangeMapper::ViewRangeMapper (const Edit& edit, float width)
    : ViewRangeMapper (edit.getEditState().getViewStartSampleF(), edit.getEditState().getSamplesPerPixel(), width,
                       true)
{
}

ViewRangeMapper ViewRangeMapper::fromComponent (const Edit& edit, const juce::Component& component)
{
    return {edit, (float) component.getWidth()};
}

ViewRangeMapper ViewRangeMapper::fromValues (double viewStartSampleF, double samplesPerPixel, float widthPixels)
{
    return {viewStartSampleF, samplesPerPixel, widthPixels, true};
}

float ViewRangeMapper::unclampedX (int64_t sample) const noexcept
{
    // The subtraction is done in double and only the result is narrowed. A float holds whole
    // numbers exactly only up to 16777216, under six minutes at 48000 Hz.
    return (float) (((double) sample - viewStartSampleF) / viewLengthSamplesF * (double) widthPixels);
}

float ViewRangeMapper::sampleToX (int64_t sample) const noexcept
{
    if (! isValid())
        return 0.0f;
    // With a stored start of 100.4 the clamp lets sample 100 through, which at 0.5 samples per
    // pixel lands at x = -0.8.
    return unclampedX (clampSample (sample));
}

int64_t ViewRangeMapper::xToSample (float x) const noexcept
{
    if (! isValid())
        return viewStartSample;
    // std::clamp would pass a NaN through, and llround has no defined result for one.
    const float clampedX = std::isnan (x) ? 0.0f : std::clamp (x, 0.0f, widthPixels);
    const float ratio = clampedX / widthPixels;
    // With a start of 1000, 100 samples per pixel and a width of 800, x = 400 gives ratio 0.5 and
    // sample 41000.
    return roundViewSample (std::fma ((double) ratio, viewLengthSamplesF, viewStartSampleF));
}

int64_t ViewRangeMapper::clampSample (int64_t sample) const noexcept
{
    if (! isValid())
        return viewStartSample;
    return std::clamp (sample, viewStartSample, viewEndSample);
}

std::pair<int64_t, int64_t> ViewRangeMapper::clampRangeToView (int64_t a, int64_t b) const noexcept
{
    if (! isValid())
        return {viewStartSample, viewStartSample};
    return {clampSample (a), clampSample (b)};
}

bool ViewRangeMapper::isRangeVisible (int64_t a, int64_t b) const noexcept
{
    // The comparisons are strict: in a view from 1000 to 2000 the range 500 to 1000 is not
    // visible. An empty range strictly inside the view, such as 1500 to 1500, does count.
    return isValid() && std::max (a, b) > viewStartSample && std::min (a, b) < viewEndSample;
}

std::optional<std::pair<float, float>> ViewRangeMapper::getClampedPixelRange (int64_t a, int64_t b) const noexcept
{
    if (! isValid())
        return std::nullopt;
    const auto lo = clampSample (std::min (a, b));
    const auto hi = clampSample (std::max (a, b));
    // A range wholly outside collapses onto one edge: in a view ending at 2000, 2500 to 3000
    // becomes 2000 to 2000. Empty ranges end here too.
    if (hi <= lo)
        return std::nullopt;
    return std::make_pair (unclampedX (lo), unclampedX (hi));
}
