#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <utility>
#include <vector>

// A watch over a few windows, one entry for each, looked at on a timer for as long as it has
// any: the pieces that see a window through its showing (its map, its settling after it, its
// frame) each keep one. Message thread only.

namespace platform
{
/** Entry has `window` (a SafePointer to the window) and `peer` (its native window when it was
    watched first): an entry whose window went, hid or got another native window is dropped. */
template <typename Entry>
class WindowWatch : private juce::Timer
{
public:
    /** Watches the window of the entry, in place of what was watched of it before. */
    void watch (Entry entry)
    {
        forget (*entry.window);
        entries.push_back (std::move (entry));
        if (! isTimerRunning())
            startTimer (intervalMs);
    }

    /** Stops watching the window. */
    void forget (const juce::TopLevelWindow& window)
    {
        drop ([&window] (const Entry& e) { return e.window == &window; });
    }

    /** Stops watching every window. */
    void forgetAll()
    {
        drop ([] (const Entry&) { return true; });
    }

    /** The window's entry while it is watched; null otherwise. */
    const Entry* find (const juce::TopLevelWindow& window) const
    {
        const auto found = std::find_if (entries.begin(), entries.end(),
                                         [&window] (const Entry& e) { return e.window == &window && isCurrent (e); });
        return found != entries.end() ? &*found : nullptr;
    }

protected:
    explicit WindowWatch (int interval) : intervalMs (interval) {}
    ~WindowWatch() override = default;

    /** A look at a current entry, at each tick; whether to keep watching it. It watches or
        forgets nothing here (another watch it may). */
    virtual bool look (Entry& entry) = 0;
    /** An entry no longer watched, whyever. */
    virtual void dropped (Entry&) {}

private:
    static bool isCurrent (const Entry& entry)
    {
        return entry.window != nullptr && entry.window->isVisible() && entry.window->getPeer() == entry.peer;
    }

    template <typename Predicate>
    void drop (Predicate predicate)
    {
        std::vector<Entry> kept;
        for (auto& entry : entries)
            if (predicate (entry))
                dropped (entry);
            else
                kept.push_back (std::move (entry));
        entries = std::move (kept);
    }

    void timerCallback() override
    {
        drop ([this] (Entry& e) { return ! isCurrent (e) || ! look (e); });
        if (entries.empty())
            stopTimer();
    }

    const int intervalMs;
    std::vector<Entry> entries;
};
} // namespace platform
