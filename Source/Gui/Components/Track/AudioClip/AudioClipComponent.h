#pragma once

#include "Gui/Components/Track/AudioClip/AudioClipPaintStrategy.h"
#include "Gui/Components/Track/AudioClip/ClipContentLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class AudioClip;

/** The view of one clip on a track lane: it paints the clip (body, waveform lanes, fades,
    title, outlines, handle bars) and turns mouse gestures on it into requests.

    It edits nothing: every gesture leaves through a hook that the owner installs, and the
    owner decides what it means and makes the undoable edit. A view whose owner installs no
    hooks only paints: the default passthrough test returns true, so every mouse event goes
    to the (empty) passthrough hooks.

    Zones, in local x of a view w px wide: the 8 px edge zones at both ends trim the clip
    edge; the 6 px grab zones left of the fade-in end and right of the fade-out start move a
    fade boundary; a press inside a fade's body trims the edge with the pointer's distance to
    it kept; a press elsewhere selects the clip and may arm a clip drag; a press the owner
    claims through onCrossfadePointerDown starts a crossfade gesture.

    Message thread only.
*/
class AudioClipComponent : public juce::Component
{
public:
    //==============================================================================
    /** The gesture a press on a zone asks for. */
    enum class DragIntent : int
    {
        None = 0,             ///< no zone
        TrimHead = 1,         ///< left edge zone
        TrimTail = 2,         ///< right edge zone
        FadeBodyTrimHead = 3, ///< inside the fade-in
        FadeBodyTrimTail = 4, ///< inside the fade-out
        FadeIn = 5,           ///< fade-in handle
        FadeOut = 6           ///< fade-out handle
    };

    /** Which fade a handle moves. */
    enum class FadeHandleSide : int
    {
        FadeIn = 0, ///< the fade-in end
        FadeOut = 1 ///< the fade-out start
    };

    /** Which clip edge a trim bar stands for. */
    enum class ClipTrimHandleSide : int
    {
        Head = 0, ///< the clip start
        Tail = 1  ///< the clip end
    };

    /** A range of session samples, [start, end). */
    struct SampleRange
    {
        int64_t start = 0;
        int64_t end = 0;

        bool operator== (const SampleRange&) const = default;
    };

    //==============================================================================
    // Hooks: empty ones are skipped, except shouldPassthroughAllMouseEvents, which is never
    // empty (owners replace it; the default returns true).

    /** Double-click, no passthrough. */
    std::function<void (AudioClipComponent&, const juce::MouseEvent&)> onClipDoubleClick;
    /** Press on the clip body outside every zone. */
    std::function<void (AudioClipComponent&, const juce::MouseEvent&)> onClipMouseDown;
    /** Right after onClipMouseDown; true arms a clip drag. */
    std::function<bool (AudioClipComponent&, const juce::MouseEvent&)> onClipDragStart;
    /** Every drag event while a clip drag is armed. */
    std::function<void (AudioClipComponent&, const juce::MouseEvent&)> onClipDrag;
    /** Release of an armed clip drag. */
    std::function<void (AudioClipComponent&, const juce::MouseEvent&)> onClipDragEnd;
    /** Edge or fade-body trim: every drag event (commit false) and the release (commit true);
        parentX is the pointer in the parent's coordinates. */
    std::function<void (const juce::String& clipId, int64_t sample, bool trimHead, bool trimFade, bool commit,
                        float parentX)>
        onClipTrim;
    /** Fade handle drag: every drag event and the release. */
    std::function<void (const juce::String& clipId, int64_t sample, bool fadeIn, bool commit, float parentX)>
        onFadeTrim;
    /** The session sample under the pointer, asked for every trim and fade event. */
    std::function<std::optional<int64_t> (const juce::MouseEvent&)> sampleAtEvent;
    /** First at every press that is not passed through; true: the press belongs to a
        crossfade. */
    std::function<bool (const juce::MouseEvent&)> onCrossfadePointerDown;
    /** Release of a claimed press that never became a drag. */
    std::function<void (const juce::MouseEvent&)> onCrossfadeClick;
    /** A claimed press moved 3 px or more; true starts the crossfade drag. */
    std::function<bool (const juce::MouseEvent&)> onCrossfadeDragStart;
    /** Every drag event of a crossfade drag, the one that started it included. */
    std::function<void (const juce::MouseEvent&)> onCrossfadeDrag;
    /** Release of a crossfade drag. */
    std::function<void (const juce::MouseEvent&)> onCrossfadeDragEnd;
    /** Every pointer move over the view, passthrough or not, so the owner can show the
        crossfade under the pointer; the view covers its crossfades, so nothing else sees
        these moves. */
    std::function<void (const juce::MouseEvent&)> onCrossfadePointerMove;
    /** The pointer left the view. */
    std::function<void (const juce::MouseEvent&)> onCrossfadePointerExit;
    /** The matching events of a gesture whose press found shouldPassthroughAllMouseEvents
        true: the answer at the press holds until the release. With passthrough in effect a
        press is first offered to onCrossfadePointerDown, which may claim it. */
    std::function<void (const juce::MouseEvent&)> onPassthroughMouseDown;
    std::function<void (const juce::MouseEvent&)> onPassthroughMouseDrag;
    std::function<void (const juce::MouseEvent&)> onPassthroughMouseUp;
    std::function<void (const juce::MouseEvent&)> onPassthroughDoubleClick;
    /** Asked at every press, hover and double-click and during paint; the default returns
        true. */
    std::function<bool()> shouldPassthroughAllMouseEvents;
    /** Cursor over the plain body; the normal arrow when empty. */
    std::function<juce::MouseCursor (const juce::ModifierKeys&)> timelineCursorProvider;
    /** The crossfade half that applies to this clip; asked once per paint. */
    std::function<std::optional<ClipCrossfadeData>()> crossfadeDataProvider;

    //==============================================================================
    /** A view of the clip in the track colour, with the waveform paint strategy. */
    AudioClipComponent (std::shared_ptr<AudioClip> clip, juce::Colour colour);
    ~AudioClipComponent() override;

    const AudioClip& getClip() const noexcept;

    /** Title, body and waveform rectangles of the local bounds. */
    ClipContentLayout getContentLayout() const;

    /** Replaces (and destroys) the paint strategy; null paints nothing at all. */
    void setPaintStrategy (std::unique_ptr<AudioClipPaintStrategy> strategy);

    /** Store and repaint. */
    void setWaveformScale (float scale);
    /** The whole visible timeline range in session samples (not the clip's). */
    void setViewRange (int64_t viewStart, int64_t viewEnd);

    /** A fade boundary being dragged; repaints only when it differs. */
    void setFadePreview (const std::optional<ClipFadePaintPreview>& preview);

    /** These repaint only on change. */
    void setSelected (bool shouldBeSelected);
    void setFadeSelected (bool fadeIn, bool fadeOut);
    void setSelectionOutlineVisible (bool visible);

    bool isSelected() const noexcept { return selected; }
    juce::Colour getColour() const noexcept { return colour; }
    /** True when the clip or either of its fades is selected. */
    bool hasSelectedObjectFacet() const noexcept { return selected || fadeInSelected || fadeOutSelected; }

    /** True from a press until its release (or until the owner ends the gesture). */
    bool isGestureActive() const noexcept { return gestureActive; }
    /** True while the running gesture goes to the passthrough hooks. */
    bool isPassthroughGesture() const noexcept { return gestureActive && passthroughGesture; }

    /** timelineCursorProvider's cursor, or the normal one. */
    juce::MouseCursor getTimelineCursor (const juce::ModifierKeys& modifiers) const;

    /** With passthrough on, calls the handler (when set) and returns true; else false. */
    bool handlePassthroughIfNeeded (const juce::MouseEvent& event,
                                    const std::function<void (const juce::MouseEvent&)>& handler) const;

    /** [max(clip start, view start), min(clip end, view end)); none when empty. */
    std::optional<SampleRange> getVisibleClipRangeSession() const;
    /** Local x of a session sample inside the visible part; none outside it, for an empty
        part or a view narrower than 1 px. */
    std::optional<float> sessionSampleToLocalX (int64_t sessionSample) const;
    /** The fade-in end or fade-out start, the fade preview's value winning when it lies
        inside the clip; none without a fade. */
    std::optional<int64_t> getFadeBoundarySampleSession (FadeHandleSide side) const;

    /** The trimmed edge for a pointer sample: the grab offset of the press removed, not
        below 0. */
    int64_t getAnchoredTrimSample (int64_t sessionSample) const noexcept;
    /** The event's x in this view minus the press x. */
    float getMouseDeltaXFromPointerDown (const juce::MouseEvent& event) const;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;

private:
    //==============================================================================
    bool isPassthrough() const;
    /** The press's decision while a gesture runs, else the live test. */
    bool routesToPassthrough() const;
    bool roundsLeft() const;
    bool roundsRight() const;

    void setHoveredFadeHandle (std::optional<FadeHandleSide> side);
    void setHoveredClipTrimHandle (std::optional<ClipTrimHandleSide> side);
    void setActiveFadeHandle (std::optional<FadeHandleSide> side);
    void clearHoverFeedback (bool clearHovered);
    void clearTrimIntentState();
    void refreshHoverFeedback (float x, const juce::ModifierKeys& modifiers);

    DragIntent getEdgeTrimIntentAtX (float x) const;
    std::optional<FadeHandleSide> getFadeHandleSideAtX (float x) const;
    DragIntent getFadeTrimIntentAtX (float x) const;
    DragIntent getFadeBodyTrimIntentAtX (float x) const;

    /** Sends the trim or fade request of the active intent; commit on the release. */
    void sendActiveTrimRequest (const juce::MouseEvent& event, bool commit);

    void paintClipTitle (juce::Graphics& g, const ClipContentLayout& layout) const;
    void paintFadeSelectionOutline (juce::Graphics& g, FadeHandleSide side, juce::Rectangle<float> inner) const;
    void paintHandleBar (juce::Graphics& g, float left) const;

    //==============================================================================
    std::shared_ptr<AudioClip> clip;
    juce::Colour colour;
    std::unique_ptr<AudioClipPaintStrategy> paintStrategy;
    float waveformScale = 1.0f;
    int64_t viewStart = 0;
    int64_t viewEnd = 0;
    std::optional<ClipFadePaintPreview> fadePreview;
    bool selected = false;
    bool selectionOutlineVisible = true;
    DragIntent pendingDragIntent = DragIntent::None;
    DragIntent activeDragIntent = DragIntent::None;
    juce::Point<float> pointerDownPosition;
    int64_t trimGrabOffsetSamples = 0;
    bool clipDragArmed = false;
    bool gestureActive = false;
    bool passthroughGesture = false;
    bool crossfadePressPending = false;
    bool crossfadeDragActive = false;
    bool hovered = false;
    bool fadeInSelected = false;
    bool fadeOutSelected = false;
    std::optional<FadeHandleSide> hoveredFadeHandle;
    std::optional<FadeHandleSide> activeFadeHandle;
    std::optional<ClipTrimHandleSide> hoveredClipTrimHandle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioClipComponent)
};
