#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <utility>

class Edit;
namespace juce
{
class Component;
}

/** Translates between session samples and the x pixels of a view of a given width, from
    the horizontal view (start and zoom) the edit state holds at construction. A cheap
    value made for one paint or one mouse event; it keeps nothing between uses.

    The view covers the closed interval [getViewStartSample, getViewEndSample]; the end maps
    to x = width. A mapper with a zero or negative width or zoom is invalid and every
    operation then gives a neutral answer.

    Message thread only (it reads the edit state).
*/
class ViewRangeMapper
{
public:
    /** A snapshot of the edit's view for that width. */
    ViewRangeMapper (const Edit& edit, float widthPixels);

    /** The same, with the component's current width. */
    static ViewRangeMapper fromComponent (const Edit& edit, const juce::Component& component);
    static ViewRangeMapper createChecked (const Edit& edit, float widthPixels) { return {edit, widthPixels}; }

    /** A mapper from explicit view values (start as stored, samples per pixel, width). */
    static ViewRangeMapper fromValues (double viewStartSampleF, double samplesPerPixel, float widthPixels);

    bool isValid() const noexcept { return viewLengthSamplesF > 0.0 && widthPixels > 0.0f; }

    /** The sample clamped into the view, as x; it may lie up to one sample's width outside
        [0, width] because the clamp uses the rounded start and the position the stored one. */
    float sampleToX (int64_t sample) const noexcept;
    /** x clamped to [0, width], as the nearest sample. */
    int64_t xToSample (float x) const noexcept;
    int64_t clampSample (int64_t sample) const noexcept;
    /** Both ends clamped, in the order given. */
    std::pair<int64_t, int64_t> clampRangeToView (int64_t a, int64_t b) const noexcept;
    /** True when the range overlaps the view by more than a touch at an edge. */
    bool isRangeVisible (int64_t a, int64_t b) const noexcept;
    /** The x span of the part of the range inside the view; empty when none is. */
    std::optional<std::pair<float, float>> getClampedPixelRange (int64_t a, int64_t b) const noexcept;

    int64_t getViewStartSample() const noexcept { return viewStartSample; }
    int64_t getViewEndSample() const noexcept { return viewEndSample; }
    int64_t getViewLengthSamples() const noexcept { return viewLengthSamples; }

private:
    //==============================================================================
    ViewRangeMapper (double startF, double samplesPerPixel, float width, bool);
    float unclampedX (int64_t sample) const noexcept;

    double viewStartSampleF = 0.0;
    double viewLengthSamplesF = 0.0;
    int64_t viewStartSample = 0;
    int64_t viewEndSample = 0;
    int64_t viewLengthSamples = 1;
    float widthPixels = 0.0f;
};
