#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

// A pill showing one of several integer states. A click only asks the owner for the next
// state; the owner decides and applies it. The track header's mute, solo, arm and input
// toggles derive from it. Message thread only.

class MultiStateToggleButton : public juce::Component
{
public:
    explicit MultiStateToggleButton (const juce::String& text);

    /** Stores a different state and repaints; calls the new-state callback when notify is true. */
    void applyState (int newState, bool notify);
    void setState (int newState, bool notify) { applyState (newState, notify); }
    int getState() const noexcept { return state; }

    /** The background and text of a state; a state without colours is not painted. */
    void setColors (int forState, juce::Colour background, juce::Colour text);

    /** Replaces the cycle; an empty one is ignored. */
    void setStateCycle (std::vector<int> cycle);

    void onNewState (std::function<void (int)> callback) { newStateCallback = std::move (callback); }
    void onStateRequested (std::function<void (int)> callback) { stateRequestCallback = std::move (callback); }

    void setTextFont (const juce::Font& newFont);

    /** The element after the first occurrence of the state in the cycle; the first element
        when the state is the last or absent. */
    int getNextState() const;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

private:
    juce::String text;
    int state = 0;
    std::map<int, std::pair<juce::Colour, juce::Colour>> colours;
    std::vector<int> stateCycle { 0, 1 };
    juce::Font font { 14.0f };
    std::function<void (int)> newStateCallback;
    std::function<void (int)> stateRequestCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiStateToggleButton)
};
