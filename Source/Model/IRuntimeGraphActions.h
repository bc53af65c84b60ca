#pragma once

#include "Model/PluginProcessorHandle.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace juce
{
class AudioPluginInstance;
class AudioProcessorEditor;
} // namespace juce

/** What editing commands and panels may ask of the audio engine: rebuild the graph after
    a structural change, open a plug-in's editor, or lend the graph's plug-in store a
    processor made elsewhere. The audio engine implements it. Message thread only. */
class IRuntimeGraphActions
{
public:
    /** Told after every full rebuild of the graph, on the message thread, once what the
        rebuilt graph says of each insert (getInsertUnavailableReason) is current. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void graphRebuilt() = 0;
    };

    virtual ~IRuntimeGraphActions() = default;

    /** Registers a listener, which removes itself before it goes (and before these actions
        go). An implementation without a graph never rebuilds one and keeps nobody. */
    virtual void addListener (Listener& listener) { juce::ignoreUnused (listener); }
    virtual void removeListener (Listener& listener) { juce::ignoreUnused (listener); }

    /** Rebuilds the whole graph from the edit and brings plug-in automation up to date. */
    virtual void rebuildFromEdit() = 0;

    /** The editor of the runtime plug-in with that insert id, created when it has none;
        null when there is no such plug-in or it has no editor. */
    virtual juce::AudioProcessorEditor* getOrCreatePluginEditor (const juce::String& pluginInstanceId) = 0;

    /** Hands a processor made outside the graph to the graph's plug-in store under the id.
        False when nothing can take it (no graph, no store): the processor is then
        disposed of here (its handle let go). */
    virtual bool registerAdHocProcessor (const juce::String& id, PluginProcessorHandle processor) = 0;

    /** Removes a processor registered with registerAdHocProcessor. */
    virtual void unregisterAdHocProcessor (const juce::String& id) = 0;

    /** Why the graph left that insert of the track out of its chain (its plug-in could not
        be made, or cannot run on the track's channels), as the user should read it; empty
        when it runs, or when there is no graph that tried it. */
    virtual juce::String getInsertUnavailableReason (const juce::String& trackId,
                                                     const juce::String& pluginInstanceId) const
    {
        juce::ignoreUnused (trackId, pluginInstanceId);
        return {};
    }
};
