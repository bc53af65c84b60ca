#pragma once

/** Marks the calling thread as running a hosted plug-in's processing for the life of the
    scope, so that the real-time checks can tell what a plug-in allocates inside its own
    processing (out of the host's reach) from what the host does around it.

    Any thread: a thread-local counter; no allocation, no lock.
*/
namespace Debug
{
class PluginCallScope
{
public:
    PluginCallScope() noexcept { ++depth(); }
    ~PluginCallScope() { --depth(); }

    /** True while the calling thread is inside a plug-in's processing. */
    static bool isActive() noexcept { return depth() > 0; }

    PluginCallScope (const PluginCallScope&) = delete;
    PluginCallScope& operator= (const PluginCallScope&) = delete;

private:
    static int& depth() noexcept
    {
        static thread_local int nesting = 0;
        return nesting;
    }
};
} // namespace Debug
