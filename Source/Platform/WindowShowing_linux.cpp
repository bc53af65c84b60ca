// JUCE's X11 declarations come with the X headers; the shared precompiled header has
// already included the module without them, so this file is compiled on its own
// (Source/CMakeLists.txt).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "Platform/WindowShowing.h"

#include "Platform/ViewModifiers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

namespace platform
{
namespace
{
    namespace windowshowing
    {
        using Frame = juce::BorderSize<int>;

        ::Display* getDisplay()
        {
            auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
            return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        }

        ::Window nativeWindowOf (juce::ComponentPeer& peer)
        {
            return (::Window) peer.getNativeHandle();
        }

        bool hasNativeTitleBar (juce::ComponentPeer& peer)
        {
            return (peer.getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) != 0;
        }

        /** A window manager owns the screen's WM_Sn selection while it runs (ICCCM). */
        ::Window windowManagerOf (::Display& display)
        {
            auto* x = juce::X11Symbols::getInstance();
            juce::XWindowSystemUtilities::ScopedXLock lock;
            const auto name = "WM_S" + juce::String (x->xDefaultScreen (&display));
            const auto selection = x->xInternAtom (&display, name.toRawUTF8(), True);
            return selection != None ? x->xGetSelectionOwner (&display, selection) : (::Window) None;
        }

        /** The frame the window manager put (or will put) round the window, as the X server has
            it now (_NET_FRAME_EXTENTS), in the window's logical pixels rounded up: what lies
            round it on the screen is never less than this. Empty while there is none. */
        std::optional<Frame> frameOf (juce::ComponentPeer& peer)
        {
            auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
            if (windowSystem == nullptr || ! hasNativeTitleBar (peer))
                return std::nullopt;
            const auto physical = windowSystem->getBorderSize (nativeWindowOf (peer));
            if (! physical)
                return std::nullopt;
            const auto scale = peer.getPlatformScaleFactor() > 0.0 ? peer.getPlatformScaleFactor() : 1.0;
            const auto logical = [scale] (int value) { return (int) std::ceil ((double) value / scale); };
            return Frame (logical (physical->getTop()), logical (physical->getLeft()), logical (physical->getBottom()),
                          logical (physical->getRight()));
        }

        /** Whether the framework knows a frame for the window: it places the window inside the
            frame it knows, and none until it has read one. */
        bool frameworkKnowsTheFrame (juce::ComponentPeer& peer)
        {
            const auto known = peer.getFrameSizeIfPresent();
            return known && (known->getTopAndBottom() != 0 || known->getLeftAndRight() != 0);
        }

        /** The framework reads a window's frame as it moves the window, and from then on places
            the window inside it: a move there and back, while the window is not mapped, makes
            it read the frame now. */
        void makeTheFrameworkReadTheFrame (juce::TopLevelWindow& window)
        {
            const auto bounds = window.getBounds();
            window.setBounds (bounds.translated (1, 0));
            window.setBounds (bounds);
        }

        bool isNone (const std::optional<Frame>& frame)
        {
            return ! frame || (frame->getTopAndBottom() == 0 && frame->getLeftAndRight() == 0);
        }

        /** Asks the window manager for the frame it would put round the window
            (_NET_REQUEST_FRAME_EXTENTS) and waits a moment at most for the answer. A window
            manager that leaves the question unanswered a few times running is not asked
            again. Whether the frame is known now. */
        bool askForTheFrameAhead (::Display& display, juce::ComponentPeer& peer)
        {
            // A busy machine may keep one answer waiting; one that never answers would hold up
            // every window that shows.
            static ::Window askedWindowManager = None;
            static int unanswered = 0;
            constexpr int unansweredLimit = 3;
            const auto windowManager = windowManagerOf (display);
            if (windowManager == None)
                return false;
            if (windowManager != askedWindowManager)
            {
                askedWindowManager = windowManager;
                unanswered = 0;
            }
            if (unanswered >= unansweredLimit)
                return false;

            auto* x = juce::X11Symbols::getInstance();
            const auto window = nativeWindowOf (peer);
            {
                juce::XWindowSystemUtilities::ScopedXLock lock;
                // A window manager that let go of the window left no frame, or an empty one:
                // the answer is the property set anew.
                x->xDeleteProperty (&display, window,
                                    juce::XWindowSystemUtilities::Atoms::getCreating (&display, "_NET_FRAME_EXTENTS"));
                XEvent event {};
                event.xclient.type = ClientMessage;
                event.xclient.display = &display;
                event.xclient.window = window;
                event.xclient.message_type =
                    juce::XWindowSystemUtilities::Atoms::getCreating (&display, "_NET_REQUEST_FRAME_EXTENTS");
                event.xclient.format = 32;
                x->xSendEvent (&display, x->xDefaultRootWindow (&display), False,
                               SubstructureRedirectMask | SubstructureNotifyMask, &event);
                x->xFlush (&display);
            }

            // A window manager answers at once; a busy machine may take it a while. Without an
            // answer the window still shows, and its frame is seen to once it comes.
            constexpr auto limit = std::chrono::milliseconds (500);
            const auto deadline = std::chrono::steady_clock::now() + limit;
            while (! frameOf (peer))
            {
                if (std::chrono::steady_clock::now() >= deadline)
                {
                    ++unanswered;
                    return false;
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
            unanswered = 0;
            return true;
        }

        /** The user area of the display the area lies on most. */
        juce::Rectangle<int> userAreaFor (juce::Rectangle<int> area)
        {
            const auto& displays = juce::Desktop::getInstance().getDisplays();
            if (const auto* display = displays.getDisplayForRect (area))
                return display->userArea;
            if (const auto* display = displays.getPrimaryDisplay())
                return display->userArea;
            return area;
        }

        /** The frame moved inside the area as far as it needs (to its top left when it is
            larger): its title bar stays within reach. */
        juce::Rectangle<int> movedInside (juce::Rectangle<int> outer, juce::Rectangle<int> area)
        {
            const auto x = std::max (area.getX(), std::min (outer.getX(), area.getRight() - outer.getWidth()));
            const auto y = std::max (area.getY(), std::min (outer.getY(), area.getBottom() - outer.getHeight()));
            return outer.withPosition (x, y);
        }

        /** Where the window goes with that frame round it; its own bounds when nothing needs to
            move. With forceFill, a fill area is taken whether the frame sticks out or not. */
        juce::Rectangle<int> placedBounds (juce::Rectangle<int> bounds, const WindowPlacement& placement,
                                           const Frame& frame, bool forceFill)
        {
            const auto outer = frame.addedTo (bounds);
            if (placement.fill)
            {
                if (forceFill || ! placement.fill->contains (outer))
                {
                    const auto filled = frame.subtractedFrom (*placement.fill);
                    return filled.withSize (std::max (1, filled.getWidth()), std::max (1, filled.getHeight()));
                }
                return bounds;
            }
            const auto area = userAreaFor (outer);
            if (area.contains (outer))
                return bounds;
            return frame.subtractedFrom (movedInside (outer, area));
        }

        /** The windows shown here while they show: until the window manager has mapped one, it
            waits for its limits, and JUCE then reads its bounds from the X server again, in
            case the last it took were from a move still in flight, or from the window manager
            framing it (a frame not yet placed, at the top left). From then on its frame is
            watched: a frame that comes or changes (a window manager started after the window
            showed) and sticks out of the user area moves the window in, or sizes it to its
            fill area. */
        class PlacementWatch final : private juce::Timer, public juce::DeletedAtShutdown
        {
        public:
            PlacementWatch() = default;
            ~PlacementWatch() override { clearSingletonInstance(); }

            /** shownAt: the bounds the window showed at. unframed: it showed under a window
                manager without a frame known, and goes back to them once the frame is. A window
                shown again replaces what was watched of its earlier showing. */
            void add (juce::TopLevelWindow& window, juce::ComponentPeer& peer, juce::ComponentBoundsConstrainer* limits,
                      WindowPlacement placement, std::optional<Frame> frame, juce::Rectangle<int> shownAt,
                      bool unframed)
            {
                // Hidden and shown again between two ticks, a window would otherwise be sent
                // back to two places in turn.
                entries.erase (std::remove_if (entries.begin(), entries.end(),
                                               [&window] (Entry& e)
                                               {
                                                   if (e.window != &window)
                                                       return false;
                                                   giveBackLimits (e);
                                                   return true;
                                               }),
                               entries.end());
                // Limits an earlier showing still held wait for this one's map instead.
                if (limits == nullptr)
                    limits = peer.getConstrainer();
                peer.setConstrainer (nullptr);
                Entry entry;
                entry.shownAt = shownAt;
                entry.window = &window;
                entry.peer = &peer;
                entry.limits = limits;
                entry.placement = std::move (placement);
                entry.frame = frame;
                entry.unframed = unframed;
                entries.push_back (std::move (entry));
                startTimer (mappingIntervalMs);
            }

            JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (PlacementWatch)

        private:
            static constexpr int mappingIntervalMs = 10;
            static constexpr int frameIntervalMs = 250;
            /** How long after it is mapped a window is kept inside the user area, in ticks. */
            static constexpr int settlingTickCount = 8;

            struct Entry
            {
                juce::Component::SafePointer<juce::TopLevelWindow> window;
                juce::ComponentPeer* peer = nullptr;
                juce::ComponentBoundsConstrainer* limits = nullptr;
                WindowPlacement placement;
                std::optional<Frame> frame; ///< the last frame the window was placed in
                juce::Rectangle<int> shownAt;
                bool unframed = false;
                bool mapped = false;
                int settlingTicks = settlingTickCount;
            };

            void timerCallback() override
            {
                auto* display = getDisplay();
                std::vector<Entry> kept;
                bool waitingForMaps = false;
                for (auto& entry : entries)
                {
                    // Gone, hidden or given another native window: a later showing sees to it.
                    if (display == nullptr || entry.window == nullptr || ! entry.window->isVisible() ||
                        entry.window->getPeer() != entry.peer)
                    {
                        giveBackLimits (entry);
                        continue;
                    }
                    if (! entry.mapped)
                    {
                        if (! isViewable (*display, *entry.peer))
                        {
                            waitingForMaps = true;
                            kept.push_back (entry);
                            continue;
                        }
                        entry.mapped = true;
                        entry.peer->setConstrainer (entry.limits);
                        rereadBounds (*display, *entry.peer);
                    }
                    else
                    {
                        followFrame (entry);
                    }
                    kept.push_back (entry);
                }
                entries = std::move (kept);
                if (entries.empty())
                    stopTimer();
                else
                    startTimer (waitingForMaps ? mappingIntervalMs : frameIntervalMs);
            }

            /** A frame that came or changed since the window was placed, once JUCE has read it
                too (it places the window inside the frame it knows); and for a moment after
                the window showed, whatever moved it: JUCE may take bounds from the X server
                that the window only passes through (a move in flight, a plug-in's editor
                sizing itself), and a frame that then sticks out of the user area goes back in. */
            static void followFrame (Entry& entry)
            {
                const auto frame = frameOf (*entry.peer);
                const bool changed = frame != entry.frame;
                // No frame (the window manager gone, or letting go of the window): nothing moves.
                if (isNone (frame))
                {
                    entry.frame = frame;
                    return;
                }
                if (! frameworkKnowsTheFrame (*entry.peer))
                    return;
                // A button held: the user may be moving or sizing the window, which is theirs
                // from then on.
                if (entry.settlingTicks > 0 && realtimeModifierKeys().isAnyMouseButtonDown())
                    entry.settlingTicks = 0;
                const bool settling = entry.settlingTicks > 0;
                if (settling)
                    --entry.settlingTicks;
                if (! changed && ! settling)
                    return;
                entry.frame = frame;
                auto& window = *entry.window;
                // Shown before its frame was known, the window manager put the frame where the
                // window was to go, and the window inside it: it goes where it was to go.
                auto bounds = std::exchange (entry.unframed, false) ? entry.shownAt : window.getBounds();
                // A place the window only passed through while it was mapped (the top left, or
                // its frame's place), which a resize meanwhile (a plug-in's editor sizing itself)
                // made the window's own: it goes back to where it showed, at the size it has now.
                bool goingBack = false;
                if (settling && ! entry.placement.fill)
                    if (const auto off = bounds.getPosition() - entry.shownAt.getPosition();
                        std::abs (off.x) > 1 || std::abs (off.y) > 1)
                    {
                        bounds.setPosition (entry.shownAt.getPosition());
                        goingBack = true;
                    }
                if (const auto placed = placedBounds (bounds, entry.placement, *frame, false);
                    placed != window.getBounds())
                {
                    if (goingBack && placed == bounds)
                    {
                        moveThroughTheWindowManager (*entry.peer, placed.getPosition());
                        return;
                    }
                    // While settling, a pixel is the frame's rounding at a scale, not a window out
                    // of place: moving it would only close a menu the user has just opened.
                    const auto shift = placed.getPosition() - window.getBounds().getPosition();
                    if (! changed && placed.withZeroOrigin() == window.getBounds().withZeroOrigin() &&
                        std::abs (shift.x) <= 1 && std::abs (shift.y) <= 1)
                        return;
                    window.setBounds (placed);
                }
            }

            /** Moves a mapped window so that its top left lands on the point (logical pixels),
                through the window manager (_NET_MOVERESIZE_WINDOW, the window's own place, not
                its frame's). The framework's move asks for the frame's place, and a window manager
                may take that for a client asking for the place it is at already, and leave the
                window where it is: the point the framework asks for is where a window that passed
                through its frame's place is. The framework reads the place back as the window
                manager reports it. */
            static void moveThroughTheWindowManager (juce::ComponentPeer& peer, juce::Point<int> topLeft)
            {
                auto* display = getDisplay();
                if (display == nullptr)
                    return;
                const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (topLeft);
                auto* x = juce::X11Symbols::getInstance();
                XEvent event {};
                event.xclient.type = ClientMessage;
                event.xclient.display = display;
                event.xclient.window = nativeWindowOf (peer);
                event.xclient.message_type =
                    juce::XWindowSystemUtilities::Atoms::getCreating (display, "_NET_MOVERESIZE_WINDOW");
                event.xclient.format = 32;
                // The window's own gravity (static), x and y given, asked by the program.
                event.xclient.data.l[0] = StaticGravity | (1L << 8) | (1L << 9) | (1L << 12);
                event.xclient.data.l[1] = physical.x;
                event.xclient.data.l[2] = physical.y;
                juce::XWindowSystemUtilities::ScopedXLock lock;
                x->xSendEvent (display, x->xDefaultRootWindow (display), False,
                               SubstructureRedirectMask | SubstructureNotifyMask, &event);
                x->xFlush (display);
            }

            /** A window that stops being watched before it was mapped keeps its limits. */
            static void giveBackLimits (Entry& entry)
            {
                if (! entry.mapped && entry.window != nullptr && entry.window->getPeer() == entry.peer)
                    entry.peer->setConstrainer (entry.limits);
            }

            static bool isViewable (::Display& display, juce::ComponentPeer& peer)
            {
                juce::XWindowSystemUtilities::ScopedXLock lock;
                XWindowAttributes attributes {};
                return juce::X11Symbols::getInstance()->xGetWindowAttributes (&display, nativeWindowOf (peer),
                                                                              &attributes) != 0 &&
                       attributes.map_state == IsViewable;
            }

            /** A configure notice of the window's own, sent to JUCE alone: it reads the window's
                bounds and writes its limits as for any move. */
            static void rereadBounds (::Display& display, juce::ComponentPeer& peer)
            {
                const auto window = nativeWindowOf (peer);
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

        /** Whether the X server has the hidden native window where JUCE last put it: at its
            bounds, less the frame JUCE knows (it places a window inside that frame). */
        bool isAtItsBounds (juce::ComponentPeer& peer)
        {
            auto* display = getDisplay();
            if (display == nullptr)
                return true;
            ::Window root = 0;
            int x = 0, y = 0;
            unsigned int width = 0, height = 0, border = 0, depth = 0;
            {
                juce::XWindowSystemUtilities::ScopedXLock lock;
                if (juce::X11Symbols::getInstance()->xGetGeometry (display, (::Drawable) nativeWindowOf (peer), &root,
                                                                   &x, &y, &width, &height, &border, &depth) == 0)
                    return false;
            }
            auto given = juce::Desktop::getInstance().getDisplays().logicalToPhysical (peer.getBounds());
            if (const auto frame = peer.getFrameSizeIfPresent())
            {
                const auto physical = frame->multipliedBy (peer.getPlatformScaleFactor());
                given = given.translated (-physical.getLeft(), -physical.getTop());
            }
            return juce::Rectangle<int> (x, y, (int) width, (int) height) == given;
        }

        const juce::Identifier keptBoundsProperty {"platformWindowBoundsWhenHidden"};
    } // namespace windowshowing
} // namespace

void showWindowAtItsBounds (juce::TopLevelWindow& window, const std::function<void()>& show, WindowPlacement placement)
{
    using namespace windowshowing;
    if (window.isVisible())
    {
        show();
        return;
    }

    // Where it was hidden, whatever the window manager did with it since.
    auto& properties = window.getProperties();
    if (const auto kept = properties[keptBoundsProperty].toString(); kept.isNotEmpty())
    {
        properties.remove (keptBoundsProperty);
        if (const auto bounds = juce::Rectangle<int>::fromString (kept); ! bounds.isEmpty())
            window.setBounds (bounds);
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

    // Its frame, known before the window is mapped, so that the window manager puts the
    // window where its bounds say and the frame round it, and the frame lies on the screen.
    std::optional<Frame> frame;
    bool underWindowManager = false;
    if (auto* peer = window.getPeer(); peer != nullptr && hasNativeTitleBar (*peer))
    {
        auto* display = getDisplay();
        underWindowManager = display != nullptr && windowManagerOf (*display) != None;
        if (underWindowManager && isNone (frameOf (*peer)))
            askForTheFrameAhead (*display, *peer);
        frame = frameOf (*peer);
        if (! isNone (frame) && ! frameworkKnowsTheFrame (*peer))
            makeTheFrameworkReadTheFrame (window);
        // The framework places the window inside the frame it knows, and none until it has one.
        if (! isNone (frame) && ! frameworkKnowsTheFrame (*peer))
            frame.reset();
    }
    // Without a window manager's frame a window keeps its bounds; one that fills an area
    // takes it whole.
    if (! isNone (frame) || placement.fill)
        if (const auto placed = placedBounds (window.getBounds(), placement, frame.value_or (Frame()), true);
            placed != window.getBounds())
            window.setBounds (placed);

    // JUCE writes a window's bounds to the X server again as it first paints it, taking them
    // from its own account, which the X server's reports of moves still in flight may have
    // changed meanwhile. Painted now, the window keeps the bounds it was given.
    if (auto* peer = window.isOnDesktop() ? window.getPeer() : nullptr)
    {
        peer->repaint (peer->getBounds().withZeroOrigin());
        peer->performAnyPendingRepaintsNow();
    }

    const auto shownAt = window.getBounds();
    show();

    // The limits, which showing handed to the native window, would be written over the place
    // in the hints as the X server reports the window's bounds; they wait until it is placed.
    if (auto* peer = window.isOnDesktop() ? window.getPeer() : nullptr)
    {
        auto* limits = peer->getConstrainer();
        peer->setConstrainer (nullptr);
        PlacementWatch::getInstance()->add (window, *peer, limits, std::move (placement), frame, shownAt,
                                            underWindowManager && isNone (frame));
    }
}

void hideWindowKeepingItsPlace (juce::TopLevelWindow& window, const std::function<void()>& hide)
{
    if (window.isVisible())
        window.getProperties().set (windowshowing::keptBoundsProperty, window.getBounds().toString());
    hide();
}
} // namespace platform
