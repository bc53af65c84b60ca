#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** How graph building batches its topology changes.

    Building adds every node and connection with `async`, which leaves the render schedule
    as it is (the changes coalesce into at most one rebuild on the message loop), and the
    build ends with the one schedule rebuild that installs the new topology
    (RenderGraph::prepareToPlay or rebuildSchedule).

    Message thread only.
*/
namespace GraphUpdates
{
/** The update kind for every node and connection added while building. */
inline constexpr auto kBatched = juce::AudioProcessorGraph::UpdateKind::async;
} // namespace GraphUpdates
