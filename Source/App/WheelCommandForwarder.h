#pragma once

#include "Gui/Components/Track/WheelForwardingViewport.h"

class WheelCommandManager;

// Hands the track area's mouse-wheel events to the wheel command manager. Message thread only.

class WheelCommandForwarder : public WheelForwardingViewport::Handler
{
public:
    /** The manager is not owned and may be null (then nothing is handled). */
    explicit WheelCommandForwarder (WheelCommandManager* manager) : manager (manager) {}

    /** True when the gesture matched a wheel shortcut and was handled; false lets the
        viewport scroll. */
    bool handleWheel (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

private:
    WheelCommandManager* manager;
};
