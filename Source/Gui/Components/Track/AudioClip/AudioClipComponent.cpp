/*
 * Shows one audio clip on a timeline and turns mouse gestures on it into trim, fade, crossfade and
 * clip-drag requests. The view doesn't edit the clip itself: each request leaves through a hook
 * set by the owner, which may destroy this view during the call, so handlers check a SafePointer
 * before touching members again. A press picks its receiver in mouseDown (passthrough, crossfade,
 * a fade handle, a clip edge, a fade body, or the clip), and mouseDrag and mouseUp follow that
 * choice. Trims wait as a pending intent until the pointer moves, then become active and send
 * uncommitted requests, with a committed one on release. Hit tests and painting share one mapping
 * from session samples to local x, based on the part of the clip inside the view range.
 */
#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"

#include "Automation/VolumeDbCurve.h"
#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/ClipRoundedRect.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/TextRenderer.h"
#include "Gui/Components/Track/AudioClip/ResolveClipContentLayout.h"
#include "Gui/Components/Track/AudioClip/WaveformPaintStrategy.h"
#include "Model/AudioClip.h"
#include "Platform/ViewModifiers.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour kClipAccent {0xffd7a256};
const juce::Colour kClipHoverOutline {0xff453f4a};

// Width of the trim zone at each side of the component. It also masks fade handles, so widening it
// makes short fades harder to grab by their handle.
constexpr float kEdgeZonePx = 8.0f;
// Reach of a fade handle, measured from the fade boundary into the fade itself and not to both
// sides of it.
constexpr float kFadeHandleZonePx = 6.0f;
// A claimed crossfade press becomes a drag only past this distance, so a click with a
// shaky hand stays a click.
constexpr float kCrossfadeDragThresholdPx = 3.0f;
// Any horizontal movement starts a zone drag (the float epsilon, not 0, so that a press
// reported back at its own position is no drag).
constexpr float kZoneDragThresholdPx = 1.1920929e-7f;

// Title widths in pixels, checked separately for name and gain: a title 32 wide can show the name
// but no gain, one of exactly 30 shows no name, and one of 35 can show gain.
constexpr float kTitleMinWidth = 15.0f;
constexpr float kTitleNameMinWidth = 30.0f; // the name needs more than this
constexpr float kTitleGainMinWidth = 35.0f;
constexpr int kTitleGainTextMaxWidth = 35;
// Compared on normalized envelope values, whereas the unity tolerance below is compared after
// conversion to dB.
constexpr float kFlatGainTolerance = 0.001f;
constexpr float kUnityGainToleranceDb = 0.005f;

// Covers both ways to move a clip edge, from the edge zone and from inside a fade.
// sendActiveTrimRequest uses it to choose between onClipTrim and onFadeTrim, so a new clip trim
// intent must be added here to be sent at all.
bool isClipTrimIntent (AudioClipComponent::DragIntent intent) noexcept
{
    return intent == AudioClipComponent::DragIntent::TrimHead || intent == AudioClipComponent::DragIntent::TrimTail ||
           intent == AudioClipComponent::DragIntent::FadeBodyTrimHead ||
           intent == AudioClipComponent::DragIntent::FadeBodyTrimTail;
}

bool isTrimHeadIntent (AudioClipComponent::DragIntent intent) noexcept
{
    return intent == AudioClipComponent::DragIntent::TrimHead ||
           intent == AudioClipComponent::DragIntent::FadeBodyTrimHead;
}

bool isFadeTrimIntent (AudioClipComponent::DragIntent intent) noexcept
{
    return intent == AudioClipComponent::DragIntent::FadeIn || intent == AudioClipComponent::DragIntent::FadeOut;
}

/** Edge-zone trims move the fade with the edge; fade-body trims do not. */
bool shouldTrimFadeForIntent (AudioClipComponent::DragIntent intent) noexcept
{
    return intent == AudioClipComponent::DragIntent::TrimHead || intent == AudioClipComponent::DragIntent::TrimTail;
}

// Gives nothing for clip trims. mouseDrag relies on that: starting a clip trim passes the empty
// result to setActiveFadeHandle and so removes a fade bar left by an earlier drag.
std::optional<AudioClipComponent::FadeHandleSide> fadeSideForIntent (AudioClipComponent::DragIntent intent) noexcept
{
    if (intent == AudioClipComponent::DragIntent::FadeIn)
        return AudioClipComponent::FadeHandleSide::FadeIn;
    if (intent == AudioClipComponent::DragIntent::FadeOut)
        return AudioClipComponent::FadeHandleSide::FadeOut;
    return std::nullopt;
}

/** The flat clip gain shown in the title ("+3.0dB"), or empty when the envelope is not two
    points at one level away from unity. */
juce::String flatGainText (const ClipGainEnvelope& envelope)
{
    const auto& points = envelope.getInternalPoints();
    // Two points at 0.500 and 0.5005 count as flat, and the first one supplies the shown value. A
    // third point suppresses the text even if all three share one level.
    if (points.size() != 2 || std::abs (points[0].value - points[1].value) >= kFlatGainTolerance)
        return {};
    const auto db = VolumeDbCurve::normalizedToDb (points[0].value);
    if (std::abs (db) < kUnityGainToleranceDb)
        return {};
    return ui::text_renderer::formatDbValueToken (db, -144.0f) + "dB";
}
} // namespace

//==============================================================================
AudioClipComponent::AudioClipComponent (std::shared_ptr<AudioClip> clipToShow, juce::Colour trackColour)
    : clip (std::move (clipToShow)), colour (trackColour), paintStrategy (std::make_unique<WaveformPaintStrategy>())
{
    // The clip must not be null: geometry, hit tests and painting dereference it without a further
    // check, and this assertion acts in debug builds only.
    jassert (clip != nullptr);
    // Until the owner installs its own test, presses go to the passthrough hooks unless
    // onCrossfadePointerDown claims them, and no trim or clip drag can start.
    shouldPassthroughAllMouseEvents = [] { return true; };
}

AudioClipComponent::~AudioClipComponent() = default;

const AudioClip& AudioClipComponent::getClip() const noexcept
{
    return *clip;
}

ClipContentLayout AudioClipComponent::getContentLayout() const
{
    return resolveClipContentLayout (getLocalBounds().toFloat());
}

// Takes ownership of the strategy. Null is accepted and makes paint draw nothing, title and
// outlines included.
void AudioClipComponent::setPaintStrategy (std::unique_ptr<AudioClipPaintStrategy> strategy)
{
    paintStrategy = std::move (strategy);
    repaint();
}

void AudioClipComponent::setWaveformScale (float scale)
{
    waveformScale = scale;
    repaint();
}

// Both values are session samples, on the same axis as the clip's start and end. They affect hit
// testing as well as painting, because the x mapping is derived from them; an end at or before the
// start leaves nothing visible and nothing to grab.
void AudioClipComponent::setViewRange (int64_t newViewStart, int64_t newViewEnd)
{
    viewStart = newViewStart;
    viewEnd = newViewEnd;
    repaint();
}

// The preview overrides the stored fades in painting, one side at a time, while handle hit tests
// keep using the stored ones. Passing an empty preview goes back to the stored fades.
void AudioClipComponent::setFadePreview (const std::optional<ClipFadePaintPreview>& preview)
{
    if (preview == fadePreview)
        return;
    fadePreview = preview;
    repaint();
}

void AudioClipComponent::setSelected (bool shouldBeSelected)
{
    if (selected == shouldBeSelected)
        return;
    selected = shouldBeSelected;
    repaint();
}

// Sets both sides together, so a caller that changes one fade must pass the current state of the
// other.
void AudioClipComponent::setFadeSelected (bool fadeIn, bool fadeOut)
{
    if (fadeInSelected == fadeIn && fadeOutSelected == fadeOut)
        return;
    fadeInSelected = fadeIn;
    fadeOutSelected = fadeOut;
    repaint();
}

void AudioClipComponent::setSelectionOutlineVisible (bool visible)
{
    if (selectionOutlineVisible == visible)
        return;
    selectionOutlineVisible = visible;
    repaint();
}

juce::MouseCursor AudioClipComponent::getTimelineCursor (const juce::ModifierKeys& modifiers) const
{
    if (timelineCursorProvider)
        return timelineCursorProvider (modifiers);
    return juce::MouseCursor::NormalCursor;
}

// Returns true in passthrough mode even when the handler is empty: the event then counts as dealt
// with and must not reach the clip hooks.
bool AudioClipComponent::handlePassthroughIfNeeded (const juce::MouseEvent& event,
                                                    const std::function<void (const juce::MouseEvent&)>& handler) const
{
    if (! isPassthrough())
        return false;
    if (handler)
        handler (event);
    return true;
}

//==============================================================================
std::optional<AudioClipComponent::SampleRange> AudioClipComponent::getVisibleClipRangeSession() const
{
    // The overlap of clip and view. A clip from 1000 to 5000 in a view from 2000 to 9000 gives
    // 2000 to 5000; a clip that merely touches the view's border gives no range.
    const auto start = std::max (clip->getSessionStartSample(), viewStart);
    const auto end = std::min (clip->getSessionEndSample(), viewEnd);
    if (end <= start)
        return std::nullopt;
    return SampleRange {start, end};
}

// The component's full width stands for the visible part of the clip, not for the whole clip. With
// 1000 to 3000 visible in 400 px, sample 1500 lands at 500 / 2000 * 400 = 100. Samples out of view
// give no position instead of a clamped one, so callers that want a partly visible fade must clamp
// to the visible range first.
std::optional<float> AudioClipComponent::sessionSampleToLocalX (int64_t sessionSample) const
{
    const auto range = getVisibleClipRangeSession();
    if (! range || getWidth() < 1)
        return std::nullopt;
    // Both ends map: the visible end is the view's right edge, where a fade-out body or a
    // fade-in that runs to the clip end stops.
    if (sessionSample < range->start || sessionSample > range->end)
        return std::nullopt;
    // Computed in double because session positions can exceed what a float holds exactly;
    // narrowing happens once the value is a pixel position.
    return (float) ((double) (sessionSample - range->start) / (double) (range->end - range->start) *
                    (double) getWidth());
}

// The inner end of a fade, where its handle bar is drawn. For a clip from 1000 to 5000, a fade-in
// of 400 gives 1400 and a fade-out of 600 gives 4400. A side without a preview value uses the
// stored length, and a length below 1 means there is no fade.
std::optional<int64_t> AudioClipComponent::getFadeBoundarySampleSession (FadeHandleSide side) const
{
    const auto clipStart = clip->getSessionStartSample();
    const auto clipEnd = clip->getSessionEndSample();
    const auto previewValue =
        fadePreview ? (side == FadeHandleSide::FadeIn ? fadePreview->fadeInEndSample : fadePreview->fadeOutStartSample)
                    : std::optional<int64_t>();
    if (previewValue)
    {
        // A preview outside the clip hides the boundary and does not fall back to the stored fade,
        // which would show a bar at a place the drag has already left.
        if (*previewValue < clipStart || *previewValue > clipEnd)
            return std::nullopt;
        return previewValue;
    }

    if (side == FadeHandleSide::FadeIn)
    {
        const auto length = std::max<int64_t> (clip->getFadeIn().lengthSamples, 0);
        return length >= 1 ? std::optional<int64_t> (clipStart + length) : std::nullopt;
    }
    const auto length = std::max<int64_t> (clip->getFadeOut().lengthSamples, 0);
    return length >= 1 ? std::optional<int64_t> (clipEnd - length) : std::nullopt;
}

int64_t AudioClipComponent::getAnchoredTrimSample (int64_t sessionSample) const noexcept
{
    // Undoes the offset between pointer and edge taken at the press. Grabbing a fade-in body at
    // 1200 on a clip that starts at 1000 stores 200, so a pointer at 1300 asks for a start of
    // 1100. For the tail the offset is zero or negative when the press is inside the clip: grabbed
    // at 4700 with the end at 5000 it is -300, and a pointer at 4600 asks for 4900. Results below
    // 0 become 0.
    return std::max<int64_t> (sessionSample - trimGrabOffsetSamples, 0);
}

float AudioClipComponent::getMouseDeltaXFromPointerDown (const juce::MouseEvent& event) const
{
    // The event may be expressed in another component's coordinates, so it is converted before the
    // press position is subtracted. The result is signed: a press at 40 followed by a pointer at
    // 37 gives -3.
    return getLocalPoint (event.eventComponent, event.position).x - pointerDownPosition.x;
}

//==============================================================================
bool AudioClipComponent::isPassthrough() const
{
    // An owner that cleared the test gets the default back: a view without a test only paints.
    return shouldPassthroughAllMouseEvents ? shouldPassthroughAllMouseEvents() : true;
}

bool AudioClipComponent::routesToPassthrough() const
{
    // During a gesture the answer fixed in mouseDown counts; outside one the live test is asked.
    return gestureActive ? passthroughGesture : isPassthrough();
}

bool AudioClipComponent::roundsLeft() const
{
    // True when the clip's real start is not cut off by the view. A clip starting at 1000
    // qualifies in a view from 1000 but not in one from 1200, where it continues to the left.
    // paint hands this to the outline strokes.
    return clip->getSessionStartSample() >= viewStart;
}

bool AudioClipComponent::roundsRight() const
{
    return clip->getSessionEndSample() <= viewEnd;
}

void AudioClipComponent::setHoveredFadeHandle (std::optional<FadeHandleSide> side)
{
    // Mouse moves arrive constantly, so this setter and the two below repaint only when the value
    // changes.
    if (hoveredFadeHandle == side)
        return;
    hoveredFadeHandle = side;
    repaint();
}

void AudioClipComponent::setHoveredClipTrimHandle (std::optional<ClipTrimHandleSide> side)
{
    if (hoveredClipTrimHandle == side)
        return;
    hoveredClipTrimHandle = side;
    repaint();
}

void AudioClipComponent::setActiveFadeHandle (std::optional<FadeHandleSide> side)
{
    if (activeFadeHandle == side)
        return;
    activeFadeHandle = side;
    repaint();
}

// Passing false keeps the hover outline while removing both handle highlights. mouseExit does this
// during an active trim, when the pointer may leave the view with the button still held.
void AudioClipComponent::clearHoverFeedback (bool clearHovered)
{
    if (clearHovered && hovered)
    {
        hovered = false;
        repaint();
    }
    setHoveredFadeHandle (std::nullopt);
    setHoveredClipTrimHandle (std::nullopt);
}

// Ends a trim without touching hover state or activeFadeHandle, which have their own lifetimes.
// The grab offset must go back to 0 so that it cannot shift a later trim.
void AudioClipComponent::clearTrimIntentState()
{
    pendingDragIntent = DragIntent::None;
    activeDragIntent = DragIntent::None;
    trimGrabOffsetSamples = 0;
}

void AudioClipComponent::refreshHoverFeedback (float x, const juce::ModifierKeys& modifiers)
{
    if (! hovered)
    {
        hovered = true;
        repaint();
    }

    // Fade handles are tested before clip edges, the same order as in mouseDown, so that what is
    // highlighted is what a press will grab. At most one of the two highlights stays set.
    const auto fadeHandle = getFadeHandleSideAtX (x);
    setHoveredFadeHandle (fadeHandle);
    if (fadeHandle)
    {
        setHoveredClipTrimHandle (std::nullopt);
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        return;
    }

    // Hovering an edge shows its trim bar but keeps the cursor: the resize cursor appears
    // only once the edge is pressed.
    const auto edge = getEdgeTrimIntentAtX (x);
    if (edge != DragIntent::None)
    {
        setHoveredClipTrimHandle (edge == DragIntent::TrimHead ? ClipTrimHandleSide::Head : ClipTrimHandleSide::Tail);
        return;
    }

    setHoveredClipTrimHandle (std::nullopt);
    setMouseCursor (getTimelineCursor (modifiers));
}

//==============================================================================
AudioClipComponent::DragIntent AudioClipComponent::getEdgeTrimIntentAtX (float x) const
{
    // A clip with nothing in view has no edges to grab: a press there is a clip press.
    const auto w = getWidth();
    if (w < 1 || ! getVisibleClipRangeSession())
        return DragIntent::None;
    // Head is tested first, which matters when the zones overlap on clips narrower than 16 px: at
    // width 12, x = 6 lies in both zones and trims the head, while x = 9 trims the tail.
    if (x <= kEdgeZonePx)
        return DragIntent::TrimHead;
    if (x >= (float) w - kEdgeZonePx)
        return DragIntent::TrimTail;
    return DragIntent::None;
}

std::optional<AudioClipComponent::FadeHandleSide> AudioClipComponent::getFadeHandleSideAtX (float x) const
{
    const auto w = getWidth();
    if (w < 1 || ! getVisibleClipRangeSession())
        return std::nullopt;
    // The edge zones win: a fade boundary within 8 px of an edge is reached by trimming.
    if (x <= kEdgeZonePx || x >= (float) w - kEdgeZonePx)
        return std::nullopt;

    // The stored fades, not the preview: the zones stay where the press found them.
    std::optional<float> fadeInDistance;
    // The zone lies to the left of the boundary, inside the fade-in: with the handle at 50 it
    // covers 44 to 50. A boundary scrolled out of view has no x and cannot be grabbed.
    if (const auto length = clip->getFadeIn().lengthSamples; length >= 1)
        if (const auto handleX = sessionSampleToLocalX (clip->getSessionStartSample() + length))
            if (x >= *handleX - kFadeHandleZonePx && x <= *handleX)
                fadeInDistance = *handleX - x;

    std::optional<float> fadeOutDistance;
    if (const auto length = clip->getFadeOut().lengthSamples; length >= 1)
        if (const auto handleX = sessionSampleToLocalX (clip->getSessionEndSample() - length))
            if (x >= *handleX && x <= *handleX + kFadeHandleZonePx)
                fadeOutDistance = x - *handleX;

    // When fades meet, both zones can hold the pointer and the nearer boundary wins. With the
    // fade-in ending at 50 and the fade-out starting at 46, x = 47 is 3 and 1 px away and picks
    // the fade-out; x = 48 is a tie and picks the fade-in.
    if (fadeInDistance && fadeOutDistance)
        return *fadeOutDistance < *fadeInDistance ? FadeHandleSide::FadeOut : FadeHandleSide::FadeIn;
    if (fadeInDistance)
        return FadeHandleSide::FadeIn;
    if (fadeOutDistance)
        return FadeHandleSide::FadeOut;
    return std::nullopt;
}

AudioClipComponent::DragIntent AudioClipComponent::getFadeTrimIntentAtX (float x) const
{
    const auto side = getFadeHandleSideAtX (x);
    if (! side)
        return DragIntent::None;
    return *side == FadeHandleSide::FadeIn ? DragIntent::FadeIn : DragIntent::FadeOut;
}

// Lets a press anywhere inside a visible fade trim the clip edge that fade belongs to. mouseDown
// asks this after handles and edge zones, which lie over the same area and would otherwise be
// unreachable there.
AudioClipComponent::DragIntent AudioClipComponent::getFadeBodyTrimIntentAtX (float x) const
{
    const auto range = getVisibleClipRangeSession();
    if (getWidth() < 1 || ! range)
        return DragIntent::None;

    bool inFadeIn = false;
    if (const auto length = clip->getFadeIn().lengthSamples; length >= 1)
    {
        const auto start = sessionSampleToLocalX (range->start);
        // The end is limited to the visible range so that a fade running past the view still maps.
        // A fade that ended before the view began maps to nothing, and so cannot be hit.
        const auto end = sessionSampleToLocalX (std::min (clip->getSessionStartSample() + length, range->end));
        inFadeIn = start && end && *end > *start && x >= *start && x <= *end;
    }

    bool inFadeOut = false;
    if (const auto length = clip->getFadeOut().lengthSamples; length >= 1)
    {
        const auto start = sessionSampleToLocalX (std::max (range->start, clip->getSessionEndSample() - length));
        const auto end = sessionSampleToLocalX (range->end);
        inFadeOut = start && end && *end > *start && x >= *start && x <= *end;
    }

    // Where both fades cover the press it is unclear which edge is meant: no trim.
    if (inFadeIn == inFadeOut)
        return DragIntent::None;
    return inFadeIn ? DragIntent::FadeBodyTrimHead : DragIntent::FadeBodyTrimTail;
}

//==============================================================================
void AudioClipComponent::mouseEnter (const juce::MouseEvent& event)
{
    if (isPassthrough())
    {
        setMouseCursor (getTimelineCursor (platform::realtimeModifierKeys()));
        return;
    }
    // An active trim owns the cursor and highlights, so hover leaves them alone until the release.
    if (activeDragIntent == DragIntent::None)
        refreshHoverFeedback (event.position.x, event.mods);
}

void AudioClipComponent::mouseMove (const juce::MouseEvent& event)
{
    if (isPassthrough())
        setMouseCursor (getTimelineCursor (event.mods));
    else if (activeDragIntent == DragIntent::None)
        refreshHoverFeedback (event.position.x, event.mods);
    // Called in both modes, since a crossfade edge can claim a press even when other presses pass
    // through.
    if (onCrossfadePointerMove)
        onCrossfadePointerMove (event);
}

void AudioClipComponent::mouseExit (const juce::MouseEvent& event)
{
    // Leaving the view drops a press that has not yet become a drag; an active trim goes on.
    pendingDragIntent = DragIntent::None;
    clearHoverFeedback (activeDragIntent == DragIntent::None);
    setMouseCursor (juce::MouseCursor::NormalCursor);
    if (onCrossfadePointerExit)
        onCrossfadePointerExit (event);
}

void AudioClipComponent::mouseDown (const juce::MouseEvent& event)
{
    // Where the gesture goes is decided here and kept to the release: a modifier pressed or
    // released mid-gesture must not hand the rest of it to another receiver, which would
    // leave the first one's gesture without an end.
    gestureActive = true;
    passthroughGesture = isPassthrough();
    // The second press of a double-click: mouseDoubleClick handles it.
    if (event.getNumberOfClicks() > 1)
        return;

    // Clears whatever an earlier gesture left behind, so the choices below start from nothing. The
    // zero grab offset stays in force unless a fade body is pressed. activeFadeHandle is left as
    // it is, because its bar outlives the release.
    pendingDragIntent = DragIntent::None;
    activeDragIntent = DragIntent::None;
    trimGrabOffsetSamples = 0;
    clipDragArmed = false;
    crossfadePressPending = false;
    crossfadeDragActive = false;
    pointerDownPosition = event.position;

    const juce::Component::SafePointer<AudioClipComponent> self (this);
    if (passthroughGesture)
    {
        // A crossfade edge keeps its press even while presses pass through (its trim works
        // with the time selection tool); every other press passes through.
        const auto claimed = onCrossfadePointerDown && onCrossfadePointerDown (event);
        if (self == nullptr)
            return;
        if (! claimed)
        {
            if (onPassthroughMouseDown)
                onPassthroughMouseDown (event);
            return;
        }
        // Takes the gesture back from passthrough. Without this, mouseDrag and mouseUp would send
        // the rest of a claimed crossfade press to the passthrough hooks.
        passthroughGesture = false;
        crossfadePressPending = true;
        setMouseCursor (getTimelineCursor (event.mods));
        return;
    }

    refreshHoverFeedback (event.position.x, event.mods);
    // A claimed crossfade comes before this clip's own zones. The event is offered after the hover
    // refresh, so the timeline cursor set here replaces any resize cursor the refresh chose.
    if (onCrossfadePointerDown && onCrossfadePointerDown (event))
    {
        if (self == nullptr)
            return;
        crossfadePressPending = true;
        setMouseCursor (getTimelineCursor (event.mods));
        return;
    }
    if (self == nullptr)
        return;

    const auto x = event.position.x;
    // From here on the first zone that matches wins: fade handle, clip edge, fade body, then the
    // clip itself. The zone is only noted as pending, and nothing is requested until the pointer
    // moves.
    if (const auto fadeIntent = getFadeTrimIntentAtX (x); fadeIntent != DragIntent::None)
    {
        pendingDragIntent = fadeIntent;
        setHoveredFadeHandle (fadeSideForIntent (fadeIntent));
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        return;
    }

    if (const auto edgeIntent = getEdgeTrimIntentAtX (x); edgeIntent != DragIntent::None)
    {
        pendingDragIntent = edgeIntent;
        setHoveredClipTrimHandle (edgeIntent == DragIntent::TrimHead ? ClipTrimHandleSide::Head
                                                                     : ClipTrimHandleSide::Tail);
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        return;
    }

    if (const auto bodyIntent = getFadeBodyTrimIntentAtX (x); bodyIntent != DragIntent::None)
    {
        pendingDragIntent = bodyIntent;
        // The trimmed edge keeps its distance to the pointer, so the clip does not jump to
        // the pointer at the first movement.
        const auto sample = sampleAtEvent ? sampleAtEvent (event) : std::nullopt;
        if (self == nullptr)
            return;
        // Without a sample the offset stays 0, and the trimmed edge then goes to the pointer
        // position itself.
        if (sample)
            trimGrabOffsetSamples =
                *sample - (bodyIntent == DragIntent::FadeBodyTrimHead ? clip->getSessionStartSample()
                                                                      : clip->getSessionEndSample());
        setMouseCursor (getTimelineCursor (event.mods));
        return;
    }

    // The press is reported before a drag is offered. Either hook may destroy the view, hence a
    // check after each one.
    if (onClipMouseDown)
        onClipMouseDown (*this, event);
    if (self == nullptr || ! onClipDragStart)
        return;
    // A refused start leaves the drag unarmed, so neither onClipDrag nor onClipDragEnd follows for
    // this press.
    const auto armed = onClipDragStart (*this, event);
    if (self != nullptr && armed)
        clipDragArmed = true;
}

void AudioClipComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (routesToPassthrough())
    {
        if (onPassthroughMouseDrag)
            onPassthroughMouseDrag (event);
        return;
    }

    const juce::Component::SafePointer<AudioClipComponent> self (this);
    if (crossfadePressPending)
    {
        // Distance in both directions counts: a shift of 2 px right and 2 px down is about 2.83
        // and stays a click, while 3 px straight down starts the drag.
        if (event.position.getDistanceFrom (pointerDownPosition) < kCrossfadeDragThresholdPx)
            return;
        // Cleared before the start hook runs. If the hook refuses, neither crossfade flag is set,
        // so further movement does nothing and the release is reported neither as a click nor as a
        // drag end.
        crossfadePressPending = false;
        const auto started = onCrossfadeDragStart && onCrossfadeDragStart (event);
        if (self == nullptr)
            return;
        if (! started)
        {
            setMouseCursor (juce::MouseCursor::NormalCursor);
            return;
        }
        // The event that crossed the threshold is also sent as the first drag step, so its
        // movement is not lost.
        crossfadeDragActive = true;
        if (onCrossfadeDrag)
            onCrossfadeDrag (event);
        return;
    }

    if (crossfadeDragActive)
    {
        if (onCrossfadeDrag)
            onCrossfadeDrag (event);
        return;
    }

    // Promotes the pending zone once per gesture and looks at horizontal movement alone; a purely
    // vertical drag leaves the trim pending.
    if (pendingDragIntent != DragIntent::None && activeDragIntent == DragIntent::None &&
        std::abs (getMouseDeltaXFromPointerDown (event)) > kZoneDragThresholdPx)
    {
        activeDragIntent = pendingDragIntent;
        setActiveFadeHandle (fadeSideForIntent (activeDragIntent));
    }

    if (activeDragIntent == DragIntent::None)
    {
        // Reached when no trim is active, including while one is still pending. A zone press
        // leaves clipDragArmed false, so it cannot move the clip by mistake.
        if (clipDragArmed && onClipDrag)
            onClipDrag (*this, event);
        return;
    }

    sendActiveTrimRequest (event, false);
}

void AudioClipComponent::mouseUp (const juce::MouseEvent& event)
{
    // Read before gestureActive is cleared: afterwards routesToPassthrough would ask the live
    // test, and a modifier released before the button could send the end of the gesture elsewhere.
    const auto toPassthrough = routesToPassthrough();
    gestureActive = false;
    if (toPassthrough)
    {
        if (onPassthroughMouseUp)
            onPassthroughMouseUp (event);
        return;
    }

    const juce::Component::SafePointer<AudioClipComponent> self (this);
    if (crossfadePressPending || crossfadeDragActive)
    {
        // Flags are copied and cleared before the hooks run, because the view may be gone when
        // they return. Exactly one of drag end and click applies to a gesture.
        const auto wasDrag = crossfadeDragActive;
        crossfadePressPending = false;
        crossfadeDragActive = false;
        if (wasDrag && onCrossfadeDragEnd)
            onCrossfadeDragEnd (event);
        else if (! wasDrag && onCrossfadeClick)
            onCrossfadeClick (event);
        if (self != nullptr)
            setMouseCursor (juce::MouseCursor::NormalCursor);
        return;
    }

    if (activeDragIntent == DragIntent::None)
    {
        if (pendingDragIntent != DragIntent::None)
        {
            // A press on a zone released without movement asks for nothing.
            clearTrimIntentState();
            refreshHoverFeedback (event.position.x, event.mods);
        }
        else if (clipDragArmed)
        {
            clipDragArmed = false;
            if (onClipDragEnd)
                onClipDragEnd (*this, event);
        }
        return;
    }

    // Repeats the request at the release position with commit set, which tells the owner that
    // these are the final values. The intent is cleared afterwards because the request is built
    // from it.
    sendActiveTrimRequest (event, true);
    if (self == nullptr)
        return;
    // activeFadeHandle stays: the fade bar keeps the released side until the next drag.
    clearTrimIntentState();
    refreshHoverFeedback (event.position.x, event.mods);
}

void AudioClipComponent::mouseDoubleClick (const juce::MouseEvent& event)
{
    // Uses the live passthrough test, not the route stored by mouseDown.
    if (handlePassthroughIfNeeded (event, onPassthroughDoubleClick))
        return;
    if (onClipDoubleClick)
        onClipDoubleClick (*this, event);
}

// Shared by mouseDrag and mouseUp; the commit flag is the difference between a preview step and
// the final request. Nothing is sent when the hook for this kind of trim, sampleAtEvent or the
// sample itself is missing.
void AudioClipComponent::sendActiveTrimRequest (const juce::MouseEvent& event, bool commit)
{
    const auto intent = activeDragIntent;
    const bool clipTrim = isClipTrimIntent (intent);
    if (! clipTrim && ! isFadeTrimIntent (intent))
        return;
    if ((clipTrim ? ! onClipTrim : ! onFadeTrim) || ! sampleAtEvent)
        return;

    const juce::Component::SafePointer<AudioClipComponent> self (this);
    auto sample = sampleAtEvent (event);
    if (self == nullptr || ! sample)
        return;

    // The pointer is reported in the parent's coordinates, which stay put while a head trim moves
    // or resizes this view. A view without a parent falls back to its own.
    const auto* parent = getParentComponent();
    const auto parentX = parent != nullptr ? parent->getLocalPoint (event.eventComponent, event.position).x
                                           : getLocalPoint (event.eventComponent, event.position).x;
    const auto clipId = clip->getId(); // a copy: the owner may rebuild this view from the hook

    if (clipTrim)
    {
        // An edge trim puts the edge at the pointer, at most 8 px from where it was pressed. A
        // fade body can be pressed far from the edge, so its sample is corrected by the grab
        // offset.
        const bool edgeTrim = shouldTrimFadeForIntent (intent);
        if (! edgeTrim)
            sample = getAnchoredTrimSample (*sample);
        setMouseCursor (edgeTrim ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
        // The cursor is set before the hook, and no member is used after it, since the view may no
        // longer exist by then.
        onClipTrim (clipId, *sample, isTrimHeadIntent (intent), edgeTrim, commit, parentX);
        return;
    }

    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    onFadeTrim (clipId, *sample, intent == DragIntent::FadeIn, commit, parentX);
}

//==============================================================================
void AudioClipComponent::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("AudioClipComponent", *this, g);
    if (paintStrategy == nullptr)
        return;

    const auto layout = getContentLayout();
    const auto inner = layout.waveformBounds.reduced (1.0f);

    const auto crossfade = crossfadeDataProvider ? crossfadeDataProvider() : std::optional<ClipCrossfadeData>();
    // Drawn first so that title, outlines and handle bars lie on top of the waveform.
    paintStrategy->paint (g, layout, *clip, colour, waveformScale, viewStart, viewEnd, fadePreview, true, crossfade);

    paintClipTitle (g, layout);

    const bool left = roundsLeft();
    const bool right = roundsRight();
    // A selected clip gets no hover outline, even while its selection outline is switched off.
    if (hovered && ! selected && ! isPassthrough())
    {
        g.setColour (kClipHoverOutline);
        const auto bounds = getLocalBounds().toFloat();
        ClipRoundedRect::stroke (
            g, {0.5f, 0.5f, std::max (bounds.getWidth() - 1.0f, 0.0f), std::max (bounds.getHeight() - 1.0f, 0.0f)},
            7.5f, left, right, 2.0f);
    }

    if (selected && selectionOutlineVisible)
    {
        g.setColour (kClipAccent);
        ClipRoundedRect::stroke (g, inner, 8.0f, left, right, 2.0f);
    }

    if (fadeInSelected)
        paintFadeSelectionOutline (g, FadeHandleSide::FadeIn, inner);
    if (fadeOutSelected)
        paintFadeSelectionOutline (g, FadeHandleSide::FadeOut, inner);

    // The dragged fade keeps its bar even while the pointer crosses the other fade's handle.
    if (const auto side = activeFadeHandle ? activeFadeHandle : hoveredFadeHandle)
        if (const auto boundary = getFadeBoundarySampleSession (*side))
            if (const auto x = sessionSampleToLocalX (*boundary))
                paintHandleBar (g, *side == FadeHandleSide::FadeIn ? *x - 2.0f : *x);

    // The tail bar starts 2 px before the right edge, because drawing beyond the component would
    // be clipped.
    if (hoveredClipTrimHandle && getWidth() >= 1 && getVisibleClipRangeSession())
        paintHandleBar (g, *hoveredClipTrimHandle == ClipTrimHandleSide::Head ? 0.0f : (float) getWidth() - 2.0f);
}

void AudioClipComponent::paintClipTitle (juce::Graphics& g, const ClipContentLayout& layout) const
{
    const auto width = layout.titleBounds.getWidth();
    if (width < kTitleMinWidth)
        return;

    auto textArea = layout.titleBounds.getSmallestIntegerContainer();
    textArea = {textArea.getX() + 6, textArea.getY() + 3, textArea.getWidth() - 12, textArea.getHeight() - 6};
    if (textArea.getWidth() < 1 || textArea.getHeight() < 1)
        return;

    g.setFont (Fonts::p (layout.titleFontSize, Fonts::regular));
    if (width >= kTitleGainMinWidth)
    {
        if (const auto gainText = flatGainText (clip->getClipGainEnvelope()); gainText.isNotEmpty())
        {
            // The gain takes its space first and the name gets the rest. A title 60 px wide leaves
            // 48 after the margins, 35 for the gain and 13 for the name; at 40 px the gain uses
            // all 28 and the name is not drawn.
            const auto gainArea = textArea.removeFromRight (std::min (textArea.getWidth(), kTitleGainTextMaxWidth));
            g.setColour (kClipAccent);
            g.drawText (gainText, gainArea, juce::Justification::centredRight, true);
        }
    }

    const auto& name = clip->getName();
    if (width > kTitleNameMinWidth && name.isNotEmpty() && textArea.getWidth() > 0)
    {
        g.setColour (hasSelectedObjectFacet() ? kClipAccent : colour);
        g.drawText (name, textArea, juce::Justification::topLeft, true);
    }
}

void AudioClipComponent::paintFadeSelectionOutline (juce::Graphics& g, FadeHandleSide side,
                                                    juce::Rectangle<float> inner) const
{
    const auto range = getVisibleClipRangeSession();
    const auto boundary = getFadeBoundarySampleSession (side);
    if (! range || ! boundary)
        return;

    // The fade is limited to the visible range before mapping, since sessionSampleToLocalX gives
    // nothing for samples out of view and a partly scrolled fade would lose its outline.
    const auto regionStart =
        std::max (side == FadeHandleSide::FadeIn ? clip->getSessionStartSample() : *boundary, range->start);
    const auto regionEnd =
        std::min (side == FadeHandleSide::FadeIn ? *boundary : clip->getSessionEndSample(), range->end);
    if (regionEnd <= regionStart)
        return;
    const auto x1 = sessionSampleToLocalX (regionStart);
    const auto x2 = sessionSampleToLocalX (regionEnd);
    if (! x1 || ! x2)
        return;

    const auto left = std::max (std::min (*x1, *x2), inner.getX());
    // At least 1 px wide, then cut at the right edge of the inner area: a fade from x = 180 to 200
    // with the area ending at 199 gives 19 px.
    const auto width = std::max (std::min (inner.getRight() - left, std::max (std::abs (*x2 - *x1), 1.0f)), 0.0f);
    const auto top = inner.getY() + 1.0f;
    const auto height = std::max (std::max (inner.getHeight(), 1.0f) - 2.0f, 0.0f);
    g.setColour (kClipAccent);
    g.drawRoundedRectangle ({left, top, width, height}, 8.0f, 2.0f);
}

void AudioClipComponent::paintHandleBar (juce::Graphics& g, float left) const
{
    // The bar takes 80 percent of the height and is centred: in a view 100 px high it runs from y
    // = 10 to 90.
    const auto height = (float) getHeight() * 0.8f;
    g.setColour (kClipAccent);
    g.fillRoundedRectangle ({left, ((float) getHeight() - height) * 0.5f, 2.0f, height}, 1.0f);
}
