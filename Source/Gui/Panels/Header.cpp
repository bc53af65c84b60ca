/*
 * Places the child panels of the bar and paints the title beside them. resized keeps
 * titleAreaWidth free on the left, gives the transport buttons the next stretch and deals out the
 * rest from left to right until the width is used up. paint fills the background and draws the
 * project name within the reserved area, while setTransportPlayingState passes a changed flag on
 * to the buttons.
 */
#include "Gui/Panels/Header.h"

#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Model/Edit.h"

#include <cmath>

namespace header_detail
{
constexpr int gap = 8;
constexpr int automationPanelWidth = 200;
constexpr int stemTogglesWidth = 166;
constexpr int textBoxWidth = 150;
} // namespace header_detail

namespace hd = header_detail;

Header::Header (Edit& editToUse, juce::ApplicationCommandManager& commandManager, MeteringProvider* meteringProvider,
                PlaybackUiRefreshController& refreshController)
    : edit (editToUse), controls (editToUse, commandManager), timecodes (editToUse, refreshController),
      automationPanel (editToUse, commandManager), masterMeter (refreshController, &editToUse, meteringProvider)
{
    for (auto* child : std::initializer_list<juce::Component*> {&controls, &timecodes, &masterMeter, &automationPanel,
                                                                &stemToggles})
        addAndMakeVisible (child);
}

Header::~Header() = default;

void Header::setTransportPlayingState (bool isPlaying)
{
    if (playing == isPlaying)
        return;
    playing = isPlaying;
    controls.setPlayActive (isPlaying);
}

void Header::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("Header", *this, g);
    const int w = getWidth(), h = getHeight();
    g.setColour (juce::Colour (0xff1a171c));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    const int barWidth = std::min (std::max (w - 8, 0), 8);
    g.setColour (juce::Colour (0xffd7a256));
    g.fillRoundedRectangle (4.0f, 4.0f, (float) barWidth, (float) std::max (h - 8, 0), 4.0f);

    const auto titleFont = Fonts::p (24.0f, Fonts::bold);
    const auto subtitleFont = Fonts::p (18.0f, Fonts::regular);
    const int T = (int) std::ceil (titleFont.getHeight());
    const int S = (int) std::ceil (subtitleFont.getHeight());
    // What the two lines and their 4 px gap leave over. With h = 80, T = 30 and S = 22 that is 72
    // - 56 = 16, so the title starts at 4 + 8 = 12. If it is negative, the title stays at 4.
    const int freeHeight = std::max (h - 8, 0) - (T + S + 4);
    const int top = 4 + std::max (freeHeight / 2, 0);
    const int textX = 4 + barWidth + 4;

    g.setColour (juce::Colour (0xffe0dde3));
    g.setFont (titleFont);
    g.drawText (edit.getEditState().getProjectSettings().getProjectName(), textX, top, hd::textBoxWidth, T,
                juce::Justification::centredLeft, false);
    g.setFont (subtitleFont);
    g.drawText ("Edit", textX, top + T + 4, hd::textBoxWidth, S, juce::Justification::centredLeft, false);
}

void Header::resized()
{
    const int w = getWidth(), h = getHeight();
    const int R = std::max (w - titleAreaWidth, 0);
    // The buttons keep their full size and are centred on the c pixels left for them. With w =
    // 280, c is 100, so the panel starts at 180 - 58 = 122 and overhangs its share by 58 px on
    // either side.
    const int c = std::min (R, ControlsPanel::preferredWidth);
    controls.setBounds (titleAreaWidth - (ControlsPanel::preferredWidth - c) / 2, (h - ControlsPanel::preferredHeight) / 2,
                        ControlsPanel::preferredWidth, ControlsPanel::preferredHeight);

    int x = titleAreaWidth + c;
    int rest = R - c;
    // Grants at most what is left, so later panels shrink to nothing instead of running past the
    // edge. With w = 700, rest starts at 304; a gap and 270 px of timecodes leave 26 for
    // everything after them.
    auto take = [&] (int wanted)
    {
        const int width = std::min (wanted, rest);
        x += width;
        rest -= width;
        return width;
    };

    take (hd::gap);
    const auto preferred = timecodes.getPreferredSize();
    const int timecodesX = x;
    const int timecodesWidth = take (preferred.x);
    const int timecodesHeight = std::min (preferred.y, h);
    timecodes.setBounds (timecodesX, (h - timecodesHeight) / 2, timecodesWidth, timecodesHeight);

    take (hd::gap);
    // Read before the call, because take moves x and the order in which arguments are evaluated is
    // not fixed.
    const int meterX = x;
    masterMeter.setBounds (meterX, 0, take (masterMeter.getPreferredWidth()), h);

    take (hd::gap);
    const int automationX = x;
    automationPanel.setBounds (automationX, 0, take (hd::automationPanelWidth), h);

    take (hd::gap);
    const int stemsX = x;
    stemToggles.setBounds (stemsX, 0, take (hd::stemTogglesWidth), h);
}
