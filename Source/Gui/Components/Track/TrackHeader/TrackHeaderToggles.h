#pragma once

#include "Gui/Components/Common/ui/MultiStateToggleButton.h"

#include <functional>

// The small state buttons of a track header. Each paints the state its owner applied and,
// on a press, only asks the owner for a change: the owner writes the model, and the model's
// change comes back through applyState. None of them writes the model itself.
// Message thread only.

/** "S": 0 not soloed, 1 soloed, 2 solo-safe. A press asks for solo-safe with Command, for
    the next state (through onStateRequested) with Shift, and for a plain solo otherwise.
    Every mouse button presses alike. */
class SoloToggle : public MultiStateToggleButton
{
public:
    SoloToggle();

    void onSoloRequested (std::function<void()> callback) { soloRequested = std::move (callback); }
    void onSoloSafeRequested (std::function<void()> callback) { soloSafeRequested = std::move (callback); }

    void mouseDown (const juce::MouseEvent& event) override;

private:
    std::function<void()> soloRequested;
    std::function<void()> soloSafeRequested;
};

/** "ON", lit while the track is audible: 0 audible, 1 muted by other tracks' solos, 2 muted
    by the user. */
class MuteToggle : public MultiStateToggleButton
{
public:
    MuteToggle();
};

/** "R": record arm (0 off, 1 armed). Built for the family; no header places it. */
class ArmedToggle : public MultiStateToggleButton
{
public:
    ArmedToggle();
};

/** "I": input monitoring (0 off, 1 on). Built for the family; no header places it. */
class InputMonitoringToggle : public MultiStateToggleButton
{
public:
    InputMonitoringToggle();
};
