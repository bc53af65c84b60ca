#pragma once

#include "Model/PluginProcessorHandle.h"
#include "Model/PluginState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>

/** The outcome of making a plug-in processor: either a prepared processor or the reason
    there is none. Message thread only (the processor is created and prepared there). */
struct PluginCreationResult
{
    PluginProcessorHandle processor;                      ///< prepared to play; null on failure
    juce::String errorMessage;                            ///< why there is no processor; empty on success
    /** Why the processor runs at its defaults instead of the insert's settings; none when
        they were given back, or there were none. */
    PluginStateProblem stateProblem = PluginStateProblem::none;

    bool wasSuccessful() const noexcept { return processor != nullptr; }

    static PluginCreationResult success (PluginProcessorHandle processor) { return {std::move (processor), {}, {}}; }

    static PluginCreationResult failure (const juce::String& message) { return {nullptr, message, {}}; }
};
