#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>

/** Keeps the render thread's reads of the plug-in instance store apart from the message
    thread's changes to it.

    The plug-in automation step of each block looks processors up in the store, while graph
    builds add processors to it (a vector that may reallocate) and shutdown or ad-hoc
    unregistration take processors out. The render thread never waits: when a change is
    under way it skips its read for that block (the plug-in automation commands stay queued
    for the next block). The message thread waits for a read in progress to finish before it
    changes the store; a read is one block's plug-in automation, so the wait is short.

    Threads: tryBeginRead and endRead on the render thread (lock-free); ScopedWrite on the
    message thread only.
*/
class PluginStoreAccessGate
{
public:
    PluginStoreAccessGate() = default;

    /** True when the store may be read now; then endRead must follow. Render thread. */
    bool tryBeginRead() noexcept;

    /** Ends a read begun with tryBeginRead. Render thread. */
    void endRead() noexcept;

    /** Holds the store for a change: waits for a read in progress to end, and no read
        begins until it is destroyed. May be nested. Message thread only. */
    class ScopedWrite
    {
    public:
        explicit ScopedWrite (PluginStoreAccessGate& gate);

        /** The same, but gives up after the timeout: then the store is not held (see
            isHeld) and must not be changed. */
        ScopedWrite (PluginStoreAccessGate& gate, std::chrono::milliseconds timeout);
        ~ScopedWrite();

        /** False when the timed wait gave up on a read in progress. */
        bool isHeld() const noexcept { return held; }

    private:
        PluginStoreAccessGate& gate;
        bool held = true;
        JUCE_DECLARE_NON_COPYABLE (ScopedWrite)
    };

    /** True while a ScopedWrite is alive. Any thread. */
    bool isWriting() const noexcept { return writers.load() > 0; }

private:
    std::atomic<int> writers {0}; ///< changed by the message thread only
    std::atomic<bool> reading {false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginStoreAccessGate)
};
