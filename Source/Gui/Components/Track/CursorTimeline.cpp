/*
 * Places a playhead glyph and a borrowed line at the transport position, and reports pointer
 * gestures in the ruler row as samples. Refresh ticks, gestures and changes of look lead to
 * updateVisual, which places or hides the two. The mapper between pixels and samples is built
 * afresh for each use, so a changed view or width is picked up by itself. The mouse handlers don't
 * move the transport; they only call the owner's callbacks.
 */
#include "Gui/Components/Track/CursorTimeline.h"

#include "Audio/Transport.h"
#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/SvgFactory.h"
#include "Gui/Components/Track/PlayheadLineComponent.h"
#include "Model/Edit.h"

CursorTimeline::CursorTimeline (const Edit& editIn, PlaybackUiRefreshController& controller, int height)
    : edit (editIn), refreshController (controller), rulerHeight (height)
{
    colour = colour.withAlpha (1.0f);
    reloadGlyph();
    addAndMakeVisible (glyphComponent);
    refreshController.addListener (this);
}

CursorTimeline::~CursorTimeline()
{
    refreshController.removeListener (this);
}

void CursorTimeline::reloadGlyph()
{
    // The colour goes in at loading, so a new colour needs a new drawable. glyphComponent gets a
    // raw pointer; glyphDrawable is declared before it and so destroyed after it.
    glyphDrawable = SvgFactory::load (SVG_Assets::timelineCursor, colour);
    glyphComponent.setDrawable (glyphDrawable.get());
}

void CursorTimeline::setCallbacks (Callbacks newCallbacks)
{
    callbacks = std::move (newCallbacks);
}

void CursorTimeline::setColour (juce::Colour newColour)
{
    colour = newColour.withAlpha (1.0f);
    reloadGlyph();
    updateVisual();
}

void CursorTimeline::setRulerHeight (int height)
{
    rulerHeight = height;
    updateVisual();
}

void CursorTimeline::setLineComponent (PlayheadLineComponent* newLine)
{
    // Later ticks use this pointer, so the owner must pass null before it destroys the line.
    line = newLine;
    updateVisual();
}

ViewRangeMapper CursorTimeline::getMapper() const
{
    return ViewRangeMapper::fromComponent (edit, *this);
}

bool CursorTimeline::hitTest (int, int y)
{
    // Points below the row fall through to what lies behind the strip: with a height of 30, y = 30
    // is taken and y = 31 is not.
    return y >= 0 && y <= rulerHeight;
}

void CursorTimeline::mouseDown (const juce::MouseEvent& e)
{
    const auto mapper = getMapper();
    if (! mapper.isValid())
        return;
    dragging = false;
    const auto sample = mapper.xToSample (e.position.x);
    const auto& transport = edit.getTransport();
    // Kept for the release, in case the press callback moves the transport.
    positionAtPress = transport != nullptr ? (int64_t) transport->position.load() : sample;
    if (callbacks.press)
        callbacks.press (positionAtPress, sample);
    updateVisual();
}

void CursorTimeline::mouseDrag (const juce::MouseEvent& e)
{
    // Set before the mapper is checked, so the release still reports a drag when no sample could
    // be computed here.
    dragging = true;
    const auto mapper = getMapper();
    if (! mapper.isValid())
        return;
    const auto sample = mapper.xToSample (e.position.x);
    if (callbacks.drag)
        callbacks.drag (sample);
    updateVisual();
}

void CursorTimeline::mouseUp (const juce::MouseEvent& e)
{
    const auto mapper = getMapper();
    if (! mapper.isValid())
        return;
    const auto sample = mapper.xToSample (e.position.x);
    if (callbacks.release)
        callbacks.release (positionAtPress, sample, dragging);
    dragging = false;
    updateVisual();
}

void CursorTimeline::playbackUiRefreshTick (float)
{
    updateVisual();
}

void CursorTimeline::updateVisual()
{
    const auto& transport = edit.getTransport();
    if (glyphDrawable == nullptr || getWidth() <= 0 || getHeight() <= 0 || rulerHeight <= 0 || transport == nullptr)
    {
        hideVisual();
        return;
    }

    const auto mapper = getMapper();
    const auto position = (int64_t) transport->position.load();
    // Inclusive: a playhead exactly at the view end is still shown.
    if (! mapper.isValid() || position < mapper.getViewStartSample() || position > mapper.getViewEndSample())
    {
        hideVisual();
        return;
    }

    const auto x = juce::roundToInt (mapper.sampleToX (position));
    if (line != nullptr)
        line->setLineVisual (x, transport->playing.load());
    glyphComponent.setGlyphVisual (x, rulerHeight);
}

void CursorTimeline::hideVisual()
{
    glyphComponent.setVisible (false);
    if (line != nullptr)
        line->setLineVisual (0, false);
}

void CursorTimeline::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("CursorTimeline", *this, g);
}
