#pragma once

#include "Automation/AutomationManager.h"
#include "Automation/ParameterId.h"
#include "Automation/PluginAutomationLifecycle.h"

#include <juce_core/juce_core.h>

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class Edit;

/** Carries the plug-in automation binding changes made on the message thread to the
    plug-in automation runtime on the render thread, which drains them at the start of each
    block. Pending commands are merged as they arrive: a rebuild supersedes everything queued
    before it, a removal cancels a queued addition and invalidation of the same parameter, an
    addition cancels a queued removal, and an invalidation of a parameter queued for removal
    is dropped.

    It listens to the edit's automation manager for the whole of its life: a plug-in
    parameter whose real-time state was invalidated is queued for invalidation while it still
    has a lane, and for removal once its lane is gone.

    Threads: construction, destruction, the enqueue operations and the listener callbacks
    on the message thread; drain on the render thread. Every operation holds
    "PluginAutomationRuntimeCommandQueue.pendingCommandsMutex", a plain mutex, briefly and
    without allocating or freeing under it; drain only tries it (commands queued meanwhile
    wait for the next block) and allocates nothing (it swaps the pending containers with
    empty ones). The render thread hands what it drained back once applied (handBack), so
    that their memory is freed on the message thread, at its next enqueue or with the queue.
*/
class PluginAutomationRuntimeCommandQueue final : public AutomationManager::Listener
{
public:
    /** What has been queued since the last drain, applied by the runtime in field order. */
    struct PendingCommands
    {
        std::optional<std::vector<PluginAutomationBinding>> rebuildTargets; ///< replace all bindings
        std::map<ParameterId, PluginAutomationBinding> additions;           ///< add or update bindings
        std::set<ParameterId> removals;                                     ///< drop bindings
        std::set<ParameterId> invalidations;                                ///< resolve curves again

        /** Nothing queued. */
        bool isEmpty() const noexcept
        {
            return ! rebuildTargets.has_value() && additions.empty() && removals.empty() && invalidations.empty();
        }
    };

    /** Registers the queue as a listener of the edit's automation manager. */
    explicit PluginAutomationRuntimeCommandQueue (Edit& edit);

    /** Unregisters the queue from the automation manager. */
    ~PluginAutomationRuntimeCommandQueue() override;

    //==============================================================================
    // Message thread.

    /** Replaces all bindings with these; everything queued before is dropped. */
    void enqueueRebuildBindingTargets (std::vector<PluginAutomationBinding> bindings);

    /** Adds or updates one binding (cancelling a queued removal of it). Ignored for an
        invalid parameter id or an empty instance id. */
    void enqueueAddParameterBinding (const PluginAutomationBinding& binding);

    /** Removes one binding (cancelling its queued addition and invalidation). Ignored for
        an invalid or non-plug-in id. */
    void enqueueRemoveParameterBinding (const ParameterId& id);

    /** Has the binding's curve resolved again. Ignored for an invalid or non-plug-in id and
        for an id queued for removal. */
    void enqueueInvalidateParameter (const ParameterId& id);

    //==============================================================================
    /** Render thread: moves everything pending out, leaving the queue empty; nothing while
        the message thread is queueing or while the last drained commands wait to be freed.
        Never waits and allocates nothing. Hand what it returned back with handBack. */
    PendingCommands drain();

    /** Render thread: takes back drained commands once applied, leaving them empty, so that
        the message thread frees them. Takes the queue's mutex only when they hold something
        (the message thread holds it briefly and never allocates or frees under it). */
    void handBack (PendingCommands& applied);

    //==============================================================================
    // AutomationManager::Listener (message thread).
    void automationPreviewDataAvailabilityChanged (bool hasPreviewData) override;
    void automationRuntimeStateInvalidated (const ParameterId& id) override;

private:
    //==============================================================================
    static bool isPluginParameter (const ParameterId& id) noexcept;

    Edit& edit;
    std::mutex pendingCommandsMutex;
    PendingCommands pending;
    PendingCommands spent; ///< handed back by the render thread; freed on the message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAutomationRuntimeCommandQueue)
};
