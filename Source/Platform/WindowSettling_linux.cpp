#include "Platform/WindowSettling.h"

#include "Platform/WindowManagerProtocol.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace platform
{
namespace
{
    namespace windowsettling
    {
        /** The windows settling, each until its ticks are over, it hides, or it gets another
            native window. */
        class Settling final : private juce::Timer, public juce::DeletedAtShutdown
        {
        public:
            Settling() = default;
            ~Settling() override { clearSingletonInstance(); }

            void add (juce::TopLevelWindow& window, juce::Rectangle<int> shownAt)
            {
                remove (window);
                if (auto* peer = window.getPeer())
                {
                    entries.push_back ({&window, peer, shownAt, tickCount});
                    if (! isTimerRunning())
                        startTimer (intervalMs);
                }
            }

            void remove (const juce::TopLevelWindow& window)
            {
                entries.erase (std::remove_if (entries.begin(), entries.end(),
                                               [&window] (const Entry& e) { return e.window == &window; }),
                               entries.end());
            }

            bool settles (const juce::TopLevelWindow& window) const
            {
                return std::any_of (entries.begin(), entries.end(),
                                    [&window] (const Entry& e) { return e.window == &window && isCurrent (e); });
            }

            JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Settling)

        private:
            // Two seconds, counted in ticks: a busy machine that runs them late settles a window
            // for longer, never for fewer looks.
            static constexpr int intervalMs = 250;
            static constexpr int tickCount = 8;

            struct Entry
            {
                juce::Component::SafePointer<juce::TopLevelWindow> window;
                juce::ComponentPeer* peer = nullptr;
                juce::Rectangle<int> shownAt;
                int ticksLeft = 0;
            };

            static bool isCurrent (const Entry& entry)
            {
                return entry.window != nullptr && entry.window->isVisible() && entry.window->getPeer() == entry.peer &&
                       entry.ticksLeft > 0;
            }

            void timerCallback() override
            {
                for (auto& entry : entries)
                    if (isCurrent (entry))
                    {
                        --entry.ticksLeft;
                        putBackFromAPassingPlace (entry);
                    }
                entries.erase (
                    std::remove_if (entries.begin(), entries.end(), [] (const Entry& e) { return ! isCurrent (e); }),
                    entries.end());
                if (entries.empty())
                    stopTimer();
            }

            /** A window found at a place it passes through as the window manager maps it goes
                back to where it showed, at the size it has now (a plug-in's editor sizes
                itself). */
            static void putBackFromAPassingPlace (Entry& entry)
            {
                const auto at = entry.window->getBounds().getPosition();
                const auto shownAt = entry.shownAt.getPosition();
                // A pixel is a frame's rounding at a scale, not a window out of place.
                const auto near = [] (juce::Point<int> a, juce::Point<int> b)
                { return std::abs (a.x - b.x) <= 1 && std::abs (a.y - b.y) <= 1; };
                if (near (at, shownAt))
                    return;
                bool passing = near (at, {});
                if (const auto frame = windowmanager::frameOf (*entry.peer); ! windowmanager::isNone (frame))
                    passing = passing || near (at, shownAt - juce::Point<int> (frame->getLeft(), frame->getTop()));
                if (! passing)
                    return;
                const auto& displays = juce::Desktop::getInstance().getDisplays();
                windowmanager::moveThroughTheWindowManager (*entry.peer, displays.logicalToPhysical (shownAt));
            }

            std::vector<Entry> entries;
        };

        JUCE_IMPLEMENT_SINGLETON (Settling)
    } // namespace windowsettling
} // namespace

void settleAfterItsMap (juce::TopLevelWindow& window, juce::Rectangle<int> shownAt)
{
    windowsettling::Settling::getInstance()->add (window, shownAt);
}

void stopSettling (juce::TopLevelWindow& window)
{
    if (auto* settling = windowsettling::Settling::getInstanceWithoutCreating())
        settling->remove (window);
}

bool isSettling (const juce::TopLevelWindow& window)
{
    auto* settling = windowsettling::Settling::getInstanceWithoutCreating();
    return settling != nullptr && settling->settles (window);
}
} // namespace platform
