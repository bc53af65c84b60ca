/*
 * Draws a message beside a coloured bar, lays out one to three footer buttons and turns a click
 * into an answer followed by a close. The Config given at construction decides which buttons
 * exist, their labels and colours, and what they run. The primary and secondary buttons go through
 * the same methods as Return and Escape, and the three answers all end in answerThenClose, which
 * takes a copy of the callback before running it. The functions at the end only fill in a Config
 * for one particular question; building a panel from it is left to the caller.
 */
#include "Gui/Components/Common/ui/MessageCallOut.h"

#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/Fonts.h"

#include <cmath>

namespace message_call_out_detail
{
constexpr int buttonWidth = 70;
// Also the margin at both ends of the button row, so the row ends 8 px before the footer's right
// edge.
constexpr int buttonGap = 8;
const juce::Colour messageText { 0xffe0dde3 };
const juce::Colour footerFill { 0xff1a171c };
} // namespace message_call_out_detail

namespace mcod = message_call_out_detail;

// The labels are read from the member config, which is declared before the buttons and so is
// initialised first; the parameter has been moved from by then. All three buttons are constructed,
// but only those in use become children. resizeFooter repeats the same two tests, and the two
// places must agree: otherwise a visible button would get no bounds, or an absent one would take
// up room.
MessageCallOut::MessageCallOut (Config configToUse)
    : config (std::move (configToUse)),
      secondaryButton (config.secondaryLabel, RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f),
      primaryButton (config.primaryLabel, RoundedButton::State::normal, RoundedButton::ButtonType::primary, 12.0f),
      tertiaryButton (config.tertiaryLabel, RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f)
{
    secondaryButton.onClick = [this] { triggerSecondaryAction(); };
    primaryButton.onClick = [this] { triggerPrimaryAction(); };
    tertiaryButton.onClick = [this] { answerThenClose (config.tertiaryCallback); };
    if (config.primaryIsDestructive)
        primaryButton.setPrimaryColour (juce::Colour (0xffe64553));
    addAndMakeVisible (primaryButton);
    if (config.showSecondaryButton)
        addAndMakeVisible (secondaryButton);
    if (config.tertiaryLabel.isNotEmpty())
        addAndMakeVisible (tertiaryButton);
}

MessageCallOut::~MessageCallOut() = default;

juce::Colour MessageCallOut::getSeverityColour() const
{
    if (config.severity == 0)
        return juce::Colour (0xff40a02b);
    if (config.severity == 2)
        return juce::Colour (0xffe64553);
    return juce::Colour (0xfff9b03f);
}

// Measures the message at the width the panel has now, or at the minimum before it has one, so a
// widened panel can ask for less height.
int MessageCallOut::getPreferredContentHeight() const
{
    const int width = juce::jmax (89, juce::jmax (getWidth(), getMinWidth()));
    juce::AttributedString text;
    text.append (config.message, Fonts::p (13.0f, Fonts::regular), mcod::messageText);
    juce::TextLayout layout;
    // Slightly narrower than the space contentPaint draws in: at 460 px the text is measured at
    // 411, while the content area of 452 less margins, bar and gap leaves 415. A line that fits
    // here therefore also fits there.
    layout.createLayout (text, (float) (width - 49));
    return juce::jmax ((int) std::ceil (layout.getHeight()), 36) + 20;
}

void MessageCallOut::triggerPrimaryAction()
{
    answerThenClose (config.primaryCallback);
}

// Escape comes here even when the config shows no secondary button, so a secondaryCallback set
// without the button still runs.
void MessageCallOut::triggerSecondaryAction()
{
    answerThenClose (config.secondaryCallback);
}

void MessageCallOut::contentPaint (juce::Graphics& g, juce::Rectangle<int> r)
{
    g.setColour (mcod::footerFill);
    g.fillRoundedRectangle (r.toFloat(), 6.0f);

    // The 12 px side margins, the bar and the gap are each limited to what is left, so a very
    // narrow panel gives widths of 0, never negative ones.
    const int available = juce::jmax (0, r.getWidth() - 24);
    const int bar = juce::jmin (3, available);
    const int innerHeight = juce::jmax (0, r.getHeight() - 20);
    g.setColour (getSeverityColour());
    g.fillRoundedRectangle ((float) (r.getX() + 12), (float) (r.getY() + 10), (float) bar, (float) innerHeight, 1.5f);

    const int gap = juce::jmin (10, available - bar);
    g.setColour (mcod::messageText);
    g.setFont (Fonts::p (13.0f, Fonts::regular));
    // Never squeezed: the framework's largest minimum scale (1) keeps the glyphs at full width.
    g.drawFittedText (config.message, r.getX() + 12 + bar + gap, r.getY() + 10, available - bar - gap, innerHeight,
                      juce::Justification::centredLeft, 8, 1.0f);
}

void MessageCallOut::paintFooter (juce::Graphics& g, juce::Rectangle<int> area)
{
    paintStandardFooter (g, area);
}

// Right-aligns the row by working out its full width first, then filling it from the left:
// secondary, tertiary, primary. In a 460 px footer with one optional button, the row is 148 wide
// and starts at 304; the secondary covers 304 to 374 and the primary 382 to 452. With both
// optional buttons it is 226 wide and starts at 226.
void MessageCallOut::resizeFooter (juce::Rectangle<int> r)
{
    const int available = juce::jmax (0, r.getWidth() - 2 * mcod::buttonGap);
    const int optional = (config.showSecondaryButton ? 1 : 0) + (config.tertiaryLabel.isNotEmpty() ? 1 : 0);
    int remaining = juce::jmin (available, mcod::buttonWidth + (mcod::buttonWidth + mcod::buttonGap) * optional);
    int x = r.getX() + mcod::buttonGap + available - remaining;
    const int y = r.getY() + 3;
    const int height = juce::jmax (0, r.getHeight() - 6);

    // Takes a button and its gap off the remaining width. When space runs out the later buttons
    // shrink first: in a 100 px footer with one optional button, 84 px are usable, the secondary
    // gets 70, the gap 8 and the primary the last 6.
    auto placeOptional = [&] (RoundedButton& button) {
        const int width = juce::jmin (remaining, mcod::buttonWidth);
        button.setBounds (x, y, width, height);
        const int gap = juce::jmin (mcod::buttonGap, remaining - width);
        x += width + gap;
        remaining -= width + gap;
    };
    if (config.showSecondaryButton)
        placeOptional (secondaryButton);
    if (config.tertiaryLabel.isNotEmpty())
        placeOptional (tertiaryButton);
    primaryButton.setBounds (x, y, juce::jmin (remaining, mcod::buttonWidth), height);
}

//==============================================================================
namespace MessageConfigs
{
// No secondaryCallback is set here or in the functions below, which is why "Cancel" does nothing
// but close.
MessageCallOut::Config makeDestructiveImport (std::function<void()> onImport)
{
    MessageCallOut::Config config;
    config.title = "Import clip";
    config.message = "Importing this clip will delete or modify at least one existing clip.";
    config.severity = 1;
    config.showSecondaryButton = true;
    config.primaryLabel = "Import";
    config.primaryCallback = std::move (onImport);
    return config;
}

MessageCallOut::Config makeDeleteTracksClip (std::function<void()> onDelete)
{
    MessageCallOut::Config config;
    config.title = "Delete tracks";
    config.message = "Selected tracks contain clips. Do you want to delete them?";
    config.severity = 2;
    config.showSecondaryButton = true;
    config.primaryLabel = "Delete";
    config.primaryCallback = std::move (onDelete);
    return config;
}

// Return runs onKeepTracks, the answer that spares the tracks, because it is the primary one;
// onDeleteAll hangs on the tertiary button.
MessageCallOut::Config makeDeleteTracksFolder (std::function<void()> onKeepTracks, std::function<void()> onDeleteAll)
{
    MessageCallOut::Config config;
    config.title = "Delete folders";
    config.message = "There are tracks inside the selected folder(s). Keep them outside the folder?";
    config.severity = 2;
    config.showSecondaryButton = true;
    config.primaryLabel = "Keep Tracks";
    config.tertiaryLabel = "Delete All";
    config.primaryCallback = std::move (onKeepTracks);
    config.tertiaryCallback = std::move (onDeleteAll);
    return config;
}

MessageCallOut::Config makeDeleteAuxBusFamily (const juce::String& familyName, int trackCount,
                                               std::function<void()> onDelete)
{
    MessageCallOut::Config config;
    config.title = "Delete aux bus";
    // A count of zero or less gets its own sentence, without the list of what goes with the
    // tracks. A count of 1 reads "its aux bus track", and 3 reads "its 3 aux bus tracks".
    if (trackCount < 1)
    {
        config.message = "Delete \"" + familyName + "\"? It has no aux bus tracks. This cannot be undone.";
    }
    else
    {
        const auto tracks = trackCount == 1 ? juce::String ("its aux bus track")
                                            : "its " + juce::String (trackCount) + " aux bus tracks";
        config.message = "Delete \"" + familyName + "\" and " + tracks
                         + ", with their inserts, their automation and every send to them? This cannot be undone.";
    }
    config.severity = 2;
    config.showSecondaryButton = true;
    config.primaryLabel = "Delete";
    config.primaryIsDestructive = true;
    config.primaryCallback = std::move (onDelete);
    return config;
}
} // namespace MessageConfigs
