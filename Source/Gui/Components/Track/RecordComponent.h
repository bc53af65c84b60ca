#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Two text buttons side by side, "Record" and "Stop", each reporting through its hook.
    Each takes a slot of at most 120 px (the first min(width, 120), the second min(rest, 120)),
    inset by 4 px on every side. Message thread only. */
class RecordComponent : public juce::Component
{
public:
    RecordComponent();

    /** "Record" was clicked. */
    std::function<void()> onRecord;
    /** "Stop" was clicked. */
    std::function<void()> onStop;

    void resized() override;

private:
    //==============================================================================
    juce::TextButton recordButton {"Record"};
    juce::TextButton stopButton {"Stop"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordComponent)
};
