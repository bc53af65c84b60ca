#include "Audio/GraphRetirementQueue.h"

#include "Audio/GraphModule.h"
#include "Audio/GraphNode.h"
#include "Audio/PluginProcessorDisposal.h"
#include "Audio/RenderEpoch.h"
#include "Audio/RenderWaitPolicy.h"
#include "Audio/RenderSchedule.h"
#include "Audio/ValueTreeManager.h"

#include <algorithm>

GraphRetirementQueue::Batch::Batch() = default;
GraphRetirementQueue::Batch::Batch (Batch&&) noexcept = default;
GraphRetirementQueue::Batch& GraphRetirementQueue::Batch::operator= (Batch&&) noexcept = default;

GraphRetirementQueue::Batch::~Batch()
{
    // The schedule holds the last references to the processors of its nodes, which may
    // point at everything below.
    schedule.reset();

    // The modules point at the parameter tree and the described nodes: they go first.
    modules.clear();
    valueTreeManager.reset();
    graphNodes.clear();
    nodes.clear();
    leftovers.clear();

    // Deactivated before they go, as a host stops a plug-in before deleting it.
    for (auto& processor : processors)
        PluginProcessorDisposal::dispose (std::move (processor));
    processors.clear();
}

GraphRetirementQueue::GraphRetirementQueue (std::shared_ptr<const RenderEpoch> epochIn) : epoch (std::move (epochIn)) {}

GraphRetirementQueue::~GraphRetirementQueue()
{
    stopTimer();
    collect();

    for (auto& batch : pending)
        leak (batch);
}

void GraphRetirementQueue::retire (Batch batch)
{
    // Freed from the message loop, never inside the call that retires: its caller may
    // still look at what it has just replaced.
    pending.push_back (std::move (batch));
    if (! isTimerRunning())
        startTimer (collectIntervalMs);
}

int GraphRetirementQueue::collect()
{
    const auto before = pending.size();

    // Freed outside the vector operation, oldest first.
    std::vector<Batch> freeable;
    bool freesModules = false;
    for (auto it = pending.begin(); it != pending.end();)
    {
        if (canFree (*it))
        {
            freesModules = freesModules || ! it->modules.empty();
            freeable.push_back (std::move (*it));
            it = pending.erase (it);
        }
        else
        {
            ++it;
        }
    }
    for (auto& batch : freeable)
        if (batch.schedule != nullptr && scheduleFreed != nullptr)
            scheduleFreed (std::move (batch.schedule));
    freeable.clear();
    if (freesModules && modulesFreed != nullptr)
        modulesFreed();

    if (pending.empty())
        stopTimer();
    else if (! isTimerRunning())
        startTimer (collectIntervalMs);

    return (int) (before - pending.size());
}

bool GraphRetirementQueue::releaseAfterRenderingStopped (std::chrono::milliseconds timeout)
{
    stopTimer();

    if (epoch != nullptr && ! epoch->waitForBlocksInProgress (timeout))
    {
        for (auto& batch : pending)
            leak (batch);
        pending.clear();
        return false;
    }

    pending.clear();
    return true;
}

void GraphRetirementQueue::timerCallback()
{
    collect();
}

bool GraphRetirementQueue::canFree (const Batch& batch) const
{
    if (epoch == nullptr)
        return true;

    // A render call in progress may hold a strong reference to a retired curve handle
    // (the automation bridge locks its consumers while it publishes): wait for a moment
    // between calls, so that the last reference goes here and not on the render thread.
    if (epoch->isBlockInProgress())
        return false;

    // Once a build of the batch's generation is installed, a block that begins cannot reach
    // the batch, and none is in progress: nothing renders from it any more, whether a
    // device runs or not.
    return epoch->isClosed() || epoch->getInstalledGeneration() >= batch.generation ||
           epoch->getRenderedGeneration() >= batch.generation;
}

void GraphRetirementQueue::leak (Batch& batch)
{
    // Deliberately never freed: the render thread may still be using it.
    RenderWaitPolicy::abandon (std::make_unique<Batch> (std::move (batch)));
}
