/*
 * Draws a message, a bar and a percentage from one stored fraction, and routes both the Cancel
 * button and the title's close button through triggerSecondaryAction. setProgress stores the
 * fraction and repaints the content area, where contentPaint reads it back.
 */
#include "Gui/Windows/ConversionProgressCallOut.h"

#include "Gui/Components/Common/ui/Fonts.h"

#include <cmath>

namespace
{
const juce::Colour progressText {0xffe0dde3};
const juce::Colour progressTrack {0xff2a262e};
const juce::Colour progressFill {0xffd7a256};
const juce::Colour contentFill {0xff1a171c};
constexpr int buttonWidth = 70;
constexpr int margin = 8;
} // namespace

ConversionProgressCallOut::ConversionProgressCallOut (const juce::String& text, std::function<void()> cancel)
    : message (text), onCancel (std::move (cancel))
{
    cancelButton.onClick = [this] { triggerSecondaryAction(); };
    // Closing the call-out would leave a conversion running out of sight: it cancels.
    getCloseButton().onClick = [this] { triggerSecondaryAction(); };
    addAndMakeVisible (cancelButton);
}

ConversionProgressCallOut::~ConversionProgressCallOut() = default;

void ConversionProgressCallOut::setProgress (double fractionDone)
{
    const auto clamped = juce::jlimit (0.0, 1.0, fractionDone);
    // Compared after clamping, so repeated values cost no repaint: 1.2 after 1.0 is again 1.0.
    if (clamped == progress)
        return;
    progress = clamped;
    repaint (getContentArea());
}

juce::String ConversionProgressCallOut::getProgressText() const
{
    // Rounded down so that "100 %" appears only at the full 1.0; 0.999 still reads "99 %".
    return juce::String ((int) std::floor (progress * 100.0)) + " %";
}

void ConversionProgressCallOut::triggerSecondaryAction()
{
    // Once: closing deletes this call-out.
    answerThenClose (std::move (onCancel));
}

void ConversionProgressCallOut::contentPaint (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (contentFill);
    g.fillRoundedRectangle (area.toFloat(), 6.0f);

    auto inner = area.reduced (12, 10);
    g.setColour (progressText);
    g.setFont (Fonts::p (13.0f, Fonts::regular));
    g.drawFittedText (message, inner.removeFromTop (22), juce::Justification::centredLeft, 1, 1.0f);

    inner.removeFromTop (8);
    auto row = inner.removeFromTop (16);
    const auto label = row.removeFromRight (48);
    g.drawText (getProgressText(), label, juce::Justification::centredRight, false);

    // The percentage's 48 pixels and an 8 pixel gap come off first. An area 460 wide leaves 460 -
    // 24 - 48 - 8 = 380 for the track, of which 0.42 fills about 160.
    auto track = row.withTrimmedRight (8);
    const auto bar = track.withSizeKeepingCentre (track.getWidth(), 6).toFloat();
    g.setColour (progressTrack);
    g.fillRoundedRectangle (bar, 3.0f);
    g.setColour (progressFill);
    g.fillRoundedRectangle (bar.withWidth (bar.getWidth() * (float) progress), 3.0f);
}

void ConversionProgressCallOut::paintFooter (juce::Graphics& g, juce::Rectangle<int> area)
{
    paintStandardFooter (g, area);
}

void ConversionProgressCallOut::resizeFooter (juce::Rectangle<int> area)
{
    // Stays 70 wide while the footer has room for it between the margins: 50 pixels leave 34, and
    // 16 or fewer leave 0.
    const int width = juce::jmin (buttonWidth, juce::jmax (0, area.getWidth() - 2 * margin));
    cancelButton.setBounds (area.getRight() - margin - width, area.getY() + 3, width,
                            juce::jmax (0, area.getHeight() - 6));
}
