#pragma once

#include "Model/PluginProcessorHandle.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class GraphModule;
class GraphNode;
class RenderEpoch;
class RenderSchedule;
class ValueTreeManager;

/** Objects taken out of the live graph that the render thread may still be using, freed on
    the message thread once it no longer can.

    The graph keeps rendering the nodes of a previous build until the new build's schedule
    is swapped in; those nodes point at the previous parameter tree, the previous modules'
    curve handles, the previous described nodes and plug-in processors. A rebuild therefore
    retires them here with the generation of the build that replaces them, and they are
    freed once no render call is in progress and a schedule of that generation is installed
    (or a rendered block has reported it, RenderEpoch), or rendering has been shut off. With
    no device running nothing waits for a render: the batch goes at the first check after
    the new schedule is in. The queue checks on collect and from a timer while anything is
    pending, never inside the call that retires (its caller may still look at what it has
    just replaced).

    Message thread only.
*/
class GraphRetirementQueue : private juce::Timer
{
public:
    /** What one rebuild (or removal) took out of service. */
    struct Batch
    {
        uint64_t generation = 0; ///< freed once a block of this generation (or later) has rendered
        std::vector<std::unique_ptr<GraphModule>> modules;
        std::unique_ptr<ValueTreeManager> valueTreeManager;
        std::vector<std::shared_ptr<GraphNode>> nodes;
        std::vector<juce::AudioProcessorGraph::Node::Ptr> graphNodes;
        std::vector<PluginProcessorHandle> processors;
        std::unique_ptr<RenderSchedule> schedule; ///< a render schedule that was replaced
        /** Anything else the build held that nothing renders from (its lookups, its lists):
            freed with the batch rather than while the next build waits. */
        std::vector<std::shared_ptr<void>> leftovers;

        /** Keeps a value (moved in) until the batch is freed. */
        template <typename Value>
        void keep (Value&& value)
        {
            leftovers.push_back (std::make_shared<std::decay_t<Value>> (std::forward<Value> (value)));
        }

        Batch();
        Batch (Batch&&) noexcept;
        Batch& operator= (Batch&&) noexcept;
        ~Batch();
    };

    explicit GraphRetirementQueue (std::shared_ptr<const RenderEpoch> epoch);

    /** Frees what is pending only when the render thread is provably done with it; leaks it
        otherwise (see releaseAfterRenderingStopped). */
    ~GraphRetirementQueue() override;

    /** Keeps the batch until the render thread is done with it, then frees it (from the
        timer or a later collect). */
    void retire (Batch batch);

    /** Frees every batch the render thread can no longer reach; returns how many. */
    int collect();

    /** For shutdown, with rendering shut off (RenderEpoch::close): waits up to the timeout
        for a render call in progress to end, then frees everything. When the render call
        does not end in time nothing is freed, the objects are leaked rather than freed under
        it, and false is returned. */
    bool releaseAfterRenderingStopped (std::chrono::milliseconds timeout);

    /** Called (message thread) after a collect has freed modules, when the consumers they
        held are gone; null for none. */
    void setModulesFreedCallback (std::function<void()> callback) { modulesFreed = std::move (callback); }

    /** Given (message thread) each replaced schedule the queue frees, before the rest of
        its batch, to take what it can reuse; the callback frees it. Null for none. */
    void setScheduleFreedCallback (std::function<void (std::unique_ptr<RenderSchedule>)> callback)
    {
        scheduleFreed = std::move (callback);
    }

    /** Batches not freed yet. */
    int getPendingCount() const noexcept { return (int) pending.size(); }

    /** How often the timer looks again while anything is pending. */
    static constexpr int collectIntervalMs = 50;

private:
    //==============================================================================
    void timerCallback() override;
    bool canFree (const Batch& batch) const;
    static void leak (Batch& batch);

    std::shared_ptr<const RenderEpoch> epoch;
    std::vector<Batch> pending;
    std::function<void()> modulesFreed;
    std::function<void (std::unique_ptr<RenderSchedule>)> scheduleFreed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphRetirementQueue)
};
