/*
 * Turns mouse presses into state requests and draws the current state. A press passes the cycle's
 * next state to the request callback and leaves the stored state alone; the look changes once
 * applyState stores a value and repaints, and paint then looks up that state's colours.
 */
#include "Gui/Components/Common/ui/MultiStateToggleButton.h"

#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/OutlineBounds.h"

#include <algorithm>

MultiStateToggleButton::MultiStateToggleButton (const juce::String& buttonText) : text (buttonText) {}

void MultiStateToggleButton::applyState (int newState, bool notify)
{
    // Ends the loop when a new-state callback applies the same state again.
    if (newState == state)
        return;
    // Stored before the callback runs, so getState called from it returns the new value.
    state = newState;
    repaint();
    if (notify && newStateCallback)
        newStateCallback (state);
}

void MultiStateToggleButton::setColors (int forState, juce::Colour background, juce::Colour textColour)
{
    colours[forState] = { background, textColour };
    repaint();
}

void MultiStateToggleButton::setStateCycle (std::vector<int> cycle)
{
    if (! cycle.empty())
        stateCycle = std::move (cycle);
}

void MultiStateToggleButton::setTextFont (const juce::Font& newFont)
{
    font = newFont;
    repaint();
}

int MultiStateToggleButton::getNextState() const
{
    if (stateCycle.empty())
        return state;
    const auto found = std::find (stateCycle.begin(), stateCycle.end(), state);
    // With the cycle {0, 1, 2}, state 1 gives 2; 2 and an absent 7 give 0.
    if (found == stateCycle.end() || std::next (found) == stateCycle.end())
        return stateCycle.front();
    return *std::next (found);
}

void MultiStateToggleButton::mouseDown (const juce::MouseEvent&)
{
    if (stateRequestCallback)
        stateRequestCallback (getNextState());
}

void MultiStateToggleButton::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("MultiStateToggleButton", *this, g);
    g.setFont (font);
    // Unlike operator[], find adds no entry for an unknown state.
    const auto found = colours.find (state);
    if (found == colours.end())
        return;
    g.setColour (found->second.first);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);
    g.setColour (juce::Colour (0xff2a262e));
    g.drawRoundedRectangle (outlineBounds (getLocalBounds()), 9.5f, 1.0f);
    g.setColour (found->second.second);
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}
