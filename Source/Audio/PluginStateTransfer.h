#pragma once

#include "Model/PluginState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** Takes a hosted VST3 plug-in's settings out of it and gives them back, through the
    framework's own state calls (getStateInformation, setStateInformation), which VST3 and
    the framework's host expect on the message thread: a plug-in gives and takes its state
    there while the render worker may be processing it, and guards its own processing
    against that. Only a processor the framework hosts as a VST3 has a state here.

    Message thread only.
*/
namespace pluginStateTransfer
{
/** The plug-in's settings now, or null when it gives none (or is not a hosted VST3): its
    state as the framework reads it, and the values the host last set of its parameters
    that a user can set (the automatable ones), which its processing part may not have
    taken yet while nothing plays. */
std::shared_ptr<const PluginState> capture (juce::AudioPluginInstance& processor);

/** Gives the settings back to a plug-in that has not played yet, and says why not when it
    could not: tooLarge beyond PluginState::maxBytes, damaged when the parameter values are
    not in their layout (nothing is given then), refused when the plug-in's component turns
    its state down. A refused plug-in may be left half changed: the caller makes it afresh.
    Only the bytes the framework itself writes are ever handed to its reader: the parts are
    put back into its container here, whatever a project file held. Then each parameter
    value the plug-in does not hold is set, as a host sets a parameter. */
PluginStateProblem restore (juce::AudioPluginInstance& processor, const PluginState& state);

/** How a message ends that tells why an insert runs at its defaults: "its saved settings
    are damaged" and the like; empty for none. */
juce::String describe (PluginStateProblem problem);
} // namespace pluginStateTransfer
