/*
 * Keeps named watches in a locked map and renders them on request. snapshot copies the entries
 * under the lock and calls the formatters afterwards, so a slow formatter does not hold up
 * setWatch or clearWatch on other threads.
 */
#include "Debug/DebugWatchRegistry.h"

DebugWatchRegistry& DebugWatchRegistry::get()
{
    static DebugWatchRegistry registry;
    return registry;
}

void DebugWatchRegistry::setWatch (const juce::String& name, const void* object, Formatter formatter)
{
    if (name.isEmpty())
        return;

    const juce::ScopedLock sl (lock);
    watches[name] = Entry {object, std::move (formatter)};
}

void DebugWatchRegistry::clearWatch (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    watches.erase (name);
}

std::vector<std::pair<juce::String, juce::String>> DebugWatchRegistry::snapshot() const
{
    std::vector<std::pair<juce::String, Entry>> copied;
    {
        const juce::ScopedLock sl (lock);
        copied.reserve (watches.size());
        for (const auto& [name, entry] : watches)
            copied.emplace_back (name, entry);
    }

    std::vector<std::pair<juce::String, juce::String>> lines;
    lines.reserve (copied.size());
    // Entries with a null object or an empty formatter stay in the map but give no line; calling
    // an empty std::function would throw.
    for (const auto& [name, entry] : copied)
        if (entry.object != nullptr && entry.formatter)
            lines.emplace_back (name, entry.formatter (entry.object));
    return lines;
}
