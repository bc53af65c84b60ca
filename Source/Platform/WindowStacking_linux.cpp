// JUCE's X11 declarations come with the X headers; the shared precompiled header has
// already included the module without them, so this file is compiled on its own
// (Source/CMakeLists.txt).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "Platform/WindowStacking.h"

#include <algorithm>
#include <vector>

namespace platform
{
namespace
{
    namespace windowstacking
    {
        /** The display and the native window of a window on the desktop; a window of 0 without
            them. */
        struct Native
        {
            ::Display* display = nullptr;
            ::Window window = 0;
        };

        Native nativeOf (juce::Component& window)
        {
            auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
            auto* peer = window.isOnDesktop() ? window.getPeer() : nullptr;
            if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr || peer == nullptr)
                return {};
            return {windowSystem->getDisplay(), (::Window) peer->getNativeHandle()};
        }

        Atom atom (::Display* display, const char* name)
        {
            return juce::XWindowSystemUtilities::Atoms::getCreating (display, name);
        }

        /** The states the window's _NET_WM_STATE lists now. */
        std::vector<Atom> statesOf (const Native& native)
        {
            std::vector<Atom> states;
            // EWMH has a dozen states; a window lists a few.
            constexpr long statesAtMost = 64;
            juce::XWindowSystemUtilities::GetXProperty property (
                native.display, native.window, atom (native.display, "_NET_WM_STATE"), 0, statesAtMost, false, XA_ATOM);
            if (property.success && property.actualType == XA_ATOM && property.actualFormat == 32 &&
                property.data != nullptr)
            {
                // Xlib hands 32-bit items over as longs.
                const auto* items = reinterpret_cast<const unsigned long*> (property.data);
                states.assign (items, items + property.numItems);
            }
            return states;
        }

        /** ABOVE added to the window's _NET_WM_STATE, which a window manager reads as it maps
            the window: for a window not mapped yet (once mapped, the window manager keeps the
            property, and is asked instead). */
        void listAboveForMapping (const Native& native)
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            auto states = statesOf (native);
            const auto above = atom (native.display, "_NET_WM_STATE_ABOVE");
            if (std::find (states.begin(), states.end(), above) != states.end())
                return;
            states.push_back (above);
            juce::X11Symbols::getInstance()->xChangeProperty (
                native.display, native.window, atom (native.display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                reinterpret_cast<const unsigned char*> (states.data()), (int) states.size());
        }

        /** The _NET_WM_STATE request to the window manager (EWMH): ABOVE added, as asked by an
            application. A window manager not managing the window ignores it. */
        void askWindowManagerToKeepAbove (const Native& native)
        {
            constexpr long add = 1, fromAnApplication = 1;
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.display = native.display;
            event.xclient.window = native.window;
            event.xclient.message_type = atom (native.display, "_NET_WM_STATE");
            event.xclient.format = 32;
            event.xclient.data.l[0] = add;
            event.xclient.data.l[1] = (long) atom (native.display, "_NET_WM_STATE_ABOVE");
            event.xclient.data.l[2] = 0;
            event.xclient.data.l[3] = fromAnApplication;
            auto* x = juce::X11Symbols::getInstance();
            juce::XWindowSystemUtilities::ScopedXLock lock;
            x->xSendEvent (native.display, x->xDefaultRootWindow (native.display), False,
                           SubstructureRedirectMask | SubstructureNotifyMask, &event);
            x->xFlush (native.display);
        }
    } // namespace windowstacking
} // namespace

void showInItsLayer (juce::Component& window, const std::function<void()>& show)
{
    using namespace windowstacking;
    const bool onTop = window.isAlwaysOnTop();
    // Read as the window manager maps the window, so that it never shows among the others;
    // and asked once more after the map, which the window manager handles before it.
    if (onTop && ! window.isVisible())
        if (const auto native = nativeOf (window); native.window != 0)
            listAboveForMapping (native);
    show();
    if (onTop)
        if (const auto native = nativeOf (window); native.window != 0)
            askWindowManagerToKeepAbove (native);
}
} // namespace platform
