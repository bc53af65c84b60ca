#include "Audio/PluginAutomationRuntimeCommandQueue.h"

#include "Automation/AutomationManager.h"
#include "Debug/TimedLockGuard.h"
#include "Model/Edit.h"

#include <type_traits>
#include <utility>

namespace
{
constexpr const char* pendingCommandsMutexName = "PluginAutomationRuntimeCommandQueue.pendingCommandsMutex";
using QueueLock = Debug::TimedLockGuard<std::mutex>;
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
void PluginAutomationRuntimeCommandQueue::enqueueRebuildBindingTargets (std::vector<PluginAutomationBinding> bindings)
{
    // Whatever the superseded commands held is freed after unlocking.
    PendingCommands superseded;
    {
        const QueueLock lock (pendingCommandsMutex, pendingCommandsMutexName);
        std::swap (superseded, pending);
        pending.rebuildTargets = std::move (bindings);
    }
}

void PluginAutomationRuntimeCommandQueue::enqueueAddParameterBinding (const PluginAutomationBinding& binding)
{
    if (! binding.parameterId.isValid() || binding.pluginInstanceId.isEmpty())
        return;

    const QueueLock lock (pendingCommandsMutex, pendingCommandsMutexName);
    pending.removals.erase (binding.parameterId);
    pending.additions.insert_or_assign (binding.parameterId, binding);
}

void PluginAutomationRuntimeCommandQueue::enqueueRemoveParameterBinding (const ParameterId& id)
{
    if (! isPluginParameter (id))
        return;

    const QueueLock lock (pendingCommandsMutex, pendingCommandsMutexName);
    pending.additions.erase (id);
    pending.invalidations.erase (id);
    pending.removals.insert (id);
}

void PluginAutomationRuntimeCommandQueue::enqueueInvalidateParameter (const ParameterId& id)
{
    if (! isPluginParameter (id))
        return;

    const QueueLock lock (pendingCommandsMutex, pendingCommandsMutexName);
    if (pending.removals.count (id) != 0)
        return;

    pending.invalidations.insert (id);
}

//==============================================================================
PluginAutomationRuntimeCommandQueue::PendingCommands PluginAutomationRuntimeCommandQueue::drain()
{
    // Render thread: the empty containers swapped in own no memory (node-based containers
    // and an empty optional), so this neither allocates nor frees.
    PendingCommands drained;
    {
        const QueueLock lock (pendingCommandsMutex, pendingCommandsMutexName);
        if (! pending.isEmpty())
            std::swap (drained, pending);
    }
    return drained;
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
