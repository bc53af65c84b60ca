#pragma once

#include "Gui/Components/Common/ui/CurveEditorPreviewStore.h"
#include "Gui/Components/Track/AudioClip/Editing/ClipDragController.h"
#include "Gui/Components/Track/AudioClip/Editing/ClipTrimController.h"
#include "Gui/Components/Track/PlaybackUiRefreshController.h"
#include "Model/EditState.h"
#include "Model/TrackIdHash.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class AudioClip;
class ClipDragOverlay;
class ClipSelectionManager;
class ClipTrimOverlay;
class CursorTimeline;
class Edit;
class PlayheadLineComponent;
class SelectionManager;
class Track;
class TrackContent;
class TrackContentSelectionDispatchController;
class TimelineRuler;
class TrackContentTimeSelectionOverlay;
class TrackSelectionOverlay;
class ViewRangeMapper;
struct TrackClipSelectionDelta;

/** The clip area to the right of the track headers: one lane per visible track, stacked in
    display order, with the overlays that span all lanes. It owns the clip drag and clip trim
    so that a clip can be dragged from one lane to another, keeps the lanes in step with the
    edit state, paints what lies behind them (background, shot bands, folder tints, frame
    grid), and on every refresh tick follows the playhead, blinks the cursor in the selected
    lanes, refreshes automation previews and scrolls a gesture resting at an edge.

    The clip gesture operations are virtual so that a lane's tests can stand in for the panel.

    Message thread only. The edit and the selection managers outlive the panel.
*/
class TrackContentPanel : public juce::Component,
                          public juce::ValueTree::Listener,
                          private juce::AsyncUpdater,
                          private PlaybackUiRefreshController::Listener
{
public:
    /** Where the pointer is on the screen; the auto-scroll reads it on every tick during a
        clip drag. Tests place the pointer through it. */
    using ScreenPointerSource = std::function<juce::Point<int>()>;

    using Lanes = std::map<juce::String, std::shared_ptr<TrackContent>>;

    /** Builds the controllers, the ruler row, a lane for every visible track and the
        overlays, then registers with the edit state and the refresh tick. */
    TrackContentPanel (Edit& edit, SelectionManager& selectionManager, ClipSelectionManager& clipSelectionManager,
                       PlaybackUiRefreshController& refreshController);
    /** Unregisters first; a running drag or trim is dropped, committing nothing. */
    ~TrackContentPanel() override;

    //==============================================================================
    /** With the row, the top "timelineHeight" pixels are the ruler's and the lanes start
        below them. Nothing when unchanged. */
    void setShowsEmbeddedRulerRow (bool shows);
    bool showsEmbeddedRulerRow() const noexcept { return embeddedRulerRowShown; }

    /** The lane of the track, made (and added as a child) the first time; null for no track. */
    std::shared_ptr<TrackContent> getOrCreateTrackContent (const std::shared_ptr<Track>& track);
    const Lanes& getLanes() const noexcept { return lanes; }
    /** The lane of the track id, or null. */
    TrackContent* findLane (const juce::String& trackId) const;

    /** Drops the lanes of tracks no longer visible, then stacks the lanes of the visible
        tracks from the top of the content area. Lanes outside the visible area of the
        enclosing viewport are hidden and get their bounds only; they are laid out and shown
        once they come into view. O(visible tracks), plus the clips of the lanes in view. */
    void updateLayout();
    /** Lanes out of view, hidden, whose clips wait for the next layout that finds them in view. */
    int getLaneCountAwaitingLayout() const noexcept { return (int) lanesAwaitingLayout.size(); }
    ViewRangeMapper getMapper (float width) const;
    /** The span from the top of the highest to the bottom of the lowest selected track's lane
        (panel coordinates); empty when no selected track has a lane. */
    std::optional<juce::Range<float>> getSelectedTrackVerticalRange() const;
    /** Hands one track's share of a clip selection change to its lane; dropped for an empty
        id, an empty delta or a track without a lane. */
    void dispatchSelectionDeltaToTrackContent (const juce::String& trackId, const TrackClipSelectionDelta& delta);
    void refreshAutomationPreviewOverlays();

    /** One refresh tick: the cursor follows the playhead, the selected lanes blink their
        cursor, automation previews refresh, and a gesture resting at an edge scrolls. Nothing
        without a transport. Allocation-free while no gesture runs. */
    void playbackUiRefreshTick (float deltaSeconds) override;

    //==============================================================================
    // Clip drag, reported by a clip view of a lane inside this panel.

    /** True when the press armed a clip drag (then updates and an end follow). */
    virtual bool startClipDrag (const AudioClip& clip, const juce::String& trackId, const juce::MouseEvent& event);
    virtual void updateClipDrag (const juce::MouseEvent& event);
    /** Ends the drag and commits its moves as one undoable "Move Clips": the destination
        tracks become the track selection, the moved clips the clip selection, the cursor
        moves by the time delta and the project end grows to the last moved clip. The result's
        wasClick tells the view the press never became a drag. */
    virtual ClipDragController::Result endClipDrag (const juce::MouseEvent& event);

    //==============================================================================
    // Clip trim preview, reported by a lane while a clip edge or fade body is dragged; the
    // preview is mirrored to every lane.

    /** pointerX is in this panel's coordinates. */
    virtual void updateClipTrimPreview (const juce::String& trackId, const juce::String& clipId, int64_t targetSample,
                                        bool trimHead, bool trimFade, float pointerX);
    virtual void clearClipTrimPreview();

    /** The view or lane that fed a drag or trim preview went away mid-gesture (or the panel
        was hidden): both previews are dropped, the overlays hidden, the lanes' preview states
        and the auto-scroll anchor reset, and nothing is committed. */
    virtual void cancelClipGesturePreviews();

    /** Offers a key pressed in the window to the curve gesture running on a lane, if any,
        before anything else sees it (Escape cancels the gesture). True when a lane used it;
        false leaves the key its usual meaning. */
    bool offerKeyToCurveGesture (const juce::KeyPress& key);

    //==============================================================================
    /** Run on every tick: scrolls the view while a drag, trim or range selection rests in an
        edge zone, or jumps to dragged clips that left the view. */
    void updateAutoScroll();
    void resetAutoScrollAnchor() noexcept { anchorActive = false; }
    bool isAutoScrollAnchorActive() const noexcept { return anchorActive; }
    void setScreenPointerSource (ScreenPointerSource source) { screenPointer = std::move (source); }

    /** Asks for a timecode in a call-out at the edit cursor, above the first selected lane;
        onCommit receives the entry in samples. Nothing without a callback or a valid view. */
    void showMoveSelectedClipsInputPopup (const juce::String& title, std::function<void (int64_t)> onCommit);
    /** Where that call-out points, in panel coordinates; empty without a valid view. */
    std::optional<juce::Rectangle<int>> getMoveSelectedClipsPopupTarget() const;

    /** Makes the range of the selected clips the time selection; false when none is found. */
    bool selectTimeRangeFromSelectedClips();
    void applyTimeSelectionRange (int64_t a, int64_t b);

    bool isDragOverlayShown() const noexcept { return dragOverlayShown; }
    bool isTrimOverlayShown() const noexcept { return trimOverlayShown; }
    const ClipDragController& getDragController() const noexcept { return dragController; }
    const ClipTrimController& getTrimController() const noexcept { return trimController; }
    ClipDragOverlay& getDragOverlay() noexcept { return *dragOverlay; }
    ClipTrimOverlay& getTrimOverlay() noexcept { return *trimOverlay; }
    TrackSelectionOverlay& getSelectionOverlay() noexcept { return *selectionOverlay; }
    TrackContentTimeSelectionOverlay& getTimeSelectionPainter() noexcept { return *timeSelectionPainter; }
    TimelineRuler& getRuler() noexcept { return *ruler; }
    CursorTimeline& getCursorTimeline() noexcept { return *cursorTimeline; }
    PlayheadLineComponent& getPlayheadLine() noexcept { return *playheadLine; }
    /** The area below the ruler row, where the lanes are. */
    juce::Rectangle<int> getContentArea() const;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void moved() override;
    void parentSizeChanged() override;
    void visibilityChanged() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}

private:
    //==============================================================================
    void handleAsyncUpdate() override;
    void updateClipDragVisuals();
    /** The part of the panel the drag's ghosts cover (the overlay's rows and spans). */
    juce::Rectangle<int> getDragGhostArea() const;
    void updateClipTrimVisuals();
    void removeLane (Lanes::iterator it);
    /** Lays out and shows the lanes whose clips wait for layout and now lie in the visible area. */
    void layOutLanesComingIntoView();
    juce::Rectangle<int> getVisibleArea() const;
    void paintShotBands (juce::Graphics& g, const ViewRangeMapper& mapper, juce::Rectangle<int> content, double fps);
    void paintFolderTints (juce::Graphics& g, juce::Rectangle<int> content);
    void paintFrameGrid (juce::Graphics& g, const ViewRangeMapper& mapper, juce::Rectangle<int> content, double fps);
    bool scrollVerticallyDuringDrag (juce::Point<float> pointer);

    std::unique_ptr<CursorTimeline> cursorTimeline;
    std::unique_ptr<PlayheadLineComponent> playheadLine;
    std::unique_ptr<TimelineRuler> ruler;
    Edit& edit;
    SelectionManager& selectionManager;
    ClipSelectionManager& clipSelectionManager;
    PlaybackUiRefreshController& refreshController;
    CurveEditorPreviewStore previewStore;
    ClipDragController dragController;
    ClipTrimController trimController;
    Lanes lanes;
    /** Lanes given new bounds or a new view while outside the visible area. */
    std::vector<TrackContent*> lanesAwaitingLayout;
    /** The visible tracks (and their ids) the last layout stacked, with their lanes in the same
        order: while the tracks and the lanes stay the same, a layout (a resize) only moves
        them, without looking each lane up by id. Cleared whenever a lane is made or dropped. */
    struct StackedLane
    {
        std::shared_ptr<Track> track;
        juce::String trackId;
        std::shared_ptr<TrackContent> lane;
    };
    std::vector<StackedLane> stackedLanes;
    /** Counts every lane made or dropped. */
    std::uint64_t laneSetChanges = 0;
    bool isStackStillCurrent (const std::vector<std::shared_ptr<Track>>& visibleTracks) const;
    std::unique_ptr<TrackContentTimeSelectionOverlay> timeSelectionPainter;
    std::unique_ptr<TrackSelectionOverlay> selectionOverlay;
    std::unique_ptr<TrackContentSelectionDispatchController> selectionDispatch;
    std::unique_ptr<ClipDragOverlay> dragOverlay;
    std::unique_ptr<ClipTrimOverlay> trimOverlay;
    bool dragOverlayShown = false;
    /** Where the ghosts were last painted: a drag step repaints that and the new area only. */
    juce::Rectangle<int> lastDragGhostArea;
    bool trimOverlayShown = false;
    bool embeddedRulerRowShown = true;

    std::optional<juce::Point<float>> lastDragPointer;
    std::optional<float> lastTrimPointerX;
    float anchorX = 0.0f;
    int anchorSide = 0; ///< 0 left, 1 right
    bool anchorActive = false;
    ScreenPointerSource screenPointer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackContentPanel)
};

/** Which tracks can take the clips of a drag. */
struct TrackMoveReachabilityResolver
{
    enum class Reachability : int
    {
        Neutral = 0,    ///< the track holds audio clips; the dragged clips have no single channel count
        Reachable = 1,  ///< the track holds audio clips of the dragged clips' one channel count
        Unreachable = 2 ///< the track cannot hold audio clips, or its channel count differs
    };

    /** One entry per track of the edit (all, not only the visible ones). O(tracks + clips). */
    static std::unordered_map<juce::String, Reachability, TrackIdHash>
    resolve (const Edit& edit, const std::vector<EditState::SelectedClip>& clips);
};

/** The timeline span of the selected clips. */
struct SelectedClipRangeResolver
{
    /** [earliest start, latest end] over the selected clips found on audio tracks, starts
        and ends held at 0 or later; empty when none is found. */
    static std::optional<std::pair<int64_t, int64_t>> resolve (const Edit& edit,
                                                               const std::vector<EditState::SelectedClip>& clips);
};
