/*
 * Describes two commands to JUCE and carries them out by adding a positive or negative step to the
 * waveform scale held in the edit state.
 */
#include "Editing/WaveformCommands.h"

#include "Model/Edit.h"

#include <algorithm>

WaveformCommands::WaveformCommands (Edit& e) : edit (e) {}

void WaveformCommands::getAllCommands (juce::Array<juce::CommandID>& commands) const
{
    commands.addArray ({increaseWaveformScaleId, decreaseWaveformScaleId});
}

void WaveformCommands::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) const
{
    if (commandId == increaseWaveformScaleId)
        result.setInfo ("Increase Waveform Scale", "Increase waveform amplitude scaling", "View", 0);
    else if (commandId == decreaseWaveformScaleId)
        result.setInfo ("Decrease Waveform Scale", "Decrease waveform amplitude scaling", "View", 0);
}

bool WaveformCommands::handlesCommand (int commandId) const
{
    return commandId == increaseWaveformScaleId || commandId == decreaseWaveformScaleId;
}

bool WaveformCommands::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    // This test has to come first, because the line below treats every id other than the increase
    // as a decrease.
    if (! handlesCommand (info.commandID))
        return false;

    applyScaleDelta (info.commandID == increaseWaveformScaleId ? scaleStep : -scaleStep);
    return true;
}

void WaveformCommands::applyScaleDelta (float delta)
{
    auto& state = edit.getEditState();
    // The floor can shift the series of steps: 0.3 minus 0.2 gives 0.1, but 0.2 minus 0.2 is
    // raised to 0.1, and the next increase then asks for 0.3 rather than 0.2.
    state.setWaveformScale (std::max (minimumScale, state.getWaveformScale() + delta));
}
