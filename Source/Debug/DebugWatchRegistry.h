#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

/** The process-wide list of named watches that the "Debug Watch" window shows: a name,
    an object and a function that renders the object's current value as text.

    The registry does not own the watched objects: whoever sets a watch keeps its object
    alive until it clears the watch (or replaces it).

    Any thread: setWatch, clearWatch and snapshot hold the registry's lock only while they
    touch the list; formatters run outside it, on the thread that asks for the snapshot. */
class DebugWatchRegistry
{
public:
    using Formatter = std::function<juce::String (const void*)>;

    /** The registry, created at first use and destroyed at exit. */
    static DebugWatchRegistry& get();

    /** Adds the named watch or replaces the object and formatter of the watch with that
        name. An empty name is ignored. */
    void setWatch (const juce::String& name, const void* object, Formatter formatter);

    /** Removes the watch with that name, if any. */
    void clearWatch (const juce::String& name);

    /** (name, value text) of every watch with an object and a formatter, in name order
        (case-sensitive, so upper-case letters first). Formatters run without the lock. */
    std::vector<std::pair<juce::String, juce::String>> snapshot() const;

    DebugWatchRegistry() = default;

private:
    //==============================================================================
    struct Entry
    {
        const void* object = nullptr;
        Formatter formatter;
    };

    mutable juce::CriticalSection lock;
    std::map<juce::String, Entry> watches;

    JUCE_DECLARE_NON_COPYABLE (DebugWatchRegistry)
};
