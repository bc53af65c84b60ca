#include "Audio/PluginAutomationRuntimeCommandQueue.h"

#include "Automation/AutomationManager.h"
#include "Debug/AudioThreadLockScope.h"
#include "Model/Edit.h"

#include <type_traits>
#include <utility>

namespace
{
constexpr const char* pendingCommandsMutexName = "PluginAutomationRuntimeCommandQueue.pendingCommandsMutex";
using QueueLock = Debug::AudioSharedLockGuard<std::mutex>;
} // namespace

// drain swaps the containers out on the render thread; that must never allocate.
static_assert (std::is_nothrow_default_constructible_v<PluginAutomationRuntimeCommandQueue::PendingCommands>);
static_assert (std::is_nothrow_move_constructible_v<PluginAutomationRuntimeCommandQueue::PendingCommands>);
static_assert (std::is_nothrow_swappable_v<PluginAutomationRuntimeCommandQueue::PendingCommands>);

PluginAutomationRuntimeCommandQueue::PluginAutomationRuntimeCommandQueue (Edit& editToUse) : edit (editToUse)
{
    edit.getAutomationManager().addListener (this);
}

PluginAutomationRuntimeCommandQueue::~PluginAutomationRuntimeCommandQueue()
{
    edit.getAutomationManager().removeListener (this);
}

bool PluginAutomationRuntimeCommandQueue::isPluginParameter (const ParameterId& id) noexcept
{
    return id.isValid() && id.ownerType == AutomationOwnerType::plugin;
}

//==============================================================================
// The render thread takes the queue's mutex in drain: the message thread never allocates or
// frees while it holds it. New entries are made as detached nodes before locking, spliced
// in under the lock, and whatever they replace or cancel is extracted and freed after
// unlocking.

void PluginAutomationRuntimeCommandQueue::enqueueRebuildBindingTargets (std::vector<PluginAutomationBinding> bindings)
{
    // Whatever the superseded commands held is freed after unlocking.
    PendingCommands superseded, freed;
    PendingCommands replacement;
    replacement.rebuildTargets = std::move (bindings);
    {
        const QueueLock lock (pendingCommandsMutex, pendingCommandsMutexName);
        std::swap (freed, spent);
        std::swap (superseded, pending);
        std::swap (pending, replacement);
    }
}

void PluginAutomationRuntimeCommandQueue::enqueueAddParameterBinding (const PluginAutomationBinding& binding)
{
    if (! binding.parameterId.isValid() || binding.pluginInstanceId.isEmpty())
        return;

    decltype (pending.additions) staging;
    staging.emplace (binding.parameterId, binding);
    auto addition = staging.extract (staging.begin());

    decltype (pending.removals)::node_type cancelledRemoval;
    decltype (pending.additions)::node_type replacedAddition;
    PendingCommands freed;
    {
        const QueueLock lock (pendingCommandsMutex, pendingCommandsMutexName);
        std::swap (freed, spent);
        cancelledRemoval = pending.removals.extract (binding.parameterId);
        replacedAddition = pending.additions.extract (binding.parameterId);
        pending.additions.insert (std::move (addition));
    }
}

void PluginAutomationRuntimeCommandQueue::enqueueRemoveParameterBinding (const ParameterId& id)
{
    if (! isPluginParameter (id))
        return;

    decltype (pending.removals) staging;
    staging.insert (id);
    auto removal = staging.extract (staging.begin());

    decltype (pending.additions)::node_type cancelledAddition;
    decltype (pending.invalidations)::node_type cancelledInvalidation;
    decltype (pending.removals)::insert_return_type alreadyQueued;
    PendingCommands freed;
    {
        const QueueLock lock (pendingCommandsMutex, pendingCommandsMutexName);
        std::swap (freed, spent);
        cancelledAddition = pending.additions.extract (id);
        cancelledInvalidation = pending.invalidations.extract (id);
        alreadyQueued = pending.removals.insert (std::move (removal));
    }
}

void PluginAutomationRuntimeCommandQueue::enqueueInvalidateParameter (const ParameterId& id)
{
    if (! isPluginParameter (id))
        return;

    decltype (pending.invalidations) staging;
    staging.insert (id);
    auto invalidation = staging.extract (staging.begin());

    decltype (pending.invalidations)::insert_return_type alreadyQueued;
    PendingCommands freed;
    {
        const QueueLock lock (pendingCommandsMutex, pendingCommandsMutexName);
        std::swap (freed, spent);
        if (pending.removals.count (id) != 0)
            return;

        alreadyQueued = pending.invalidations.insert (std::move (invalidation));
    }
}

//==============================================================================
PluginAutomationRuntimeCommandQueue::PendingCommands PluginAutomationRuntimeCommandQueue::drain()
{
    // Render thread: the empty containers swapped in own no memory (node-based containers
    // and an empty optional), so this neither allocates nor frees. It never waits either:
    // while the message thread is queueing, the commands wait for the next block. Nor does
    // it drain while the last drained commands wait to be freed: the spent slot holds one
    // set, so a hand-back always finds it empty.
    PendingCommands drained;
    std::unique_lock<std::mutex> lock (pendingCommandsMutex, std::try_to_lock);
    if (lock.owns_lock() && ! pending.isEmpty() && spent.isEmpty())
        std::swap (drained, pending);
    return drained;
}

void PluginAutomationRuntimeCommandQueue::handBack (PendingCommands& applied)
{
    if (applied.isEmpty())
        return;
    const QueueLock lock (pendingCommandsMutex, pendingCommandsMutexName);
    jassert (spent.isEmpty());
    std::swap (spent, applied);
}

//==============================================================================
void PluginAutomationRuntimeCommandQueue::automationPreviewDataAvailabilityChanged (bool) {}

void PluginAutomationRuntimeCommandQueue::automationRuntimeStateInvalidated (const ParameterId& id)
{
    if (id.ownerType != AutomationOwnerType::plugin)
        return;

    // The manager's mutex may be held here already; the queue's mutex is only ever taken
    // after it, never before, and is not held while asking.
    if (edit.getAutomationManager().hasAutomationLane (id))
        enqueueInvalidateParameter (id);
    else
        enqueueRemoveParameterBinding (id);
}
