// JUCE's X11 declarations come with the X headers; the shared precompiled header has
// already included the module without them, so this file is compiled on its own
// (Source/CMakeLists.txt).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "Platform/LocalKeyEventFilter.h"

#include <algorithm>
#include <set>
#include <vector>

// JUCE reads every X event through its symbol table's XNextEvent and hands it straight to
// the window's peer, which turns a key-down into a key press for the focused component.
// While a filter lives, that entry points at a reader that first offers the key-downs of the
// watched windows to their handlers; a swallowed event is given no window, which JUCE's
// dispatch ignores. The reader runs on the message thread, the only thread JUCE reads
// events on, under JUCE's display lock (Xlib's lock nests, so a handler may use X).
//
// X11 reports auto-repeat either as further key-downs without a key-up (detectable repeat)
// or as a key-up and key-down pair with one timestamp; both count as repeats.

namespace platform
{
struct LocalKeyEventFilter::Impl
{
    ::Window window = 0;
    Handler handler;
};

namespace
{
    namespace keyfilter
    {
        using NextEventFunction = juce::X11Symbols::XNextEvent;

        // X.h's KeyPress, which JUCE's headers undefine because it clashes with juce::KeyPress.
        constexpr int keyPressType = 2;
        static_assert (KeyRelease == 3, "X11 event codes");

        struct State
        {
            std::vector<LocalKeyEventFilter::Impl*> filters;
            NextEventFunction previous = nullptr;
            std::set<unsigned int> keysDown;
            unsigned int lastReleasedKey = 0;
            ::Time lastReleaseTime = 0;
        };

        State& state()
        {
            static State s;
            return s;
        }

        int filteringNextEvent (::Display* display, XEvent* event)
        {
            auto& s = state();
            const int result = s.previous (display, event);

            if (event->type == KeyRelease)
            {
                s.keysDown.erase (event->xkey.keycode);
                s.lastReleasedKey = event->xkey.keycode;
                s.lastReleaseTime = event->xkey.time;
                return result;
            }
            if (event->type != keyPressType)
                return result;

            const auto keycode = event->xkey.keycode;
            const bool repeat = s.keysDown.count (keycode) != 0 ||
                                (s.lastReleasedKey == keycode && s.lastReleaseTime == event->xkey.time);
            s.keysDown.insert (keycode);
            s.lastReleasedKey = 0;

            for (auto* filter : s.filters)
            {
                if (filter->window != event->xkey.window || ! filter->handler)
                    continue;
                RawKeyEvent raw;
                raw.keyCode =
                    (int) juce::X11Symbols::getInstance()->xkbKeycodeToKeysym (display, (::KeyCode) keycode, 0, 0);
                raw.altDown = (event->xkey.state & Mod1Mask) != 0;
                raw.repeat = repeat;
                // The handler may end this very filter (a shortcut that closes the window): it
                // runs from a copy, and nothing of the filter is touched after it.
                const auto handler = filter->handler;
                if (handler (raw))
                    event->xany.window = None;
                break;
            }
            return result;
        }

        void add (LocalKeyEventFilter::Impl* filter)
        {
            auto& s = state();
            if (s.filters.empty())
            {
                auto* symbols = juce::X11Symbols::getInstance();
                s.previous = symbols->xNextEvent;
                symbols->xNextEvent = &filteringNextEvent;
                s.keysDown.clear();
            }
            s.filters.push_back (filter);
        }

        void remove (LocalKeyEventFilter::Impl* filter)
        {
            auto& s = state();
            s.filters.erase (std::remove (s.filters.begin(), s.filters.end(), filter), s.filters.end());
            if (s.filters.empty() && s.previous != nullptr)
            {
                juce::X11Symbols::getInstance()->xNextEvent = s.previous;
                s.previous = nullptr;
            }
        }
    } // namespace keyfilter
} // namespace

LocalKeyEventFilter::LocalKeyEventFilter (juce::Component& component, Handler handler) : impl (std::make_unique<Impl>())
{
    if (! component.isShowing())
        return;
    auto* peer = component.getPeer();
    if (peer == nullptr || peer->getNativeHandle() == nullptr || ! handler)
        return;
    impl->window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    impl->handler = std::move (handler);
    keyfilter::add (impl.get());
}

LocalKeyEventFilter::~LocalKeyEventFilter()
{
    if (isActive())
        keyfilter::remove (impl.get());
}

bool LocalKeyEventFilter::isActive() const noexcept
{
    return impl->window != 0;
}
} // namespace platform
