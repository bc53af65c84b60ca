#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The framework's toggle button painted as an 18 px rounded box with the check icon.
// Owners hear changes through the framework's button callbacks. Message thread only.

class Checkbox : public juce::ToggleButton
{
public:
    Checkbox();

    /** Called on Tab (true when Shift is held); the key is consumed either way. */
    std::function<void (bool)> onTabRequested;

    /** The 18 x 18 square centred in the local bounds, or the bounds when smaller. */
    juce::Rectangle<int> getBoxBounds() const;

    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    bool focused = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Checkbox)
};
