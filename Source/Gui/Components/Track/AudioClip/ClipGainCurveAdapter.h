#pragma once

#include "Automation/ClipGainPointCommands.h"
#include "Editing/OffsetPointsInRangeCommands.h"
#include "Gui/Components/Common/ui/CurveEditorAdapter.h"
#include "Model/ClipGainEnvelope.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class AudioClip;
class AudioClipComponent;
class CurveEditorPreviewStore;
class Edit;

/** The curve editor's view of the clip gain envelopes of one track lane: one series per
    clip view, point edits through the clip-gain point commands, and a range-offset preview
    over the time selection that offsets every clip of the lane inside it.

    Series ids are ClipGainTarget keys ("track::clip"). Values are the envelopes' own
    normalised values (0.7777778 is 0 dB); nothing is converted.

    Each edit is one undo step in a transaction of its own, named after its command. While a
    preview runs its points go to the shared preview store, so that the other views showing
    those clips repaint; they are always computed from the envelopes captured when the
    preview began, so updates never accumulate.

    Getting the series costs one trimmed copy of each clip's envelope: O(clips x points) per
    call, and the editor calls it at every pointer event.

    Message thread only.
*/
class ClipGainCurveAdapter final : public CurveEditorAdapter
{
public:
    using ClipViews = std::vector<std::unique_ptr<AudioClipComponent>>;
    using BoundsProvider = std::function<juce::Rectangle<float>()>;

    /** The preview in progress. */
    struct ActivePreviewSession
    {
        PreviewOperation operation;                                           ///< what is being previewed
        float valueOffset = 0.0f;                                             ///< the latest offset
        std::unordered_map<juce::String, ClipGainEnvelope> originalEnvelopes; ///< by series id, as at beginPreview
    };

    /** The store and the clip views (null entries allowed) outlive the adapter; the bounds
        provider gives the overlay's local bounds. */
    ClipGainCurveAdapter (Edit& edit, CurveEditorPreviewStore& previewStore, juce::String trackId,
                          BoundsProvider boundsProvider, const ClipViews& clipViews);

    /** Ends a running session without touching the store: the overlay cancels first. */
    ~ClipGainCurveAdapter() override;

    /** The target an id names: split at the first "::" into track and clip id; none when
        "::" is missing or either part is empty. */
    static std::optional<ClipGainTarget> parseTarget (const juce::String& seriesId);

    /** The clip views' clips that overlap [start, end), in lane order; empty for an empty range. */
    std::vector<ClipGainTarget> collectRangeOffsetTargets (int64_t start, int64_t end) const;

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
    const AudioClip* findClip (const juce::String& seriesId) const;
    /** The preview points of every captured clip that still exists, at the session's offset. */
    void publishPreview();
    std::vector<CurveEditorHitTest::Point> buildRangeOffsetPreviewPoints (const juce::String& seriesId, int64_t start,
                                                                          int64_t end, float offset,
                                                                          const ClipGainEnvelope& captured) const;

    Edit& edit;
    CurveEditorPreviewStore& previewStore;
    const juce::String trackId;
    const BoundsProvider boundsProvider;
    const ClipViews& clipViews;

    const DeleteClipGainPointCommand deleteCommand;
    const InsertClipGainPointCommand insertCommand;
    const MoveClipGainPointCommand moveCommand;
    const MoveClipGainSegmentValueCommand segmentCommand;
    const OffsetClipGainPointsInRangeCommand offsetCommand;

    std::optional<ActivePreviewSession> session;

    JUCE_DECLARE_NON_COPYABLE (ClipGainCurveAdapter)
};
