#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** How graph building batches the processor graph's topology updates.

    Building adds every node and connection without rebuilding the processor graph's
    render sequence, then bakes the sequence once. The framework offers no "no update"
    kind and no public rebuild: `async` only schedules a rebuild on the message loop, and
    of the calls that rebuild at once on the message thread, removeIllegalConnections with
    `sync` is the one that changes nothing else (prepareToPlay also re-applies the play
    settings). The rebuild scheduled by the batched calls still runs later on the message
    loop; it bakes the same topology again, which is harmless.

    Message thread only.
*/
namespace GraphUpdates
{
/** The update kind for every node and connection added while building. */
inline constexpr auto kBatched = juce::AudioProcessorGraph::UpdateKind::async;

/** Rebuilds the graph's render sequence now, from the nodes and connections it holds.
    Nodes not yet prepared are prepared when the graph has play settings; an unprepared
    graph renders nothing until its prepareToPlay. */
inline void bakeNow (juce::AudioProcessorGraph& graph)
{
    // Connections only become illegal when a node's channel count changes, which building
    // never does, so this removes nothing and just rebuilds synchronously.
    graph.removeIllegalConnections (juce::AudioProcessorGraph::UpdateKind::sync);
}
} // namespace GraphUpdates
