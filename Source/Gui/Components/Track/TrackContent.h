#pragma once

#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Model/AudioTrack.h"
#include "Editing/SelectionManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class AutomationOverlay;
class ClipGainOverlay;
class ClipSelectionManager;
class CurveEditorPreviewStore;
class Edit;
class Track;
class TrackContentBlinkCursorComponent;
class TrackContentClipLayer;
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
    MoveReachabilityState getMoveReachabilityState() const noexcept { return moveReachability; }

    /** The pointer cursor over empty lane area: normal without a track, in automation mode
        or with the time selection tool; else the dragging hand. */
    juce::MouseCursor getDefaultCursor (const juce::ModifierKeys& modifiers) const;
    /** Selects the region between cuts under the sample, or with extend grows a committed
        time selection to the nearest cuts. Nothing without an audio track. */
    void handleDoubleClick (int64_t sample, bool extend) const;

    /** The view range mapper for this lane's width. */
    ViewRangeMapper getMapper() const;
    /** Applies the edit's waveform scale to every view and redraws the clip layer. */
    void applyWaveformScale();

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}

private:
    //==============================================================================
    void handleAsyncUpdate() override;
    void clipsChanged (AudioTrack& track) override;
    void trackSelectionChanged() override;

    bool isAutomationMode() const;

    Edit& edit;
    SelectionManager& selectionManager;
    ClipSelectionManager& clipSelectionManager;
    CurveEditorPreviewStore& previewStore;
    std::shared_ptr<Track> track;
    std::shared_ptr<AudioTrack> audioTrack;
    std::unique_ptr<TrackContentClipLayer> clipLayer;
    ClipViews clipViews;
    std::unique_ptr<AutomationOverlay> automationOverlay;
    std::unique_ptr<ClipGainOverlay> clipGainOverlay;
    std::unique_ptr<TrackContentBlinkCursorComponent> blinkCursorComponent;
    bool trackSelected = false;
    bool movePreviewActive = false;
    MoveReachabilityState moveReachability = MoveReachabilityState::Neutral;
    bool selectionPreviewHidden = false;
    std::optional<juce::String> trimPreviewClipId;
    std::vector<juce::String> selectedCrossfadeIds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackContent)
};
