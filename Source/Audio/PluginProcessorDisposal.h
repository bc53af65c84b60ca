#pragma once

#include "Model/PluginProcessorHandle.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** How a hosted plug-in leaves the process: its editor goes first, then it is deactivated
    (the framework's release of resources), then it is deleted, all on the message thread.
    Every processor is owned through a PluginProcessorHandle, whose deleter runs these steps:
    there is no other way for one to go. Its owner lets it go once the render thread can no
    longer reach it.

    A VST3 plug-in's component stays referenced by the host until the plug-in itself is gone:
    the framework drops the component while it still holds the component's audio processor
    and connection point, and plug-ins that count those references (those built with DPF,
    among them zam-plugins) then complain on standard error.

    Message thread only. */
class PluginProcessorDisposal
{
public:
    /** Lets the processor go here and now: deletes the editor, releases the resources and
        destroys the processor; nothing for null. */
    static void dispose (PluginProcessorHandle processor);

    PluginProcessorDisposal() = delete;
};
