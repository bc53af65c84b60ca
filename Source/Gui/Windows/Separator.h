#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The 1 px divider of the dialogs and windows: fills its bounds with the subtle border
// colour. Message thread only.

class Separator : public juce::Component
{
public:
    Separator();

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Separator)
};
