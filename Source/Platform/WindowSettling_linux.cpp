#include "Platform/WindowSettling.h"

#include "Platform/WindowManagerProtocol.h"
#include "Platform/WindowWatch.h"

#include <cstdlib>

namespace platform
{
namespace
{
    namespace windowsettling
    {
        struct Entry
        {
            juce::Component::SafePointer<juce::TopLevelWindow> window;
            juce::ComponentPeer* peer = nullptr;
            juce::Rectangle<int> shownAt;
            int ticksLeft = 0;
        };

        /** The windows settling, each until its ticks are over. */
        class Settling final : public WindowWatch<Entry>, public juce::DeletedAtShutdown
        {
        public:
            Settling() : WindowWatch (250) {}
            ~Settling() override { clearSingletonInstance(); }

            // Two seconds, counted in ticks: a busy machine that runs them late settles a
            // window for longer, never for fewer looks.
            static constexpr int tickCount = 8;

            JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Settling)

        private:
            bool look (Entry& entry) override
            {
                putBackFromAPassingPlace (entry);
                return --entry.ticksLeft > 0;
            }

            /** A window found at a place it passes through as the window manager maps it goes
                back to where it showed, at the size it has now (a plug-in's editor sizes
                itself). */
            static void putBackFromAPassingPlace (Entry& entry)
            {
                // Where the X server has it: the framework's own account may still hold a place
                // it read as the window manager framed the window, and a window put back from
                // there, where it is not, lands a frame lower.
                const auto& displays = juce::Desktop::getInstance().getDisplays();
                const auto server = windowmanager::physicalBoundsOf (*entry.peer);
                const auto at = server ? displays.physicalToLogical (*server).getPosition()
                                       : entry.window->getBounds().getPosition();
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
                windowmanager::moveThroughTheWindowManager (*entry.peer, displays.logicalToPhysical (shownAt));
            }
        };

        JUCE_IMPLEMENT_SINGLETON (Settling)
    } // namespace windowsettling
} // namespace

void settleAfterItsMap (juce::TopLevelWindow& window, juce::Rectangle<int> shownAt)
{
    if (auto* peer = window.getPeer())
        windowsettling::Settling::getInstance()->watch ({&window, peer, shownAt, windowsettling::Settling::tickCount});
}

void stopSettling (juce::TopLevelWindow& window)
{
    if (auto* settling = windowsettling::Settling::getInstanceWithoutCreating())
        settling->forget (window);
}

bool isSettling (const juce::TopLevelWindow& window)
{
    auto* settling = windowsettling::Settling::getInstanceWithoutCreating();
    return settling != nullptr && settling->find (window) != nullptr;
}
} // namespace platform
