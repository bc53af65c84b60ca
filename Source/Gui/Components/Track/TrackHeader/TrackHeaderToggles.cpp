/*
 * Gives each header toggle its label, colours and, for solo and mute, its state cycle, and sorts
 * solo presses by modifier key into the owner's callbacks.
 */
#include "Gui/Components/Track/TrackHeader/TrackHeaderToggles.h"

#include "Gui/Components/Common/ui/Fonts.h"
#include "Platform/ViewModifiers.h"

namespace
{
const juce::Colour toggleOff {0xff252129};
const juce::Colour toggleOffText {0xff8e8694};
} // namespace

SoloToggle::SoloToggle() : MultiStateToggleButton ("S")
{
    setTextFont (Fonts::trackHeaderToggle (11.0f, Fonts::bold));
    setColors (0, toggleOff, toggleOffText);
    setColors (1, juce::Colour (0xfff9b03f), juce::Colour (0xff0d0b0e));
    setColors (2, toggleOff, toggleOffText.withAlpha (0.3f));
    // State 2 has colours but no place in the cycle: solo-safe is asked for by the Command press
    // instead.
    setStateCycle ({0, 1});
}

void SoloToggle::mouseDown (const juce::MouseEvent& event)
{
    // Command is tested first, so Command with Shift asks for solo-safe. Without a solo-safe
    // callback that press does nothing; it does not fall back to a plain solo.
    if (platform::ViewModifiers::fromEvent (event).command)
    {
        if (soloSafeRequested)
            soloSafeRequested();
    }
    else if (event.mods.isShiftDown())
    {
        MultiStateToggleButton::mouseDown (event);
    }
    else if (soloRequested)
    {
        soloRequested();
    }
}

MuteToggle::MuteToggle() : MultiStateToggleButton ("ON")
{
    setTextFont (Fonts::trackHeaderToggle (11.0f, Fonts::bold));
    setColors (0, juce::Colour (0xff40a02b), juce::Colour (0xff0d0b0e));
    // States 1 and 2 share their colours, so the button alone does not show which kind of mute
    // applies.
    setColors (1, toggleOff, toggleOffText);
    setColors (2, toggleOff, toggleOffText);
    setStateCycle ({0, 1, 2});
}

ArmedToggle::ArmedToggle() : MultiStateToggleButton ("R")
{
    setColors (0, toggleOff, toggleOffText);
    setColors (1, juce::Colour (0xffe64553), juce::Colour (0xffe0dde3));
}

InputMonitoringToggle::InputMonitoringToggle() : MultiStateToggleButton ("I")
{
    setColors (0, toggleOff, toggleOffText);
    setColors (1, juce::Colour (0xffe64553), juce::Colour (0xffe0dde3));
}
