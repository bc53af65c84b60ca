#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The lane of one automatable parameter. Not thread-safe: its only owner, the
// automation manager, reaches it under its automation data mutex (message thread).

/** One automation lane: the committed curve that playback follows and that is saved, and
    the preview layer that a running automation pass writes before it is committed.

    Both lists are always sorted by ascending sample, hold at most one point per sample,
    and hold only samples >= 0 and values in [0, 1]. Values are normalised; the parameter's
    definition maps them to plain units. */
class Automation
{
public:
    /** One point of a lane. */
    struct Point
    {
        juce::int64 sample = 0; ///< position on the session timeline, in samples
        float value = 0.0f;     ///< normalised value, 0 to 1
    };

    /** An empty lane: no committed point, no preview point. */
    Automation() = default;

    //==============================================================================
    /** The committed curve. */
    const std::vector<Point>& getAutomationPoints() const noexcept { return automationPoints; }

    /** The preview layer: points written by the current pass, not yet committed. */
    const std::vector<Point>& getPreviewPoints() const noexcept { return previewPoints; }

    /** True when the preview layer holds points. */
    bool hasPreview() const noexcept { return ! previewPoints.empty(); }

    /** Empties the preview layer. Returns true when it held points. */
    bool clearPreview();

    /** Adds a preview point, or replaces the value of the preview point at that sample.
        A negative sample is raised to 0 and the value clamped to [0, 1]; a NaN value is
        ignored, since it has no place on the curve. */
    void writePreviewPoint (juce::int64 sample, float value);

    /** Reduces the preview, replaces the committed points inside its span [first, last]
        with it and empties the preview. Returns true when the committed curve changed. */
    bool commitPreview();

    /** Replaces the committed curve with the normalised input (samples raised to 0,
        values clamped, sorted, one point per sample keeping the last given value; points
        with a NaN value are dropped). Returns true when the curve changed. */
    bool setAutomationPoints (const std::vector<Point>& points);

    /** The same as setAutomationPoints for the preview layer. */
    bool setPreviewPoints (const std::vector<Point>& points);

    /** Moves the only committed point of a lane without preview points to the clamped
        value: how a never-automated parameter follows its control. Returns false, changing
        nothing, when the lane holds another number of points, has preview points, or the
        value moves by less than 0.001. */
    bool updateSingleAutomationPointValue (float value);

    //==============================================================================
    /** Sorts the list by ascending sample (not a stable sort). */
    static void sortPointsBySample (std::vector<Point>& points);

    /** The copy of a sorted segment without the inner points that lie on the straight
        line between their neighbours (slopes within 0.000005 per sample and value within
        0.01 of the line). The first and the last point are always kept; a segment of at
        most two points is returned unchanged. */
    static std::vector<Point> reduceAutomationSegmentPoints (const std::vector<Point>& sortedPoints);

    /** Whether both lists hold the same points, samples and values exactly, in the same
        order. Any thread: no allocation. */
    static bool pointListsEqual (const std::vector<Point>& a, const std::vector<Point>& b) noexcept;

private:
    //==============================================================================
    /** Replaces target with the normalised form of input; true when it changed. */
    static bool sortAndUniqueBySample (std::vector<Point>& target, const std::vector<Point>& input);

    std::vector<Point> automationPoints;
    std::vector<Point> previewPoints;
};
