// JUCE's X11 declarations come with the X headers; the shared precompiled header has
// already included the module without them, so this file is compiled on its own
// (Source/CMakeLists.txt).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "Platform/Windows/WindowManagerProtocol.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace platform::windowmanager
{
namespace
{
    ::Display* getDisplay()
    {
        // Asks for the existing instance only, so a call while the framework has no window system
        // gives null instead of starting one. Callers test for null before they use the display.
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    }

    ::Window nativeWindowOf (juce::ComponentPeer& peer)
    {
        return (::Window) peer.getNativeHandle();
    }

    /** The window's own map state as the X server has it (IsUnmapped, IsUnviewable or
        IsViewable); none without a display or once the window is gone. */
    std::optional<int> mapStateOf (juce::ComponentPeer& peer)
    {
        auto* display = getDisplay();
        if (display == nullptr)
            return std::nullopt;
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XWindowAttributes attributes {};
        // On failure the attributes are still zeroed, and a map state of 0 would pass for
        // IsUnmapped, so the result has to be checked before they are read.
        if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, nativeWindowOf (peer), &attributes) == 0)
            return std::nullopt;
        return attributes.map_state;
    }

    /** A window manager owns the screen's WM_Sn selection while it runs (ICCCM). */
    ::Window windowManagerOf (::Display& display)
    {
        auto* x = juce::X11Symbols::getInstance();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Screen 0 gives WM_S0. The atom is looked up only if it exists already: a name no client
        // has ever interned cannot have a selection owner, so None is the right answer then.
        const auto name = "WM_S" + juce::String (x->xDefaultScreen (&display));
        const auto selection = x->xInternAtom (&display, name.toRawUTF8(), True);
        return selection != None ? x->xGetSelectionOwner (&display, selection) : (::Window) None;
    }

    // Wraps the values in a client message about the window, but sends it to the root with the two
    // substructure masks, which is where a window manager listens. Items not given stay 0 through
    // the zeroed event. The flush pushes the message out at once, yet nothing here waits for an
    // effect: the caller has to read the outcome afterwards from the window's properties or
    // geometry.
    void sendToTheWindowManager (::Display& display, ::Window window, const char* message, long l0 = 0, long l1 = 0,
                                 long l2 = 0)
    {
        auto* x = juce::X11Symbols::getInstance();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.display = &display;
        event.xclient.window = window;
        event.xclient.message_type = juce::XWindowSystemUtilities::Atoms::getCreating (&display, message);
        event.xclient.format = 32;
        event.xclient.data.l[0] = l0;
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        x->xSendEvent (&display, x->xDefaultRootWindow (&display), False,
                       SubstructureRedirectMask | SubstructureNotifyMask, &event);
        x->xFlush (&display);
    }
} // namespace

bool isRunning()
{
    auto* display = getDisplay();
    return display != nullptr && windowManagerOf (*display) != None;
}

bool isFramed (juce::ComponentPeer& peer)
{
    return (peer.getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) != 0;
}

std::optional<Frame> physicalFrameOf (juce::ComponentPeer& peer)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || ! isFramed (peer))
        return std::nullopt;
    // Read anew on each call, which the polling in askForTheFrameAhead depends on. A frame of four
    // zeros still counts as a value here; isNone is what treats it like no frame.
    const auto frame = windowSystem->getBorderSize (nativeWindowOf (peer));
    return frame ? std::optional<Frame> (*frame) : std::nullopt;
}

std::optional<Frame> frameOf (juce::ComponentPeer& peer)
{
    const auto physical = physicalFrameOf (peer);
    if (! physical)
        return std::nullopt;
    const auto scale = peer.getPlatformScaleFactor() > 0.0 ? peer.getPlatformScaleFactor() : 1.0;
    // At a scale of 1.5 a title bar of 37 physical pixels becomes 25 logical ones, not 24, so a
    // position worked out from it leaves room for the whole frame.
    const auto logical = [scale] (int value) { return (int) std::ceil ((double) value / scale); };
    return Frame (logical (physical->getTop()), logical (physical->getLeft()), logical (physical->getBottom()),
                  logical (physical->getRight()));
}

bool isNone (const std::optional<Frame>& frame)
{
    return ! frame || (frame->getTopAndBottom() == 0 && frame->getLeftAndRight() == 0);
}

bool askForTheFrameAhead (juce::ComponentPeer& peer)
{
    // A busy machine may keep one answer waiting; one that never answers would hold up
    // every window that shows.
    static ::Window askedWindowManager = None;
    // Shared by all windows and counted in a row: the third silence brings it to 3, and the next
    // call returns false without sending or waiting. One answer sets it back to 0.
    static int unanswered = 0;
    constexpr int unansweredLimit = 3;
    auto* display = getDisplay();
    if (display == nullptr)
        return false;
    const auto windowManager = windowManagerOf (*display);
    if (windowManager == None)
        return false;
    // Another owner of the selection means another window manager has taken over, so the silence
    // of the former one no longer counts.
    if (windowManager != askedWindowManager)
    {
        askedWindowManager = windowManager;
        unanswered = 0;
    }
    if (unanswered >= unansweredLimit)
        return false;

    const auto window = nativeWindowOf (peer);
    {
        // Deleting comes before asking, otherwise the loop below would take a leftover frame for
        // the answer. The lock ends with this block, so it is not held while the loop sleeps and
        // other threads can go on using the connection.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // A window manager that let go of the window left no frame, or an empty one: the
        // answer is the property set anew.
        juce::X11Symbols::getInstance()->xDeleteProperty (
            display, window, juce::XWindowSystemUtilities::Atoms::getCreating (display, "_NET_FRAME_EXTENTS"));
    }
    sendToTheWindowManager (*display, window, "_NET_REQUEST_FRAME_EXTENTS");

    // A window manager answers at once; a busy machine may take it a while. Without an
    // answer the window still shows, and its frame is seen to once it comes.
    constexpr auto limit = std::chrono::milliseconds (500);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The property is fetched from the server on each pass, so the answer is noticed without
    // dispatching any window events. The calling thread is blocked meanwhile, in steps of 2 ms.
    while (! physicalFrameOf (peer))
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

bool frameworkKnowsTheFrame (juce::ComponentPeer& peer)
{
    // This is what the peer itself has stored, as opposed to physicalFrameOf, which asks the
    // window system. The two can differ after a frame change. A stored frame of zeros counts as
    // not known.
    const auto known = peer.getFrameSizeIfPresent();
    return known && (known->getTopAndBottom() != 0 || known->getLeftAndRight() != 0);
}

bool isMapped (juce::ComponentPeer& peer)
{
    // An empty optional equals no map state, so a missing display or a failed query reads as not
    // mapped.
    return mapStateOf (peer) == IsViewable;
}

std::optional<juce::Rectangle<int>> physicalBoundsOf (juce::ComponentPeer& peer)
{
    auto* display = getDisplay();
    if (display == nullptr)
        return std::nullopt;
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window root = 0, child = 0;
    int left = 0, top = 0, rootX = 0, rootY = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    const auto window = nativeWindowOf (peer);
    // The first call gives a place relative to the parent, so only its size and root are used; the
    // second carries the window's own corner into root coordinates. A window at 5, 30 inside a
    // borderless frame at 100, 100 comes out at 105, 130.
    if (x->xGetGeometry (display, (::Drawable) window, &root, &left, &top, &width, &height, &border, &depth) == 0 ||
        ! x->xTranslateCoordinates (display, window, root, 0, 0, &rootX, &rootY, &child))
        return std::nullopt;
    return juce::Rectangle<int> (rootX, rootY, (int) width, (int) height);
}

std::optional<juce::Rectangle<int>> physicalGeometryOf (juce::ComponentPeer& peer)
{
    auto* display = getDisplay();
    if (display == nullptr)
        return std::nullopt;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window root = 0;
    int left = 0, top = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    // Here the place relative to the parent is the wanted one: the window of the example above
    // gives 5, 30. Compared over time, it shows a move inside the frame that root coordinates
    // would mix with moves of the frame itself.
    if (juce::X11Symbols::getInstance()->xGetGeometry (display, (::Drawable) nativeWindowOf (peer), &root, &left, &top,
                                                       &width, &height, &border, &depth) == 0)
        return std::nullopt;
    return juce::Rectangle<int> (left, top, (int) width, (int) height);
}

std::vector<juce::Rectangle<int>> userAreas()
{
    std::vector<juce::Rectangle<int>> areas;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        areas.push_back (display.userArea);
    return areas;
}

std::vector<juce::Rectangle<int>> physicalUserAreas()
{
    std::vector<juce::Rectangle<int>> areas;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // Each display is passed along with its own area, so the conversion uses that display's scale.
    // The order is the same as in userAreas, and equal indexes mean the same display.
    for (const auto& display : displays.displays)
        areas.push_back (displays.logicalToPhysical (display.userArea, &display));
    return areas;
}

windowframe::WindowManagerState stateOf (juce::ComponentPeer& peer)
{
    windowframe::WindowManagerState state;
    auto* display = getDisplay();
    if (display == nullptr)
        return state;
    using juce::XWindowSystemUtilities::Atoms;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::XWindowSystemUtilities::GetXProperty property (
        display, nativeWindowOf (peer), Atoms::getCreating (display, "_NET_WM_STATE"), 0, 64, false, XA_ATOM);
    // A window without the property, or with one of another type or format, has no known state:
    // both flags stay false, and the frame rules then treat it as an ordinary window.
    if (! property.success || property.actualFormat != 32 || property.actualType != XA_ATOM)
        return state;
    const auto has = [&] (const char* name)
    {
        // Compared as long because Xlib stores each item of a format 32 property in a long,
        // whatever its size on the platform. The offsets below step by sizeof (long) for the same
        // reason.
        const auto atom = (long) Atoms::getCreating (display, name);
        for (unsigned long i = 0; i < property.numItems; ++i)
        {
            long value = 0;
            std::memcpy (&value, property.data + i * sizeof (long), sizeof (long));
            if (value == atom)
                return true;
        }
        return false;
    };
    // One direction is enough: a window maximised only in height is already placed and sized in
    // part by the window manager.
    state.maximised = has ("_NET_WM_STATE_MAXIMIZED_VERT") || has ("_NET_WM_STATE_MAXIMIZED_HORZ");
    state.fullScreen = has ("_NET_WM_STATE_FULLSCREEN");
    return state;
}

void moveThroughTheWindowManager (juce::ComponentPeer& peer, juce::Point<int> physicalTopLeft)
{
    // The first item packs gravity and flags: static gravity is 10, and bits 8, 9 and 12 add 256,
    // 512 and 4096, which makes 4874. Bits 10 and 11, for width and height, stay clear, so the
    // window keeps its size although those items are sent as 0.
    if (auto* display = getDisplay())
        // The window's own gravity (static), x and y given, asked by the program.
        sendToTheWindowManager (*display, nativeWindowOf (peer), "_NET_MOVERESIZE_WINDOW",
                                StaticGravity | (1L << 8) | (1L << 9) | (1L << 12), physicalTopLeft.x,
                                physicalTopLeft.y);
}

void moveFrameThroughTheWindowManager (juce::ComponentPeer& peer, juce::Point<int> physicalFrameTopLeft)
{
    // Differs from the move above only in the gravity. For a frame with a left border of 5 and a
    // title bar of 30, a target of 100, 100 puts the window itself at 105, 130, whereas the static
    // move would put it at 100, 100.
    if (auto* display = getDisplay())
        // The frame's gravity (north west: x and y are the frame's), x and y given, asked by the
        // program.
        sendToTheWindowManager (*display, nativeWindowOf (peer), "_NET_MOVERESIZE_WINDOW",
                                NorthWestGravity | (1L << 8) | (1L << 9) | (1L << 12), physicalFrameTopLeft.x,
                                physicalFrameTopLeft.y);
}

void rereadBounds (juce::ComponentPeer& peer)
{
    auto* display = getDisplay();
    if (display == nullptr)
        return;
    const auto window = nativeWindowOf (peer);
    XEvent event {};
    // Position and size in this event stay 0. That works only because the framework takes the
    // event as a signal and fetches the bounds from the server. The event travels through the
    // server and the event loop, so the peer's bounds are not yet renewed when this function
    // returns.
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.display = display;
    event.xconfigure.event = window;
    event.xconfigure.window = window;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    // No event mask: the event goes to the client that made the window.
    juce::X11Symbols::getInstance()->xSendEvent (display, window, False, NoEventMask, &event);
    juce::X11Symbols::getInstance()->xFlush (display);
}
//==============================================================================
bool isMappedItself (juce::ComponentPeer& peer)
{
    const auto state = mapStateOf (peer);
    // IsUnviewable passes too: the window is mapped but one holding it is not, as with a frame the
    // window manager has hidden. isMapped says false for the same window.
    return state && *state != IsUnmapped;
}

//==============================================================================
// Stacking and the keyboard.

namespace
{
    namespace stackingprotocol
    {
        Atom atom (::Display* display, const char* name)
        {
            return juce::XWindowSystemUtilities::Atoms::getCreating (display, name);
        }

        /** The window's _NET_WM_STATE as it lists it now. */
        std::vector<unsigned long> statesOf (::Display* display, ::Window window)
        {
            // EWMH has a dozen states; a window lists a few.
            constexpr long statesAtMost = 64;
            std::vector<unsigned long> states;
            juce::XWindowSystemUtilities::GetXProperty property (display, window, atom (display, "_NET_WM_STATE"), 0,
                                                                 statesAtMost, false, XA_ATOM);
            if (property.success && property.actualType == XA_ATOM && property.actualFormat == 32 &&
                property.data != nullptr)
            {
                // Xlib hands 32-bit items over as longs.
                const auto* items = reinterpret_cast<const unsigned long*> (property.data);
                // Copied out, since the data belongs to the property object and goes with it at
                // the end of this function.
                states.assign (items, items + property.numItems);
            }
            return states;
        }

        /** The windows a root property lists (format 32, XA_WINDOW), at most a bounded number. */
        std::vector<WindowId> windowsListed (::Display* display, const char* name)
        {
            // More windows than any desktop shows at once.
            constexpr long windowsAtMost = 4096;
            std::vector<WindowId> windows;
            auto* x = juce::X11Symbols::getInstance();
            juce::XWindowSystemUtilities::GetXProperty property (
                display, x->xDefaultRootWindow (display), atom (display, name), 0, windowsAtMost, false, XA_WINDOW);
            // A missing property or one of another type gives an empty list, which callers can't
            // tell apart from a property that lists nothing.
            if (property.success && property.actualType == XA_WINDOW && property.actualFormat == 32 &&
                property.data != nullptr)
            {
                const auto* items = reinterpret_cast<const unsigned long*> (property.data);
                for (unsigned long i = 0; i < property.numItems; ++i)
                    windows.push_back ((WindowId) items[i]);
            }
            return windows;
        }

        /** The window that leads the program's group: never mapped, made once per display
            connection. */
        ::Window groupLeader (::Display* display)
        {
            static ::Display* madeOn = nullptr;
            static ::Window leader = None;
            // A window ends with the connection that made it, so a leader from an earlier display
            // must not be handed out on a new one.
            if (madeOn != display || leader == None)
            {
                auto* x = juce::X11Symbols::getInstance();
                // Input-only, one pixel in size and placed off the screen's corner: it is never
                // drawn, and serves only as an id that the program's windows can name in their
                // hints.
                leader = x->xCreateWindow (display, x->xDefaultRootWindow (display), -1, -1, 1, 1, 0, CopyFromParent,
                                           InputOnly, nullptr, 0, nullptr);
                madeOn = display;
            }
            return leader;
        }

        /** The window's own top-level window on the screen: its window manager's frame, or the
            window itself without one. */
        ::Window topLevelOf (::Display* display, ::Window window)
        {
            auto* x = juce::X11Symbols::getInstance();
            const auto root = x->xDefaultRootWindow (display);
            // A window manager nests a window a few levels deep at most.
            for (int depth = 0; depth < 16; ++depth)
            {
                ::Window rootReturned = None, parent = None;
                ::Window* children = nullptr;
                unsigned int count = 0;
                // Climbs one parent at a time until the parent is the root. Only the parent
                // matters, but the server's answer includes a list of children, which has to be
                // freed on each step.
                if (x->xQueryTree (display, window, &rootReturned, &parent, &children, &count) == 0)
                    return None;
                if (children != nullptr)
                    x->xFree (children);
                if (parent == root || parent == None)
                    return window;
                window = parent;
            }
            // Still below the root after 16 steps: None makes isEntirelyCovered answer false
            // instead of comparing with a window that is no child of the root.
            return None;
        }

        // The framework's own entries, null until giveTheKeysOnlyWhen has swapped them. The
        // wrappers below call through these, so they must be filled before a wrapper is installed.
        juce::X11Symbols::XSetInputFocus frameworksSetInputFocus = nullptr;
        juce::X11Symbols::XSendEvent frameworksSendEvent = nullptr;
        // An empty function means no rule: both wrappers then pass everything on.
        std::function<bool (WindowId)> keysAllowed;

        // Takes the place of the framework's focus call. A refused request is dropped silently,
        // and the focus stays where it was.
        void setInputFocusIfAllowed (::Display* display, ::Window window, int revertTo, ::Time time)
        {
            if (keysAllowed && ! keysAllowed ((WindowId) window))
                return;
            frameworksSetInputFocus (display, window, revertTo, time);
        }

        // Every event sent through the framework's table passes here, including those this file
        // sends, but only a request for _NET_ACTIVE_WINDOW is judged. The type is tested first
        // because XEvent is a union and xclient holds meaning only for a ClientMessage. A refusal
        // returns 1, which stands for success in XSendEvent, so the caller carries on as if the
        // event had gone out.
        Status sendEventIfAllowed (::Display* display, ::Window window, Bool propagate, long mask, XEvent* event)
        {
            if (keysAllowed && event != nullptr && event->type == ClientMessage &&
                event->xclient.message_type == atom (display, "_NET_ACTIVE_WINDOW") &&
                ! keysAllowed ((WindowId) event->xclient.window))
                return 1;
            return frameworksSendEvent (display, window, propagate, mask, event);
        }
    } // namespace stackingprotocol
} // namespace

void keepAbove (juce::ComponentPeer& peer, bool above)
{
    using namespace stackingprotocol;
    auto* display = getDisplay();
    if (display == nullptr)
        return;
    const auto window = nativeWindowOf (peer);
    const auto aboveAtom = atom (display, "_NET_WM_STATE_ABOVE");
    if (! isMapped (peer))
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto states = statesOf (display, window);
        const auto listed = std::find (states.begin(), states.end(), aboveAtom);
        // Written only when the list and the wish differ. With above false this also guarantees
        // that listed points at an entry, which erase needs. The property is replaced as a whole,
        // so the other states are written back with it.
        if ((listed != states.end()) != above)
        {
            if (above)
                states.push_back (aboveAtom);
            else
                states.erase (listed);
            juce::X11Symbols::getInstance()->xChangeProperty (
                display, window, atom (display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                reinterpret_cast<const unsigned char*> (states.data()), (int) states.size());
        }
    }
    // Also while the window manager has it but has not mapped it yet; one that does not
    // manage the window ignores it.
    constexpr long remove = 0, add = 1, fromAnApplication = 1;
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = window;
    event.xclient.message_type = atom (display, "_NET_WM_STATE");
    event.xclient.format = 32;
    // Item 2 could name a second state to change in the same message; it stays 0, meaning none.
    // The kind of sender therefore goes into item 3.
    event.xclient.data.l[0] = above ? add : remove;
    event.xclient.data.l[1] = (long) aboveAtom;
    event.xclient.data.l[3] = fromAnApplication;
    x->xSendEvent (display, x->xDefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    x->xFlush (display);
}

void joinTheProgramsGroup (juce::ComponentPeer& peer)
{
    auto* display = getDisplay();
    if (display == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto window = nativeWindowOf (peer);
    // Existing hints are read first, so that setting the group keeps the others, such as the icon
    // or the input hint. A window without hints gets a zeroed structure, in which only the group
    // flag is then set.
    auto* hints = x->xGetWMHints (display, window);
    if (hints == nullptr)
        hints = x->xAllocWMHints();
    if (hints == nullptr)
        return;
    hints->flags |= WindowGroupHint;
    hints->window_group = stackingprotocol::groupLeader (display);
    x->xSetWMHints (display, window, hints);
    x->xFree (hints);
}

void makeDialogOfTheProgram (juce::ComponentPeer& peer)
{
    using namespace stackingprotocol;
    auto* display = getDisplay();
    if (display == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto window = nativeWindowOf (peer);
    // Held in an unsigned long because Xlib reads format 32 data as longs; passing the address of
    // a narrower type would make it read past the value.
    const auto dialog = (unsigned long) atom (display, "_NET_WM_WINDOW_TYPE_DIALOG");
    x->xChangeProperty (display, window, atom (display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*> (&dialog), 1);
    // Transient for no window in particular: for the group (ICCCM, EWMH).
    x->xDeleteProperty (display, window, XA_WM_TRANSIENT_FOR);
}

bool isEntirelyCovered (juce::ComponentPeer& peer)
{
    auto* display = getDisplay();
    const auto own = physicalBoundsOf (peer);
    if (display == nullptr || ! own)
        return false;
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    // The root's children are frames wherever the window manager reparents, so the window's own id
    // might not be among them. The frame's id is what marks its place in the stack.
    const auto topLevel = stackingprotocol::topLevelOf (display, nativeWindowOf (peer));
    ::Window rootReturned = None, parent = None;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (topLevel == None ||
        x->xQueryTree (display, x->xDefaultRootWindow (display), &rootReturned, &parent, &children, &count) == 0)
        return false;
    // Bottom to top: what comes after the window's own lies over it.
    bool seenItself = false;
    // Starts as the window's own area in root coordinates, the same system in which the root's
    // children report their place. The loop stops as soon as nothing is left.
    juce::RectangleList<int> uncovered (*own);
    for (unsigned int i = 0; i < count && ! uncovered.isEmpty(); ++i)
    {
        if (children[i] == topLevel)
        {
            seenItself = true;
            continue;
        }
        XWindowAttributes attributes {};
        // Skips windows below the own one, windows that vanished since the list was fetched,
        // unmapped ones, and input-only ones, which draw nothing and so hide nothing.
        if (! seenItself || x->xGetWindowAttributes (display, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable || attributes.c_class != InputOutput)
            continue;
        // The reported place is the outer corner of the border, while width and height leave the
        // border out: a width of 100 with a border of 2 covers 104 pixels.
        const juce::Rectangle<int> area (attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                                         attributes.height + 2 * attributes.border_width);
        // Covers add up: of a window 100 wide, one window over the left 60 and another over the
        // right 40, both at full height, leave nothing, though neither hides it alone.
        uncovered.subtract (area);
    }
    if (children != nullptr)
        x->xFree (children);
    // If the window's own entry was not in the list, nothing has been subtracted and the answer is
    // false.
    return uncovered.isEmpty();
}

WindowId activeWindow()
{
    auto* display = getDisplay();
    if (display == nullptr)
        return 0;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto windows = stackingprotocol::windowsListed (display, "_NET_ACTIVE_WINDOW");
    return windows.empty() ? 0 : windows.front();
}

bool isQuestionOfThisProgram (WindowId window)
{
    using namespace stackingprotocol;
    auto* display = getDisplay();
    auto* application = juce::JUCEApplicationBase::getInstance();
    if (display == nullptr || application == nullptr || window == 0)
        return false;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Reads one item only. A window may list several types in order of preference, so one that
        // names the dialog type second is not recognised.
        juce::XWindowSystemUtilities::GetXProperty type (display, (::Window) window,
                                                         atom (display, "_NET_WM_WINDOW_TYPE"), 0, 1, false, XA_ATOM);
        unsigned long first = 0;
        if (! type.success || type.actualFormat != 32 || type.numItems < 1 || type.data == nullptr)
            return false;
        std::memcpy (&first, type.data, sizeof (first));
        if (first != (unsigned long) atom (display, "_NET_WM_WINDOW_TYPE_DIALOG"))
            return false;
    }
    // WM_CLASS: the instance's name, then the class's, each ended by a null; the framework
    // names both after the application.
    constexpr long classAtMost = 256;
    // The length is counted in units of 32 bits, so 256 allows for 1024 bytes of text.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::XWindowSystemUtilities::GetXProperty property (display, (::Window) window, XA_WM_CLASS, 0, classAtMost, false,
                                                         XA_STRING);
    if (! property.success || property.actualFormat != 8 || property.data == nullptr)
        return false;
    const auto* text = reinterpret_cast<const char*> (property.data);
    const auto length = (size_t) property.numItems;
    // For a 14-byte property holding "editor", a null, "Editor" and a null, the first search stops
    // at 6, the class starts at 7 and ends at 13, which gives 6 characters. Both searches are
    // bounded by the length.
    const auto instanceEnd = std::find (text, text + length, '\0');
    // Without a first null there is no class part, and stepping past the end would leave the data.
    if (instanceEnd == text + length)
        return false;
    const auto* classStart = instanceEnd + 1;
    // When the closing null is missing, the class runs to the end of the data.
    const auto classEnd = std::find (classStart, text + length, '\0');
    return application->getApplicationName() == juce::String::fromUTF8 (classStart, (int) (classEnd - classStart));
}

void giveTheKeysOnlyWhen (std::function<bool (WindowId window)> allowed)
{
    using namespace stackingprotocol;
    // Stored before the early return, so a later call changes the rule even though the wrappers
    // are in place already.
    keysAllowed = std::move (allowed);
    // The two entries of the framework's table of X calls are wrapped once.
    if (frameworksSetInputFocus != nullptr || getDisplay() == nullptr)
        return;
    auto* symbols = juce::X11Symbols::getInstance();
    // Saved before it is overwritten. Doing this a second time would save the wrapper as the
    // framework's entry, and it would then call itself without end; the check for null above
    // prevents that.
    frameworksSetInputFocus = symbols->xSetInputFocus;
    symbols->xSetInputFocus = &setInputFocusIfAllowed;
    frameworksSendEvent = symbols->xSendEvent;
    symbols->xSendEvent = &sendEventIfAllowed;
}

void mapWithTheKeyboard (juce::ComponentPeer& peer, bool withTheKeyboard)
{
    using namespace stackingprotocol;
    auto* display = getDisplay();
    if (display == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto window = nativeWindowOf (peer);
    const auto userTime = atom (display, "_NET_WM_USER_TIME");
    // The framework never sets it: without it, the window manager decides as for any window.
    if (withTheKeyboard)
    {
        // Removes a 0 left by an earlier call, so that a window first shown without the keys can
        // be shown normally the next time.
        x->xDeleteProperty (display, window, userTime);
        return;
    }
    const unsigned long never = 0;
    x->xChangeProperty (display, window, userTime, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*> (&never), 1);
}
} // namespace platform::windowmanager
