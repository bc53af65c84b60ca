#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** How a hosted plug-in leaves the process: its editor goes first, then it is deactivated
    (the framework's release of resources), then it is deleted, all on the message thread.
    Whoever destroys a plug-in processor does it here, once the render thread can no longer
    reach it.

    A VST3 plug-in's component stays referenced by the host until the plug-in itself is gone:
    the framework drops the component while it still holds the component's audio processor
    and connection point, and plug-ins that count those references (those built with DPF,
    among them zam-plugins) then complain on standard error.

    Message thread only. */
class PluginProcessorDisposal
{
public:
    /** Deletes the editor, releases the resources and destroys the processor; nothing for
        null. */
    static void dispose (std::unique_ptr<juce::AudioPluginInstance> processor);

    PluginProcessorDisposal() = delete;
};
