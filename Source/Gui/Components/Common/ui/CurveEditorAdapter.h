#pragma once

#include "Gui/Components/Common/ui/CurveEditorHitTest.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <optional>
#include <vector>

/** The curves a CurveEditor shows and the changes it makes, implemented by a view for its
    own data (clip gain envelopes, an automation lane). The editor owns no curve data: it
    asks for the series at every hit test, press, hover update and paint, and commits every
    change through the mutating operations.

    Message thread only. A seriesId handed to an operation is always one that
    getVisibleSeries returned.

    What an adapter promises:
    - Each mutating operation (deletePoint, insertPoint, movePoint, moveSegment,
      commitPreview) is one undoable step of the edit, in a transaction of its own, and
      returns whether anything changed.
    - A preview session is beginPreview, any number of updatePreview, then exactly one of
      commitPreview or cancelPreview. While it is open getPreviewRenderPoints answers for
      every series it touches and for no other.
    - getPreviewNormalizedUnitsPerPixel is 0 for any kind but RangeOffset; otherwise
      1 / (usable height of the series area), 0 when that height is 0.
    - When the host's policy sets an anchor sample, a commit that changes the point just
      after the anchor gives the anchor the same value, as the editor's preview shows.
    - The queries have no side effects.

    Values are normalised 0..1. Inside a series' bounds a value v lies at
    y = bottom - clamp (v, 0, 1) * usable, where top = bounds.y + 2,
    usable = max (bounds.height - 4, 0) and bottom = top + usable.
*/
class CurveEditorAdapter
{
public:
    /** One curve handed to the editor. */
    struct Series
    {
        juce::String seriesId;                               ///< unique among the series returned at one time
        juce::Rectangle<float> bounds;                       ///< host-local area; drawn and hit only inside it
        CurveEditorHitTest::PointList points;                ///< render points, ascending by sample
        CurveEditorHitTest::PointList editablePoints;        ///< points that may be grabbed or deleted, ascending; no insertion at their samples
        std::optional<int64_t> endSample;                    ///< the curve stops here, flat after its last point; empty runs to the bounds' right edge
        /** For drawing only, when not empty: a thinned copy of the render points (a series
            with more points than the view has pixels), drawn in their place while no drag
            or preview changes them. Hit tests, drags and previews use the render points. */
        CurveEditorHitTest::PointList drawPoints;
    };

    /** What dragging the preview handle does. */
    struct PreviewOperation
    {
        enum class Kind : int32_t
        {
            RangeOffset = 0 ///< offset the values of the listed series inside [startSample, endSample)
        };

        Kind kind = Kind::RangeOffset;
        std::vector<juce::String> seriesIds; ///< the series concerned
        int64_t startSample = 0;             ///< first sample of the range
        int64_t endSample = 0;               ///< sample after the range; usable only when above startSample
    };

    /** The state of a running preview drag. */
    struct PreviewState
    {
        float valueOffset = 0.0f; ///< normalised offset so far, positive when the pointer moved up
    };

    virtual ~CurveEditorAdapter() = default;

    //==============================================================================
    /** False makes the editor ignore hit tests, presses and hover, and paint nothing. */
    virtual bool isEditingEnabled() const = 0;

    /** The curves to show now; asked on every event, never cached by the editor. */
    virtual std::vector<Series> getVisibleSeries() const = 0;

    //==============================================================================
    virtual bool canDeletePoint (const juce::String& seriesId, int64_t sample) const = 0;
    /** Alt-click on a point. True when the model changed. */
    virtual bool deletePoint (const juce::String& seriesId, int64_t sample) = 0;

    virtual bool canInsertPoint (const juce::String& seriesId, int64_t sample, float value) const = 0;
    /** Command-click on a segment. True when the point now exists; the editor then drags it. */
    virtual bool insertPoint (const juce::String& seriesId, int64_t sample, float value) = 0;

    /** With fromSample == toSample and the point's own value: whether it may be dragged at all;
        with the final position: whether the drag may be committed. */
    virtual bool canMovePoint (const juce::String& seriesId, int64_t fromSample, int64_t toSample,
                               float value) const = 0;
    /** The release of a point drag, also when nothing moved. True when the model changed. */
    virtual bool movePoint (const juce::String& seriesId, int64_t fromSample, int64_t toSample, float value) = 0;

    /** With a delta of 0 while searching: false hides the segment from hit test, hover and
        drag; with the final delta: whether the drag may be committed. */
    virtual bool canMoveSegment (const juce::String& seriesId, int64_t startSample, std::optional<int64_t> endSample,
                                 float valueDelta) const = 0;
    /** Adds valueDelta to the values at the segment's start (and end, when given), clamped
        to 0..1. True when the model changed. */
    virtual bool moveSegment (const juce::String& seriesId, int64_t startSample, std::optional<int64_t> endSample,
                              float valueDelta) = 0;

    //==============================================================================
    /** The preview handle's rectangle in host coordinates, or none when no preview is offered. */
    virtual std::optional<juce::Rectangle<float>> getPreviewHandle() const = 0;
    /** What the handle does; asked when it is hit. */
    virtual std::optional<PreviewOperation> getPreviewOperation() const = 0;
    /** Normalised units per pixel of vertical drag; 0 or less refuses the drag. */
    virtual float getPreviewNormalizedUnitsPerPixel (const PreviewOperation& operation) const = 0;
    virtual bool canStartPreview (const PreviewOperation& operation) const = 0;
    /** True opens a preview session. */
    virtual bool beginPreview (const PreviewOperation& operation) = 0;
    /** Every drag event of an open session, with the offset so far. */
    virtual void updatePreview (const PreviewState& state) = 0;
    /** Ends the session and applies it as one undoable edit. True when the model changed. */
    virtual bool commitPreview() = 0;
    /** Ends the session without a change. */
    virtual void cancelPreview() = 0;
    /** While a session is open: the points to draw for the series instead of its own. */
    virtual std::optional<std::vector<CurveEditorHitTest::Point>> getPreviewRenderPoints (
        const juce::String& seriesId) const = 0;
};
