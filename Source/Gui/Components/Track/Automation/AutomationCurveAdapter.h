#pragma once

#include "Automation/DeleteAutomationPointCommand.h"
#include "Automation/InsertAutomationPointCommand.h"
#include "Automation/MoveAutomationPointCommand.h"
#include "Automation/MoveAutomationSegmentValueCommand.h"
#include "Automation/Automation.h"
#include "Automation/ParameterId.h"
#include "Editing/OffsetPointsInRangeCommands.h"
#include "Gui/Components/Common/ui/CurveEditorAdapter.h"
#include "Gui/Components/Common/ui/CurveEditorPreviewStore.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

class Edit;
class SelectionManager;
class ViewRangeMapper;

/** The curve editor's view of one track's automation lane: the lane of the track's selected
    parameter as one series, point edits through the automation point commands, and a
    range-offset preview over the time selection that, when committed, offsets the selected
    parameter of every selected track in automation view in one undo step.

    Active only while the track shows its automation lane: every query and edit checks the
    track's display mode first. Series ids are ParameterId text forms; an id that does not
    parse, or is not valid, makes the operation refuse.

    The series holds only what the view shows (the points in view and one neighbour on each
    side), thinned to at most four points per pixel column (first, lowest, highest, last),
    which draws the same picture. It is cached and rebuilt only after invalidateSeries (the
    overlay calls it when the lane changes) or when the parameter, the bounds or the view
    differ: the editor asks for the series at every pointer event, and a lane may hold a
    hundred thousand points.

    Message thread only. The edit and the selection manager outlive it.
*/
class AutomationCurveAdapter final : public CurveEditorAdapter
{
public:
    using BoundsProvider = std::function<juce::Rectangle<float>()>;

    /** The preview drag in progress. */
    struct ActivePreviewSession
    {
        PreviewOperation operation;                                             ///< what is previewed
        float offset = 0.0f;                                                    ///< the latest offset
        std::map<juce::String, std::vector<CurveEditorHitTest::Point>> basePoints; ///< by series id, as at beginPreview
    };

    /** The bounds provider gives the lane rectangle in the overlay's coordinates. */
    AutomationCurveAdapter (Edit& edit, SelectionManager& selectionManager, juce::String trackId,
                            BoundsProvider laneBoundsProvider);
    ~AutomationCurveAdapter() override;

    /** The track's selected automation parameter, when valid. */
    std::optional<ParameterId> getSelectedParameterId() const;

    /** The id parsed from a series id; none when it does not parse or is not valid. */
    static std::optional<ParameterId> parseParameterId (const juce::String& text);

    /** The lane changed: the next getVisibleSeries reads it again. */
    void invalidateSeries() noexcept { cachedSeries.reset(); }

    bool hasActivePreview() const noexcept { return session.has_value(); }

    //==============================================================================
    bool isEditingEnabled() const override;
    std::vector<Series> getVisibleSeries() const override;
    bool canDeletePoint (const juce::String& seriesId, int64_t sample) const override;
    bool deletePoint (const juce::String& seriesId, int64_t sample) override;
    bool canInsertPoint (const juce::String& seriesId, int64_t sample, float value) const override;
    bool insertPoint (const juce::String& seriesId, int64_t sample, float value) override;
    bool canMovePoint (const juce::String& seriesId, int64_t fromSample, int64_t toSample, float value) const override;
    bool movePoint (const juce::String& seriesId, int64_t fromSample, int64_t toSample, float value) override;
    bool canMoveSegment (const juce::String& seriesId, int64_t startSample, std::optional<int64_t> endSample,
                         float valueDelta) const override;
    bool moveSegment (const juce::String& seriesId, int64_t startSample, std::optional<int64_t> endSample,
                      float valueDelta) override;
    std::optional<juce::Rectangle<float>> getPreviewHandle() const override;
    std::optional<PreviewOperation> getPreviewOperation() const override;
    float getPreviewNormalizedUnitsPerPixel (const PreviewOperation& operation) const override;
    bool canStartPreview (const PreviewOperation& operation) const override;
    bool beginPreview (const PreviewOperation& operation) override;
    void updatePreview (const PreviewState& state) override;
    bool commitPreview() override;
    void cancelPreview() override;
    std::optional<std::vector<CurveEditorHitTest::Point>>
    getPreviewRenderPoints (const juce::String& seriesId) const override;

private:
    //==============================================================================
    struct CachedSeries
    {
        ParameterId id;
        juce::Rectangle<float> bounds;
        int64_t viewStart = 0;
        int64_t viewEnd = 0;
        Series series;
    };

    /** The selected parameter of every selected track in automation view, in display order, once each. */
    std::vector<ParameterId> collectSelectedAutomationParameterIds() const;
    std::vector<CurveEditorHitTest::Point> buildRangeOffsetPreviewPoints (const juce::String& seriesId, int64_t start,
                                                                          int64_t end, float offset,
                                                                          const std::vector<CurveEditorHitTest::Point>& base) const;
    bool commitRangeOffset (const PreviewOperation& operation, float offset);
    void publishPreview();

    Edit& edit;
    SelectionManager& selectionManager;
    const juce::String trackId;
    const BoundsProvider laneBoundsProvider;
    DeleteAutomationPointCommand deleteCommand;
    InsertAutomationPointCommand insertCommand;
    MoveAutomationPointCommand moveCommand;
    MoveAutomationSegmentValueCommand segmentCommand;
    const OffsetAutomationPointsInRangeCommand offsetCommand;
    CurveEditorPreviewStore previewStore;
    std::optional<ActivePreviewSession> session;
    mutable std::optional<CachedSeries> cachedSeries;

    JUCE_DECLARE_NON_COPYABLE (AutomationCurveAdapter)
};
