#pragma once

#include "Automation/ParameterId.h"
#include "Editing/SelectionManager.h"
#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Gui/Components/Track/CrossfadeDragController.h"
#include "Gui/Components/Track/FadeTrimController.h"
#include "Gui/Components/Track/TrackContentClipFactory.h"
#include "Gui/Components/Track/TrackContentLayout.h"
#include "Gui/Components/Track/TrackContentPaint.h"
#include "Gui/Components/Track/TrackContentSelectionController.h"
#include "Gui/Components/Track/TrackCrossfadePainter.h"
#include "Model/AudioTrack.h"
#include "Model/TrackIdHash.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class AutomationOverlay;
class ClipGainOverlay;
class ClipSelectionManager;
class CurveEditorPreviewStore;
class Edit;
class Track;
class TrackContentBlinkCursorComponent;
class TrackContentClipLayer;
class TrackContentPanel;
class ViewRangeMapper;
struct TrackClipSelectionDelta;

/** The lane of one visible track in the timeline: the strip, as high as the track, that
    shows the track's clips at the edit's view range.

    It owns the clip views of its track (all children of one cached layer, rebuilt as a
    whole once per burst of clip or hierarchy changes), the automation and clip-gain
    overlays over them (one shown according to the track's display mode), the blinking
    edit-cursor line of a selected track, and paints the crossfades between its clips. It
    carries out the crossfade, clip-trim and fade-trim gestures its clip views hand over.

    A lane without an audio track has no clip views and ignores every clip gesture; a lane
    without any track also shows the normal cursor and selects nothing on a double click.

    Message thread only. The edit, the selection managers and the preview store outlive it.
*/
class TrackContent : public juce::Component,
                     private juce::AsyncUpdater,
                     public juce::ValueTree::Listener,
                     private SelectionManager::Listener,
                     private AudioTrack::Listener
{
public:
    /** How a clip move would land on this lane's track. */
    enum class MoveReachabilityState : int
    {
        Neutral = 0,    ///< no move, or the moved clips do not share one channel count
        Reachable = 1,  ///< the track takes the moved clips
        Unreachable = 2 ///< the track cannot take them: the lane is washed in the accent colour
    };

    using ClipViews = std::vector<std::unique_ptr<AudioClipComponent>>;

    TrackContent (Edit& edit, SelectionManager& selectionManager, ClipSelectionManager& clipSelectionManager,
                  CurveEditorPreviewStore& previewStore, std::shared_ptr<Track> track);
    ~TrackContent() override;

    //==============================================================================
    const std::shared_ptr<Track>& getTrack() const noexcept { return track; }
    /** The lane's track id; empty without a track. */
    juce::String getTrackId() const;
    const ClipViews& getClipViews() const noexcept { return clipViews; }

    /** Replaces every clip view by a new one per clip of the audio track, in list order. A
        gesture running on a view is ended first, committing nothing. */
    void rebuildClipComponents();

    /** Places the overlays and the clip views for the current view range. */
    void updateLayout();
    /** Whether a size change runs updateLayout (the default). The panel turns it off and
        lays out only the lanes in view. */
    void setLayoutOnResize (bool shouldLayOut) noexcept { layoutOnResize = shouldLayOut; }

    /** Clip layer dimmed, automation or clip-gain overlay shown, by display mode. */
    void updateDisplayModeVisuals();
    /** Reads the whole clip selection and brings every view's look in step with it. */
    void applySelectedClipState();
    /** Stacking: clip list order, with selected views in front during a move or trim
        preview; automation overlay and blink cursor on top. */
    void updateClipZOrder();
    /** Outline and alpha of one view for the selection and the running previews. */
    void applySelectionVisualForClip (AudioClipComponent& view);
    /** This track's share of one clip selection change; touches only the views it names. */
    void applyClipSelectionDelta (const TrackClipSelectionDelta& delta);

    /** The blinking edit-cursor line: shown for a selected track, without a visible time
        selection, while the cursor lies in view, 350 ms on and 350 ms off. Allocation-free:
        the refresh tick calls it for every selected lane. */
    void updateBlinkCursorVisual();
    void blinkCursor() { updateBlinkCursorVisual(); }
    /** The millisecond clock the blink phase reads; tests pin the phase with their own. */
    void setBlinkClock (uint32_t (*clock)()) noexcept { blinkClock = clock; }
    /** Repaints the automation overlay while its lane has preview data to follow. Called on
        every refresh tick; allocation-free. */
    void refreshAutomationPreviewOverlay();

    /** Previews of a clip move or trim running in the panel. Each does nothing when the value
        does not change. */
    void setMovePreviewActive (bool active);
    void setTrimPreviewClipId (const std::optional<juce::String>& clipId);
    void setMoveReachabilityState (MoveReachabilityState state);
    void setSelectionPreviewHidden (bool hidden);

    bool isMovePreviewActive() const noexcept { return movePreviewActive; }
    /** Whether the lane's track is selected, as the lane's selection listener last heard. */
    bool isTrackSelected() const noexcept { return trackSelected; }
    MoveReachabilityState getMoveReachabilityState() const noexcept { return moveReachability; }

    /** The pointer cursor over empty lane area: normal without a track, in automation mode
        or with the time selection tool; else the dragging hand. */
    juce::MouseCursor getDefaultCursor (const juce::ModifierKeys& modifiers) const;
    /** Selects the region between cuts under the sample, or with extend grows a committed
        time selection to the nearest cuts. Nothing without an audio track. */
    void handleDoubleClick (int64_t sample, bool extend) const;

    /** A key pressed in the window while this lane may have a curve gesture running: its
        clip-gain and automation overlays see it first, since neither holds the keyboard
        (Escape cancels their gesture). True when one of them used it. */
    bool offerKeyToCurveGesture (const juce::KeyPress& key);

    /** The view range mapper for this lane's width. */
    ViewRangeMapper getMapper() const;
    /** Applies the edit's waveform scale to every view and redraws the clip layer. */
    void applyWaveformScale();

    //==============================================================================
    // Crossfade, clip-trim and fade-trim gestures handed over by the clip views. Events may
    // come from a clip view: positions are converted to lane coordinates here.

    /** The crossfade under the pointer for the tool in effect: the whole box with the object
        tool, an edge within 8 px with the time selection tool. */
    std::optional<CrossfadeDragController::Hover> resolveCrossfadeHover (const juce::MouseEvent& event) const;
    /** A press handed over by a clip view before its own handling; true claims it. With the
        object tool it selects the crossfade (Shift toggles it). Never in automation mode. */
    bool handleCrossfadePointerDown (const juce::MouseEvent& event);
    /** A claimed press moved 3 px: starts moving the cut (object tool, selected crossfade
        only) or trimming from the grabbed edge (time selection tool). */
    bool beginCrossfadeDrag (const juce::MouseEvent& event);
    void updateCrossfadeDrag (const juce::MouseEvent& event);
    /** Commits the drag in the mode it began in: "Move Crossfade Cut", "Move Selected
        Crossfades" when several crossfades are selected, or "Trim Crossfade". */
    void endCrossfadeDrag (const juce::MouseEvent& event);
    void updateCrossfadeHover (const juce::MouseEvent& event);
    void clearCrossfadeHover();

    /** The fade boundary drawn on the views instead of the stored fade. */
    void applyFadeTrimPreview (const FadeTrimController::FadeTrimPreview& preview);
    void clearFadeTrimPreview();

    const std::optional<TrackCrossfadePainter::Preview>& getCrossfadePreview() const noexcept
    {
        return crossfadePreview;
    }
    const std::optional<TrackCrossfadePainter::Hover>& getCrossfadeHover() const noexcept { return crossfadeHover; }
    const std::vector<juce::String>& getSelectedCrossfadeIds() const noexcept { return selectedCrossfadeIds; }
    TrackContentClipLayer& getClipLayer() noexcept { return *clipLayer; }
    AutomationOverlay& getAutomationOverlay() noexcept { return *automationOverlay; }
    ClipGainOverlay& getClipGainOverlay() noexcept { return *clipGainOverlay; }
    TrackContentBlinkCursorComponent& getBlinkCursor() noexcept { return *blinkCursorComponent; }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

private:
    //==============================================================================
    void handleAsyncUpdate() override;
    void clipsChanged (AudioTrack& track) override;
    void trackSelectionChanged() override;

    bool isAutomationMode() const noexcept { return automationMode; }
    /** Reads the track's display mode and shown automation parameter into the members the
        tick and the gestures read. */
    void readDisplayModeState();
    bool isOwnTrackStateNode (const juce::ValueTree& node) const;
    bool isTimeToolActive (const juce::ModifierKeys& modifiers) const;
    juce::Point<float> toLanePosition (const juce::MouseEvent& event) const;
    TrackContentPanel* findPanel() const;
    void installCrossfadeHooks (AudioClipComponent& view);
    /** A rebuild destroys the view that holds the pointer: its gesture is ended first,
        committing nothing, and every preview it fed is dropped. */
    void endGestureOfViewsBeforeRebuild();
    void handleClipTrim (const juce::String& clipId, int64_t sample, bool trimHead, bool trimFade, bool commit,
                         float parentX);
    void handleFadeTrim (const juce::String& clipId, int64_t sample, bool fadeIn, bool commit);
    void commitFadeTrim (const juce::String& clipId, FadeTrimController::FadeSide side, int64_t sample);
    void setFadePreviewOnViews (const std::optional<FadeTrimController::FadeTrimPreview>& preview);

    Edit& edit;
    SelectionManager& selectionManager;
    ClipSelectionManager& clipSelectionManager;
    CurveEditorPreviewStore& previewStore;
    std::shared_ptr<Track> track;
    std::shared_ptr<AudioTrack> audioTrack;
    std::unique_ptr<TrackContentClipLayer> clipLayer;
    ClipViews clipViews;
    /** The views by clip id, made with the views: a selection change looks up only the
        clips it names. */
    std::unordered_map<juce::String, AudioClipComponent*, TrackIdHash> clipViewsById;
    std::unique_ptr<AutomationOverlay> automationOverlay;
    std::unique_ptr<ClipGainOverlay> clipGainOverlay;
    TrackContentLayout layout;
    TrackContentPaint backgroundPainter;
    std::unique_ptr<TrackContentBlinkCursorComponent> blinkCursorComponent;
    TrackContentSelectionController selectionController;
    TrackContentClipFactory clipFactory;
    FadeTrimController fadeTrimController;
    CrossfadeDragController crossfadeDragController;
    TrackCrossfadePainter crossfadePainter;
    bool trackSelected = false;
    bool layoutOnResize = true;
    /** The track's display mode and shown automation parameter, kept by the edit-state
        listener: the refresh tick reads them on every lane without a lookup. */
    bool automationMode = false;
    std::optional<ParameterId> automationParameterId;
    bool movePreviewActive = false;
    MoveReachabilityState moveReachability = MoveReachabilityState::Neutral;
    bool selectionPreviewHidden = false;
    std::optional<juce::String> trimPreviewClipId;
    std::optional<TrackCrossfadePainter::Preview> crossfadePreview;
    std::optional<TrackCrossfadePainter::Hover> crossfadeHover;
    std::vector<juce::String> selectedCrossfadeIds;
    /** The mode the running crossfade drag began in; its release commits in that mode. */
    CrossfadeDragController::DragMode crossfadeDragMode = CrossfadeDragController::DragMode::MoveCut;
    uint32_t (*blinkClock)() = &juce::Time::getMillisecondCounter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackContent)
};
