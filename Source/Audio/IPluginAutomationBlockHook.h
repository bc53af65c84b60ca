#pragma once

#include <cstdint>

/** The plug-in automation step of one block, as the graph instance runs it after the
    native curves are published and before the graph processes the block: drain the plug-in
    automation command queue, apply the drained commands to the runtime, then apply the
    runtime's automation for the block.

    The graph instance runs it only while the plug-in instance store is not being changed
    (it is skipped for that block otherwise, leaving the commands queued).

    Render thread only; implementations must not block, allocate in the steady state or
    log.
*/
class IPluginAutomationBlockHook
{
public:
    virtual ~IPluginAutomationBlockHook() = default;

    /** Runs the plug-in automation for the block [startSample, startSample + numSamples). */
    virtual void applyForBlock (int64_t startSample, int numSamples) = 0;
};

/** The hook over a plug-in automation runtime and its command queue, neither owned:
    queue.drain(), runtime.applyPendingCommands (drained), queue.handBack (drained) (so that
    their memory is freed on the message thread), then
    runtime.applyPluginAutomationForBlock (start, count). A template so that this header
    needs neither type; instantiated where both are complete. */
template <typename Runtime, typename CommandQueue>
class PluginAutomationBlockHook final : public IPluginAutomationBlockHook
{
public:
    PluginAutomationBlockHook (Runtime& runtimeToUse, CommandQueue& queueToDrain)
        : runtime (runtimeToUse), queue (queueToDrain)
    {
    }

    void applyForBlock (int64_t startSample, int numSamples) override
    {
        auto drained = queue.drain();
        runtime.applyPendingCommands (drained);
        queue.handBack (drained);
        runtime.applyPluginAutomationForBlock (startSample, numSamples);
    }

private:
    Runtime& runtime;
    CommandQueue& queue;
};
