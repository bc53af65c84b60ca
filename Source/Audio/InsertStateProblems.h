#pragma once

#include "Model/PluginState.h"

#include <juce_core/juce_core.h>

#include <vector>

class Edit;

/** An insert that runs at its plug-in's defaults instead of its saved settings, and why. A
    plain value; any thread. */
struct InsertStateProblem
{
    juce::String trackId;
    juce::String pluginInstanceId;
    juce::String pluginName; ///< the insert's catalog name
    PluginStateProblem problem = PluginStateProblem::none;
};

/** What the user is told, once, when a project opens with such inserts. Message thread
    (track names are read from the edit). */
namespace insertStateProblems
{
/** How many inserts a message names; the rest are counted. */
constexpr int namedInserts = 3;

/** "Plug-in settings not restored"; empty without problems. */
juce::String getTitle (const std::vector<InsertStateProblem>& problems);

/** Names the first inserts by plug-in and track, each with its reason, says that they run
    at their defaults and that a save keeps them so; empty without problems. */
juce::String describe (const std::vector<InsertStateProblem>& problems, const Edit& edit);
} // namespace insertStateProblems
