#pragma once

#include "Model/PluginProcessorHandle.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace juce
{
class AudioPluginInstance;
class AudioProcessorEditor;
} // namespace juce

/** How the plug-in editor windows reach the runtime plug-ins: open an insert's editor, and
    lend the graph's plug-in store a processor made elsewhere so its editor opens the same
    way. The audio engine implements it. Message thread only. */
class IPluginEditorAccess
{
public:
    virtual ~IPluginEditorAccess() = default;

    /** The editor of the runtime plug-in with that insert id, created when it has none;
        null when there is no such plug-in or it has no editor. */
    virtual juce::AudioProcessorEditor* getOrCreatePluginEditor (const juce::String& pluginInstanceId) = 0;

    /** Hands a processor made outside the graph to the graph's plug-in store under the id.
        False when nothing can take it (no graph, no store): the processor is then
        disposed of here (its handle let go). */
    virtual bool registerAdHocProcessor (const juce::String& id, PluginProcessorHandle processor) = 0;

    /** Removes a processor registered with registerAdHocProcessor. */
    virtual void unregisterAdHocProcessor (const juce::String& id) = 0;
};
