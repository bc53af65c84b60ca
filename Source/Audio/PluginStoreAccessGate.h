#pragma once

#include "Audio/RenderGate.h"

/** Keeps the render thread's reads of the plug-in instance store apart from the message
    thread's changes to it: the render gate of the store, under the names its callers use.

    The plug-in automation step of each block looks processors up in the store, while graph
    builds add processors to it (a vector that may reallocate) and shutdown or ad-hoc
    unregistration take processors out. The render thread never waits: when a change is
    under way it skips its read for that block (the plug-in automation commands stay queued
    for the next block). A change waits for a read in progress, RenderWaitPolicy::timeout
    at most (ScopedWrite::isHeld tells whether the read ended).

    Threads: tryBeginRead and endRead on the render thread (lock-free); ScopedWrite on the
    message thread only.
*/
class PluginStoreAccessGate : public RenderGate
{
public:
    /** True when the store may be read now; then endRead must follow. Render thread. */
    bool tryBeginRead() noexcept
    {
        if (tryEnter())
            return true;
        leave();
        return false;
    }

    /** Ends a read begun with tryBeginRead. Render thread. */
    void endRead() noexcept { leave(); }

    /** Holds the store for a change (see RenderGate::ScopedClose). May be nested. */
    using ScopedWrite = RenderGate::ScopedClose;

    /** True while a ScopedWrite is alive. Any thread. */
    bool isWriting() const noexcept { return isClosed(); }
};
