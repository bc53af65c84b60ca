#pragma once

#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Common/ui/CurveEditorAdapter.h"
#include "Gui/Components/Common/ui/CurveEditorCallbacks.h"
#include "Gui/Components/Common/ui/CurveEditorHitTest.h"
#include "Gui/Components/Common/ui/CurveEditorPolicy.h"
#include "Gui/Components/Common/ui/CurveEditorRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

/** The interaction engine for normalised curves on the timeline. It owns no curve data:
    it asks its adapter for the series at every event and commits every change through it,
    keeping only the gesture in progress and the hover.

    Gestures (left button): drag the preview handle to offset a range; Option-press on a
    point deletes it; Command-press on the curve inserts a point and drags it; press and
    drag a point to move it, or a segment to offset its two ends. Escape, focus loss, hiding
    or disabling (through the overlay controller) abandon a gesture without a commit.

    Message thread only. The adapter outlives the editor. */
class CurveEditor
{
public:
    using Callbacks = CurveEditorCallbacks;

    /** A segment under the pointer and its series. */
    struct SegmentHit
    {
        juce::String seriesId;
        juce::Rectangle<float> seriesBounds;
        CurveEditorHitTest::SegmentInteraction interaction;
    };

    struct ActivePointDrag
    {
        juce::String seriesId;
        juce::Rectangle<float> seriesBounds;
        int64_t originalSample = 0; ///< sample at the press
        int64_t currentSample = 0;
        float value = 0.0f; ///< current value
        float minDragX = 0.0f;
        float maxDragX = 0.0f;
    };

    struct ActiveSegmentDrag
    {
        juce::String seriesId;
        juce::Rectangle<float> seriesBounds;
        int64_t startSample = 0;
        std::optional<int64_t> endSample;
        float startScreenY = 0.0f; ///< screen y of the press, whole pixels
        float valueDelta = 0.0f;
        float originalStartValue = 0.0f;
        std::optional<float> originalEndValue;
        float currentStartValue = 0.0f;
        std::optional<float> currentEndValue;
    };

    struct ActivePreviewDrag
    {
        CurveEditorAdapter::PreviewOperation operation;
        float startScreenY = 0.0f;
        float valueOffset = 0.0f;
        float normalizedUnitsPerPixel = 0.0f;
    };

    /** No gesture, no hover. */
    CurveEditor (CurveEditorAdapter& adapter, CurveEditorPolicy policy, Callbacks callbacks);

    /** Drops any gesture and hover without calling the adapter: hosts cancel first. */
    ~CurveEditor();

    //==============================================================================
    /** Whether the host should take the mouse at this point. */
    bool hitTest (int x, int y, const ViewRangeMapper& mapper, bool commandHeld) const;

    /** The series and the one piece of feedback that applies (drag, hover, candidate, handle).
        mousePosition is the pointer inside the host, when it is there. */
    void paint (juce::Graphics& g, const ViewRangeMapper& mapper, const CurveEditorRenderer::Style& style,
                std::optional<juce::Point<float>> mousePosition) const;

    //==============================================================================
    void mouseEnter();
    void mouseMove (juce::Point<float> position, bool commandHeld, const ViewRangeMapper& mapper);
    void mouseExit();
    void mouseDown (const juce::MouseEvent& event, const ViewRangeMapper& mapper);
    void mouseDrag (const juce::MouseEvent& event, const ViewRangeMapper& mapper);
    void mouseUp (const juce::MouseEvent& event, const ViewRangeMapper& mapper);
    void modifierKeysChanged (bool commandHeld, const ViewRangeMapper& mapper);

    /** Abandons any gesture; only a running preview is told (cancelPreview). */
    void cancelActiveInteraction();
    bool hasActiveInteraction() const noexcept;

private:
    //==============================================================================
    using Series = CurveEditorAdapter::Series;
    using SeriesList = std::vector<Series>;

    SeriesList getVisibleSeries() const;
    std::optional<CurveEditorHitTest::PointInteraction>
    findPointInteractionAtPosition (const SeriesList& series, juce::Point<float> position,
                                    const ViewRangeMapper& mapper) const;
    std::optional<SegmentHit> findSegmentInteractionAtPosition (const SeriesList& series, juce::Point<float> position,
                                                                const ViewRangeMapper& mapper,
                                                                std::optional<float> tolerance = std::nullopt) const;
    std::optional<CurveEditorHitTest::PointInteraction> buildAddPointCandidate (const SeriesList& series,
                                                                                juce::Point<float> position,
                                                                                bool commandHeld,
                                                                                const ViewRangeMapper& mapper) const;
    /** A point that the pointer may grab: found, with room, and accepted by canMovePoint. */
    std::optional<CurveEditorHitTest::PointInteraction>
    findMovablePoint (const SeriesList& series, juce::Point<float> position, const ViewRangeMapper& mapper) const;
    static const Series* findSeriesById (const SeriesList& series, const juce::String& seriesId);
    static std::optional<float> findPointValueBySample (const Series& series, int64_t sample);
    /** The series' render points with the active drag applied, sorted by sample. */
    std::vector<CurveEditorHitTest::Point> applyDrag (const Series& series) const;
    bool isDragging (const Series& series) const;
    /** The points the series shows now: the adapter's preview points, else its own with the
        active drag applied, sorted by sample. Its own are not copied when nothing changes
        them; storage holds the points when they are not the series' own. */
    const std::vector<CurveEditorHitTest::Point>&
    getPointsToDraw (const Series& series, std::vector<CurveEditorHitTest::Point>& storage) const;
    /** The curve to draw: getPointsToDraw's points, or the series' own thinned copy while
        nothing changes them, thinned to the view when a drag or preview changes a dense
        series. */
    const std::vector<CurveEditorHitTest::Point>& getCurveToDraw (const Series& series, const ViewRangeMapper& mapper,
                                                                  std::vector<CurveEditorHitTest::Point>& storage) const;
    bool isInsidePaddedHandle (juce::Rectangle<float> handle, juce::Point<float> position) const;

    void updateHoverForPosition (juce::Point<float> position, bool commandHeld, const ViewRangeMapper& mapper);
    void clearHover();
    /** Forgets the pointer, the candidate and the handle, and shows the normal cursor. */
    void resetHover();
    void setCursor (juce::MouseCursor::StandardCursorType type);
    void requestRepaint();

    CurveEditorAdapter& adapter;
    const CurveEditorPolicy policy;
    const Callbacks callbacks;

    std::optional<juce::Point<float>> lastMousePosition;
    std::optional<CurveEditorHitTest::PointInteraction> hoverCandidate;
    std::optional<juce::Rectangle<float>> hoveredHandle;
    std::optional<std::variant<ActivePointDrag, ActiveSegmentDrag>> activeDrag;
    std::optional<ActivePreviewDrag> activePreviewDrag;

    JUCE_DECLARE_NON_COPYABLE (CurveEditor)
};
