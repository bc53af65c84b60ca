#pragma once

#include "Audio/PluginStateChangeWatch.h"
#include "Model/PluginCatalogEntry.h"
#include "Model/PluginProcessorHandle.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** One live plug-in processor of the plug-in instance store: a track insert's processor,
    or one registered from outside the graph (ad hoc). Message thread only; the render
    thread uses only `processor`, through the graph's insert chains. */
struct PluginRuntimeInstance
{
    juce::String trackId;          ///< the track whose insert this is; empty for an ad-hoc instance
    juce::String pluginInstanceId; ///< the insert's instance id, or the ad-hoc key
    PluginCatalogEntry entry;      ///< the insert's catalog entry; empty texts and VST3 for an ad-hoc instance
    PluginProcessorHandle processor;
    bool isAdHoc = false; ///< registered with registerAdHoc rather than made for an insert
    /** A track insert's: what its plug-in reported changed. Declared after the processor,
        so it stops listening before the processor goes. */
    std::unique_ptr<PluginStateChangeWatch> stateWatch;
};
