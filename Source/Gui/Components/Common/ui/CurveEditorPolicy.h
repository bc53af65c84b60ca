#pragma once

#include <cstdint>
#include <optional>

// How one host wants its curve editor to behave. Copied into the editor at construction.
// Any thread (a plain value).

/** The editor's configuration. The defaults are the clip gain overlay's; the automation
    overlay opens the end segment, keeps drags free and protects its anchor at sample 0. */
struct CurveEditorPolicy
{
    bool allowOpenEndSegment = false;            ///< the open segment after the last point can be hit, hovered and dragged
    bool allowInsertOnOpenEndSegment = true;     ///< a Command-click may insert a point on the open segment
    bool clampPointDragXToSeries = true;         ///< a dragged point's x stays inside the series bounds
    bool clampPointDragYToSeries = true;         ///< a dragged point's y stays inside the series bounds
    bool insertedPointDragSpansSeries = true;    ///< an inserted point may be dragged across the whole series, not only its segment
    bool limitOpenEndInsertToLastPoint = true;   ///< an insertion on the open segment is capped at the first or last point's sample, whichever is later
    bool protectAnchorPoint = false;             ///< the point at anchorSample is never dragged, deleted or hovered
    std::optional<int64_t> anchorSample;         ///< the anchor point, which follows the value of the point dragged just after it
    float pointRadius = 3.0f;                    ///< hover and drag markers, px
    float pointHitRadius = 5.0f;                 ///< a point is picked within this distance, px
    float segmentHitTolerance = 5.0f;            ///< a segment is picked within this distance, px
    float insertExtraTolerance = 5.0f;           ///< added to segmentHitTolerance while Command is held, px
    float minPointDragRoom = 5.0f;               ///< a point needs this much room in x to one of its neighbours to be dragged, px
    float previewHandleHitPadding = 4.0f;        ///< the preview handle is hit this far around its rectangle, px
    float previewCommitEpsilon = 1.0e-6f;        ///< a preview drag whose offset stays within this is cancelled, not committed
};
