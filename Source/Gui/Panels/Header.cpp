#include "Gui/Panels/Header.h"

#include "Gui/Components/Common/ui/Fonts.h"
#include "Model/Edit.h"

Header::Header (Edit& editToUse, juce::ApplicationCommandManager&, MeteringProvider*, PlaybackUiRefreshController&)
    : edit (editToUse)
{
}

Header::~Header() = default;

void Header::setTransportPlayingState (bool isPlaying)
{
    if (playing == isPlaying)
        return;
    playing = isPlaying;
    repaint();
}

void Header::paint (juce::Graphics& g)
{
    auto area = getLocalBounds().reduced (12, 0);
    g.setColour (juce::Colour (0xffe0dde3));
    g.setFont (Fonts::p (24.0f, Fonts::regular));
    g.drawFittedText (edit.getEditState().getProjectSettings().getProjectName(), area.removeFromLeft (area.getWidth() / 2),
                      juce::Justification::centredLeft, 1);
    g.setColour (playing ? juce::Colour (0xffd7a256) : juce::Colour (0xff8e8694));
    g.setFont (Fonts::p (14.0f, Fonts::regular));
    g.drawFittedText (playing ? "Playing" : "Stopped", area, juce::Justification::centredRight, 1);
}
