/*
 * Holds the cursor, the two boundaries, the selected range and the playhead as sample positions,
 * and paints them through a mapper between samples and pixels. Mouse, key and setter calls change
 * this state, then run the change callback and repaint, so the callback already reads the new
 * values. Playback updates only repaint, although they move the cursor too. The selection is
 * derived from the boundaries and exists only while both are set with in before out.
 */
#include "Gui/Windows/FileManager/ClipSelectionOverlay.h"

#include "Debug/DebugTimerBinding.h"
#include "Model/EditState.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace overlay
{
    const juce::Colour accent {0xffd7a256};
    const juce::Colour flagFill {0xffffffff};
    constexpr int blinkMs = 300;
} // namespace overlay
} // namespace

ClipSelectionOverlay::ClipSelectionOverlay (EditState* editState, double rate, int64_t start, int64_t end)
    : sampleRate (rate), viewStart (start), viewEnd (end)
{
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    if (editState != nullptr)
        timerBinding = std::make_unique<DebugTimerBinding> (
            *editState, "ClipSelectionOverlay",
            DebugTimerBinding::switching (*this, overlay::blinkMs),
            true);
    else
        startTimer (overlay::blinkMs);
}

ClipSelectionOverlay::~ClipSelectionOverlay()
{
    // The binding was built around this object, so the timer is stopped and the binding released
    // while the overlay is still whole.
    stopTimer();
    timerBinding.reset();
}

//==============================================================================
void ClipSelectionOverlay::setRange (double rate, int64_t start, int64_t end)
{
    // Written as a negated comparison so that a NaN rate is refused too. Equal start and end are
    // accepted and give an empty view, in which the cursor cannot be placed.
    if (! (rate > 0.0) || end < start)
        return;
    sampleRate = rate;
    viewStart = start;
    viewEnd = end;
    // These positions were measured in the old range and could lie outside the new one.
    cursor.reset();
    inBoundary.reset();
    outBoundary.reset();
    selection.reset();
    reportChange();
    repaint();
}

void ClipSelectionOverlay::clearSelection()
{
    cursor.reset();
    inBoundary.reset();
    outBoundary.reset();
    selection.reset();
    reportChange();
}

void ClipSelectionOverlay::setCursorSample (int64_t sample)
{
    if (viewStart >= viewEnd)
        return;
    // Both ends are allowed: in a view of 0 to 48000, sample 50000 puts the cursor at 48000.
    cursor = std::clamp (sample, viewStart, viewEnd);
    // A cursor that has just moved shows at once instead of waiting for the next blink.
    caretVisible = true;
    reportChange();
    repaint();
}

void ClipSelectionOverlay::setPlaybackSample (std::optional<int64_t> sample)
{
    if (sample.has_value())
    {
        // std::clamp needs its upper bound not below its lower one; the max keeps that true even
        // for a reversed view.
        playback = std::clamp (*sample, viewStart, std::max (viewStart, viewEnd));
        // The cursor travels with the playhead, so when playback ends it stays at the last
        // position played.
        cursor = playback;
        caretVisible = true;
    }
    else
        playback.reset();
    repaint();
}

bool ClipSelectionOverlay::setBoundaryFromCursor (bool in)
{
    if (! cursor.has_value())
        return false;
    // References let one body serve both keys: the boundary being set and its opposite.
    auto& set = in ? inBoundary : outBoundary;
    auto& other = in ? outBoundary : inBoundary;
    set = *cursor;
    if (other.has_value())
    {
        // With in at 1000, setting out at 5000 selects 1000 to 5000. Setting out at 800 gives
        // start 1000 and end 800, so in is dropped and out stays alone at 800. Equal positions
        // drop the other boundary as well, since the range would be empty.
        const auto start = in ? *set : *other;
        const auto end = in ? *other : *set;
        if (start < end)
            selection = std::make_pair (start, end);
        else
        {
            // A boundary on the wrong side of the other replaces it.
            other.reset();
            selection.reset();
        }
    }
    else
        selection.reset();
    reportChange();
    repaint();
    return true;
}

bool ClipSelectionOverlay::setInBoundaryFromCursor()
{
    return setBoundaryFromCursor (true);
}

bool ClipSelectionOverlay::setOutBoundaryFromCursor()
{
    return setBoundaryFromCursor (false);
}

bool ClipSelectionOverlay::clearBoundaries (bool in, bool out)
{
    // A boundary counts only if it is both asked for and set, so clearing both succeeds when just
    // one exists.
    const bool cleared = (in && inBoundary.has_value()) || (out && outBoundary.has_value());
    if (! cleared)
        return false;
    if (in)
        inBoundary.reset();
    if (out)
        outBoundary.reset();
    // A range needs both ends, so losing either one ends it.
    selection.reset();
    reportChange();
    repaint();
    return true;
}

bool ClipSelectionOverlay::clearInBoundary()
{
    return clearBoundaries (true, false);
}

bool ClipSelectionOverlay::clearOutBoundary()
{
    return clearBoundaries (false, true);
}

bool ClipSelectionOverlay::clearInOutBoundaries()
{
    return clearBoundaries (true, true);
}

void ClipSelectionOverlay::rebuildSelectionFromCursorBoundaries()
{
    // Boundaries in the wrong order are left as they are here; only the range goes.
    if (inBoundary.has_value() && outBoundary.has_value() && *inBoundary < *outBoundary)
        selection = std::make_pair (*inBoundary, *outBoundary);
    else
        selection.reset();
}

ClipViewRangeMapper ClipSelectionOverlay::makeMapper() const
{
    // Built afresh on each call, so a new width or view range applies at once with nothing cached
    // to update.
    return ClipViewRangeMapper (viewStart, viewEnd, getWidth());
}

float ClipSelectionOverlay::sampleToX (int64_t sample) const
{
    return makeMapper().sampleToX (sample);
}

int64_t ClipSelectionOverlay::xToSample (float x) const
{
    return makeMapper().xToSample (x);
}

void ClipSelectionOverlay::reportChange()
{
    // Calling an empty std::function throws, so an unset callback is skipped.
    if (onChange)
        onChange();
}

//==============================================================================
bool ClipSelectionOverlay::handleMouseDown (const juce::MouseEvent& event)
{
    if (viewStart >= viewEnd)
        return false;
    cursor = xToSample (event.position.x);
    caretVisible = true;
    reportChange();
    repaint();
    return true;
}

bool ClipSelectionOverlay::handleMouseDrag (const juce::MouseEvent& event)
{
    if (viewStart >= viewEnd)
        return false;
    const auto sample = xToSample (event.position.x);
    // Pointer movement that stays on the same sample, such as a purely vertical drag, causes no
    // report or repaint.
    if (cursor.has_value() && *cursor == sample)
        return false;
    cursor = sample;
    caretVisible = true;
    reportChange();
    repaint();
    return true;
}

bool ClipSelectionOverlay::handleKeyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        // Without a play handler Space is not consumed and can go on to another component.
        if (! onPlayRequest)
            return false;
        onPlayRequest();
        return true;
    }
    if (! cursor.has_value() || key.getModifiers().isAltDown())
        return false;

    // Lower-casing makes the keys work with Shift or Caps Lock too.
    const auto character = juce::CharacterFunctions::toLowerCase (key.getTextCharacter());
    if (character == 'o')
        return setOutBoundaryFromCursor();
    if (character == 'i')
        return setInBoundaryFromCursor();
    return false;
}

void ClipSelectionOverlay::mouseDown (const juce::MouseEvent& event)
{
    // Focus is taken only for presses that arrive here directly; the interaction layer takes focus
    // itself before calling handleMouseDown.
    grabKeyboardFocus();
    handleMouseDown (event);
}

void ClipSelectionOverlay::mouseDrag (const juce::MouseEvent& event)
{
    handleMouseDrag (event);
}

void ClipSelectionOverlay::mouseUp (const juce::MouseEvent&) {}

bool ClipSelectionOverlay::keyPressed (const juce::KeyPress& key)
{
    return handleKeyPressed (key);
}

void ClipSelectionOverlay::timerCallback()
{
    // The timer keeps running during playback but leaves the caret lit; blinking resumes once the
    // playback position is cleared.
    if (playback.has_value())
        return;
    caretVisible = ! caretVisible;
    repaint();
}

//==============================================================================
void ClipSelectionOverlay::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    const auto mapper = makeMapper();
    // One-pixel lines on pixel centres, crisp at 1x and 2x.
    const auto lineX = [&mapper] (int64_t sample) { return std::floor (mapper.sampleToX (sample)) + 0.5f; };

    if (selection.has_value())
    {
        // The fill uses unrounded positions, while the lines snap to pixel centres.
        const auto xIn = mapper.sampleToX (selection->first);
        const auto xOut = mapper.sampleToX (selection->second);
        g.setColour (overlay::accent.withAlpha (0.25f));
        g.fillRect (juce::Rectangle<float> (std::min (xIn, xOut), 0.0f, std::abs (xOut - xIn), h));
    }

    // Playback overrides the blink state, so the cursor is drawn whenever a playhead exists.
    if (cursor.has_value() && (playback.has_value() || caretVisible))
    {
        g.setColour (overlay::accent);
        g.drawLine (lineX (*cursor), 0.0f, lineX (*cursor), h, 1.0f);
    }

    if (inBoundary.has_value())
        drawCursorBoundary (g, *inBoundary);
    if (outBoundary.has_value())
        drawCursorBoundary (g, *outBoundary);

    // Painted last, so the playhead lies over the range, cursor and boundary flags.
    if (playback.has_value())
    {
        const auto x = lineX (*playback);
        g.setColour (overlay::accent);
        g.drawLine (x, 0.0f, x, h, 1.0f);
        juce::Path head;
        head.addTriangle (x - 3.0f, 1.0f, x + 3.0f, 1.0f, x, 7.0f);
        g.fillPath (head);
    }
}

void ClipSelectionOverlay::drawCursorBoundary (juce::Graphics& g, int64_t sample) const
{
    // Rounds down, then adds half a pixel: 12.7 becomes 12.5, the centre of pixel 12.
    const auto x = std::floor (sampleToX (sample)) + 0.5f;
    g.setColour (overlay::accent);
    g.drawLine (x, 0.0f, x, (float) getHeight(), 1.0f);
    juce::Path flag;
    // Points down from an 8-pixel base to a tip at y = 9, larger than the playhead's 6-pixel head,
    // which ends at y = 7.
    flag.addTriangle (x - 4.0f, 1.0f, x + 4.0f, 1.0f, x, 9.0f);
    g.setColour (overlay::flagFill);
    g.fillPath (flag);
    // The outline goes on after the white fill, which would otherwise cover its inner half.
    g.setColour (overlay::accent);
    g.strokePath (flag, juce::PathStrokeType (2.0f));
}
