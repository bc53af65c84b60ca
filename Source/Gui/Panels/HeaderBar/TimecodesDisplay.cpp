/*
 * Shows the position and the in, out and length times as text. Each refresh tick runs
 * updateTimecodes, which turns samples into frames, compares them with the frames last shown and
 * rebuilds only the texts that need it, followed by a repaint. paint draws the stored strings and
 * reads nothing from the edit. computeMetrics supplies the column widths to both getPreferredSize
 * and paint, so the size asked for and the drawing agree.
 */
#include "Gui/Panels/HeaderBar/TimecodesDisplay.h"

#include "Audio/Transport.h"
#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Model/Edit.h"
#include "Model/Timecode.h"
#include "Video/VideoTimecode.h"

#include <cmath>

namespace timecodes_display_detail
{
const juce::Colour fill { 0xff252129 };
const juce::Colour bright { 0xffe0dde3 };
const juce::Colour dim { 0xff8e8694 };
const juce::String fullTimecode { "00:00:00:00" };
const juce::String rowLabels[] = {"In: ", "Out: ", "Length: "};

int textWidth (const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}

int ceilHeight (const juce::Font& font)
{
    return (int) std::ceil (font.getHeight());
}

/** The frame of a sample at the edit's rates, nearest; 0 when a rate is not positive. */
int64_t frameOf (int64_t sample, const Timecode::Rates& rates)
{
    return Timecode::samplesToFrames (sample, rates, Timecode::FrameRounding::nearest).value_or (0);
}
} // namespace timecodes_display_detail

namespace tdd = timecodes_display_detail;

TimecodesDisplay::TimecodesDisplay (Edit& editToUse, PlaybackUiRefreshController& controller)
    : edit (editToUse), refreshController (controller)
{
    // Mouse clicks pass through to whatever lies behind.
    setInterceptsMouseClicks (false, false);
    refreshController.addListener (this);
    // The stored frames start at 0: build every text once so that none stays empty.
    positionText = inText = outText = formatFrameTimecode (0, edit.getEditState().getFrameRate());
    // Forced because the length text is built only on a change or on force, and an edit whose
    // frames are all 0 would bring no change.
    updateTimecodes (true);
}

TimecodesDisplay::~TimecodesDisplay()
{
    refreshController.removeListener (this);
}

void TimecodesDisplay::playbackUiRefreshTick (float)
{
    updateTimecodes (false);
}

// Comparing frames instead of samples keeps small moves from repainting: at 48000 Hz and 25 fps a
// frame is 1920 samples, so a stopped cursor going from 0 to 500 stays on frame 0. Returns whether
// a text was rebuilt for a change; a forced repaint alone gives false.
bool TimecodesDisplay::updateTimecodes (bool force)
{
    const auto& state = edit.getEditState();
    const auto& transport = edit.getTransport();
    const bool playing = transport != nullptr && transport->playing.load (std::memory_order_acquire);
    const float fps = state.getFrameRate();
    const Timecode::Rates rates {state.getProjectSampleRate(), (double) fps};

    // The running transport gives the position while playing, the edit's cursor while stopped;
    // without a transport it stays 0.
    int64_t positionSample = 0;
    if (transport != nullptr)
        positionSample = playing ? (int64_t) transport->position.load (std::memory_order_acquire) : state.getCursorSample();

    int64_t inSample = 0, outSample = 0;
    // Without a selection, in and out show the edges of the visible range.
    if (const auto selection = state.getSelectionRange())
    {
        inSample = selection->start;
        outSample = selection->end;
    }
    else
    {
        inSample = state.getViewStartSample();
        outSample = state.getViewEndSample();
    }

    const auto positionFrame = tdd::frameOf (positionSample, rates);
    const auto inFrame = tdd::frameOf (inSample, rates);
    const auto outFrame = tdd::frameOf (outSample, rates);

    bool changed = false;
    // While playing, the position text is rebuilt on every tick, even within the same frame.
    if (playing || positionFrame != shownPositionFrame)
    {
        shownPositionFrame = positionFrame;
        positionText = formatFrameTimecode (positionFrame, fps);
        changed = true;
    }
    if (inFrame != shownInFrame)
    {
        shownInFrame = inFrame;
        inText = formatFrameTimecode (inFrame, fps);
        changed = true;
    }
    if (outFrame != shownOutFrame)
    {
        shownOutFrame = outFrame;
        outText = formatFrameTimecode (outFrame, fps);
        changed = true;
    }
    if (changed || force)
    {
        // An out point before the in point gives a length of 0: in 100 and out 350 make 250
        // frames, in 100 and out 40 make none.
        lengthText = formatFrameTimecode (std::max<int64_t> (shownOutFrame - shownInFrame, 0), fps);
        repaint();
    }
    return changed;
}

// The text stays until the position frame changes or the transport plays, as updateTimecodes
// compares frame numbers, not strings. The in and out setters likewise hold until their own frame
// changes.
void TimecodesDisplay::setTimecode (const juce::String& text)
{
    positionText = text;
    repaint();
}

void TimecodesDisplay::setInTimecode (const juce::String& text)
{
    inText = text;
    repaint();
}

void TimecodesDisplay::setOutTimecode (const juce::String& text)
{
    outText = text;
    repaint();
}

// Shorter lived than the others: a change in position, in or out rebuilds the length.
void TimecodesDisplay::setLengthTimecode (const juce::String& text)
{
    lengthText = text;
    repaint();
}

//==============================================================================
TimecodesDisplay::Metrics TimecodesDisplay::computeMetrics()
{
    const auto small = Fonts::tc (12.0f);
    const auto large = Fonts::tc (30.0f);
    Metrics m;
    const int widest = std::max (tdd::textWidth (small, "Timecode"), tdd::textWidth (large, tdd::fullTimecode));
    // The 16 px are the 8 px margins that paint leaves on both sides. A widest text of 134 gives
    // 150, one of 135 gives 151.
    m.leftWidth = widest < 135 ? 150 : widest + 16;
    for (const auto& label : tdd::rowLabels)
        m.labelWidth = std::max (m.labelWidth, tdd::textWidth (small, label));
    // Of the 24 px, 16 are margins and 8 are spare room between label and value. Labels of 50 and
    // values of 70 give 144.
    m.rightWidth = std::max (m.labelWidth + tdd::textWidth (small, tdd::fullTimecode) + 24, 120);
    const int rowHeight = tdd::ceilHeight (small); // the label and value fonts are one
    // The taller column decides. The 12 px on the left are the 4 px above the label, between label
    // and position, and below the position, as paint spaces them.
    m.height = std::max (3 * rowHeight + 4, tdd::ceilHeight (small) + tdd::ceilHeight (large) + 12);
    return m;
}

juce::Point<int> TimecodesDisplay::getPreferredSize() const
{
    const auto m = computeMetrics();
    return {m.leftWidth + m.rightWidth, m.height};
}

void TimecodesDisplay::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("TimecodesDisplay", *this, g);
    const auto m = computeMetrics();
    const int w = getWidth(), h = getHeight();
    const int L = m.leftWidth;

    g.setColour (tdd::fill);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    g.setColour (tdd::dim);
    g.fillRect ((float) L, 0.0f, 1.0f, (float) h); // the divider's pixel column at L + 0.5

    const auto small = Fonts::tc (12.0f);
    const auto large = Fonts::tc (30.0f);
    // The component may be narrower than its preferred size, so the column is cut to the actual
    // width and never goes negative.
    const int columnWidth = std::max (std::min (w, L) - 16, 0);
    const int labelHeight = std::min (std::max (h - 8, 0), tdd::ceilHeight (small));
    g.setColour (tdd::bright);
    g.setFont (small);
    g.drawText ("Timecode", 8, 4, columnWidth, labelHeight, juce::Justification::centredLeft, false);
    g.setFont (large);
    g.drawText (positionText, 8, 8 + labelHeight, columnWidth, std::max (h - 8 - labelHeight - 4, 0),
                juce::Justification::centredLeft, false);

    const int rowsX = L + 8;
    const int rowsWidth = w - L < 17 ? 0 : w - L - 16;
    const int usable = std::max (h - 4, 0);
    // Rounded down: h = 60 leaves 56 usable, so the rows are 18 px high at y = 2, 20 and 38.
    const int third = usable / 3;
    const juce::String* values[] = {&inText, &outText, &lengthText};
    g.setFont (small);
    int y = 2, left = usable;
    for (int row = 0; row < 3; ++row)
    {
        const int rowHeight = std::min (third, left);
        // The label is served first when space is short: with 40 px for the row and labels of 50,
        // the label gets 40 and the value none.
        const int labelWidth = std::min (rowsWidth, m.labelWidth);
        g.setColour (tdd::dim);
        g.drawText (tdd::rowLabels[row], rowsX, y, labelWidth, rowHeight, juce::Justification::centredRight, false);
        g.setColour (tdd::bright);
        g.drawText (*values[row], rowsX + labelWidth, y, rowsWidth - labelWidth, rowHeight,
                    juce::Justification::centredRight, false);
        y += rowHeight;
        left -= rowHeight;
    }
}
