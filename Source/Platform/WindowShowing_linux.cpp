// JUCE's X11 declarations come with the X headers; the shared precompiled header has
// already included the module without them, so this file is compiled on its own
// (Source/CMakeLists.txt).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "Platform/WindowShowing.h"

#include <vector>

namespace platform
{
namespace
{
    namespace windowshowing
    {
        /** The windows shown here that the window manager has not mapped yet. Once one is
            viewable, the window manager has placed it: the window gets its limits back, and
            JUCE reads its bounds from the X server again, in case the last it took were from a
            move still in flight, or from the window manager framing it (a frame not yet
            placed, at the top left). */
        class PlacementWatch final : private juce::Timer, public juce::DeletedAtShutdown
        {
        public:
            PlacementWatch() = default;
            ~PlacementWatch() override { clearSingletonInstance(); }

            void add (juce::TopLevelWindow& window, juce::ComponentPeer& peer, juce::ComponentBoundsConstrainer* limits)
            {
                entries.push_back ({&window, &peer, limits});
                if (! isTimerRunning())
                    startTimer (intervalMs);
            }

            JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (PlacementWatch)

        private:
            static constexpr int intervalMs = 10;

            struct Entry
            {
                juce::Component::SafePointer<juce::TopLevelWindow> window;
                juce::ComponentPeer* peer = nullptr;
                juce::ComponentBoundsConstrainer* limits = nullptr;
            };

            void timerCallback() override
            {
                auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
                auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
                std::vector<Entry> waiting;
                for (auto& entry : entries)
                {
                    // Gone, hidden or given another native window: a later showing sees to it.
                    if (display == nullptr || entry.window == nullptr || ! entry.window->isVisible() ||
                        entry.window->getPeer() != entry.peer)
                        continue;
                    if (! isViewable (*display, *entry.peer))
                    {
                        waiting.push_back (entry);
                        continue;
                    }
                    entry.peer->setConstrainer (entry.limits);
                    rereadBounds (*display, *entry.peer);
                }
                entries = std::move (waiting);
                if (entries.empty())
                    stopTimer();
            }

            static bool isViewable (::Display& display, juce::ComponentPeer& peer)
            {
                juce::XWindowSystemUtilities::ScopedXLock lock;
                XWindowAttributes attributes {};
                return juce::X11Symbols::getInstance()->xGetWindowAttributes (
                           &display, (::Window) peer.getNativeHandle(), &attributes) != 0 &&
                       attributes.map_state == IsViewable;
            }

            /** A configure notice of the window's own, sent to JUCE alone: it reads the window's
                bounds and writes its limits as for any move. */
            static void rereadBounds (::Display& display, juce::ComponentPeer& peer)
            {
                const auto window = (::Window) peer.getNativeHandle();
                XEvent event {};
                event.xconfigure.type = ConfigureNotify;
                event.xconfigure.display = &display;
                event.xconfigure.event = window;
                event.xconfigure.window = window;
                juce::XWindowSystemUtilities::ScopedXLock lock;
                // No event mask: the event goes to the client that made the window.
                juce::X11Symbols::getInstance()->xSendEvent (&display, window, False, NoEventMask, &event);
                juce::X11Symbols::getInstance()->xFlush (&display);
            }

            std::vector<Entry> entries;
        };

        JUCE_IMPLEMENT_SINGLETON (PlacementWatch)

        /** Whether the X server has the native window at the bounds JUCE last gave it. */
        bool isAtItsBounds (juce::ComponentPeer& peer)
        {
            auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
            auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
            if (display == nullptr)
                return true;
            ::Window root = 0;
            int x = 0, y = 0;
            unsigned int width = 0, height = 0, border = 0, depth = 0;
            {
                juce::XWindowSystemUtilities::ScopedXLock lock;
                if (juce::X11Symbols::getInstance()->xGetGeometry (display, (::Drawable) peer.getNativeHandle(), &root,
                                                                   &x, &y, &width, &height, &border, &depth) == 0)
                    return false;
            }
            const auto given = juce::Desktop::getInstance().getDisplays().logicalToPhysical (peer.getBounds());
            return juce::Rectangle<int> (x, y, (int) width, (int) height) == given;
        }
    } // namespace windowshowing
} // namespace

void showWindowAtItsBounds (juce::TopLevelWindow& window, const std::function<void()>& show)
{
    if (window.isVisible())
    {
        show();
        return;
    }

    // A hidden window moved or resized more than once lately may have moves still on their way
    // through the window manager, and the X server reports each as it is applied: the window
    // gets a native window of its own, told its bounds once. One the X server has where JUCE
    // put it keeps its native window, and with it its place among the others.
    if (auto* peer = window.isOnDesktop() ? window.getPeer() : nullptr;
        peer != nullptr && ! windowshowing::isAtItsBounds (*peer))
        window.removeFromDesktop();
    if (! window.isOnDesktop())
        window.addToDesktop();

    // JUCE writes a window's bounds to the X server again as it first paints it, taking them
    // from its own account, which the X server's reports of moves still in flight may have
    // changed meanwhile. Painted now, the window keeps the bounds it was given.
    if (auto* peer = window.isOnDesktop() ? window.getPeer() : nullptr)
    {
        peer->repaint (peer->getBounds().withZeroOrigin());
        peer->performAnyPendingRepaintsNow();
    }

    show();

    // The limits, which showing handed to the native window, would be written over the place
    // in the hints as the X server reports the window's bounds; they wait until it is placed.
    if (auto* peer = window.isOnDesktop() ? window.getPeer() : nullptr)
    {
        auto* limits = peer->getConstrainer();
        peer->setConstrainer (nullptr);
        windowshowing::PlacementWatch::getInstance()->add (window, *peer, limits);
    }
}
} // namespace platform
