#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The panner control a send carries. It has no behaviour of its own yet and nothing
    reads it; it exists so that a send can own its control.

    Message thread only.
*/
class Pan : public juce::Component
{
public:
    Pan() = default;
    ~Pan() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pan)
};
