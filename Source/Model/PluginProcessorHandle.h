#pragma once

#include <memory>

namespace juce
{
class AudioPluginInstance;
} // namespace juce

/** Lets a hosted plug-in processor go the one way a processor may go: through
    PluginProcessorDisposal (its editor deleted, its resources released, then the processor
    deleted while the host still holds its VST3 component). Whoever owns a processor owns it
    through a PluginProcessorHandle, so that every way of letting it go (a reset, a scope
    left, a refused hand-over) disposes of it.

    The call operator is defined with the disposal, in the audio layer; the handle is
    declared here because the graph actions that editing code receives hand processors
    over. A plain owner (std::unique_ptr) converts into a handle; a handle never converts
    back.

    Message thread: letting a handle go runs the disposal. */
struct PluginProcessorDeleter
{
    PluginProcessorDeleter() noexcept = default;

    /** Takes a processor over from a plain owner. */
    template <typename Processor>
    PluginProcessorDeleter (const std::default_delete<Processor>&) noexcept
    {
    }

    void operator() (juce::AudioPluginInstance* processor) const noexcept;
};

using PluginProcessorHandle = std::unique_ptr<juce::AudioPluginInstance, PluginProcessorDeleter>;
