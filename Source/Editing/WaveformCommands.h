#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Edit;

/** "Increase Waveform Scale" and "Decrease Waveform Scale": the drawn waveform amplitude,
    in steps of 0.2, never below 0.1 and without an upper limit. Written without undo.

    Message thread only.
*/
class WaveformCommands
{
public:
    enum CommandIds : int
    {
        increaseWaveformScaleId = 0x2100,
        decreaseWaveformScaleId = 0x2101
    };

    /** One wheel or command step. */
    static constexpr float scaleStep = 0.2f;
    static constexpr float minimumScale = 0.1f;

    explicit WaveformCommands (Edit& edit);

    void getAllCommands (juce::Array<juce::CommandID>& commands) const;
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) const;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);
    bool handlesCommand (int commandId) const;

    /** Adds delta to the scale, raising the result to at least 0.1. */
    void applyScaleDelta (float delta);

private:
    Edit& edit;

    JUCE_DECLARE_NON_COPYABLE (WaveformCommands)
};
