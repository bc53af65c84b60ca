// JUCE's X11 declarations come with the X headers; the shared precompiled header has
// already included the module without them, so this file is compiled on its own
// (Source/CMakeLists.txt).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "Platform/WindowManagerProtocol.h"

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
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    }

    ::Window nativeWindowOf (juce::ComponentPeer& peer)
    {
        return (::Window) peer.getNativeHandle();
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
    const auto frame = windowSystem->getBorderSize (nativeWindowOf (peer));
    return frame ? std::optional<Frame> (*frame) : std::nullopt;
}

std::optional<Frame> frameOf (juce::ComponentPeer& peer)
{
    const auto physical = physicalFrameOf (peer);
    if (! physical)
        return std::nullopt;
    const auto scale = peer.getPlatformScaleFactor() > 0.0 ? peer.getPlatformScaleFactor() : 1.0;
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
    static int unanswered = 0;
    constexpr int unansweredLimit = 3;
    auto* display = getDisplay();
    if (display == nullptr)
        return false;
    const auto windowManager = windowManagerOf (*display);
    if (windowManager == None)
        return false;
    if (windowManager != askedWindowManager)
    {
        askedWindowManager = windowManager;
        unanswered = 0;
    }
    if (unanswered >= unansweredLimit)
        return false;

    const auto window = nativeWindowOf (peer);
    {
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
    const auto known = peer.getFrameSizeIfPresent();
    return known && (known->getTopAndBottom() != 0 || known->getLeftAndRight() != 0);
}

bool isMapped (juce::ComponentPeer& peer)
{
    auto* display = getDisplay();
    if (display == nullptr)
        return false;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XWindowAttributes attributes {};
    return juce::X11Symbols::getInstance()->xGetWindowAttributes (display, nativeWindowOf (peer), &attributes) != 0 &&
           attributes.map_state == IsViewable;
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
    if (x->xGetGeometry (display, (::Drawable) window, &root, &left, &top, &width, &height, &border, &depth) == 0 ||
        ! x->xTranslateCoordinates (display, window, root, 0, 0, &rootX, &rootY, &child))
        return std::nullopt;
    return juce::Rectangle<int> (rootX, rootY, (int) width, (int) height);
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
    if (! property.success || property.actualFormat != 32 || property.actualType != XA_ATOM)
        return state;
    const auto has = [&] (const char* name)
    {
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
    state.maximised = has ("_NET_WM_STATE_MAXIMIZED_VERT") || has ("_NET_WM_STATE_MAXIMIZED_HORZ");
    state.fullScreen = has ("_NET_WM_STATE_FULLSCREEN");
    return state;
}

void moveThroughTheWindowManager (juce::ComponentPeer& peer, juce::Point<int> physicalTopLeft)
{
    if (auto* display = getDisplay())
        // The window's own gravity (static), x and y given, asked by the program.
        sendToTheWindowManager (*display, nativeWindowOf (peer), "_NET_MOVERESIZE_WINDOW",
                                StaticGravity | (1L << 8) | (1L << 9) | (1L << 12), physicalTopLeft.x,
                                physicalTopLeft.y);
}

void moveFrameThroughTheWindowManager (juce::ComponentPeer& peer, juce::Point<int> physicalFrameTopLeft)
{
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
    auto* display = getDisplay();
    if (display == nullptr)
        return false;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XWindowAttributes attributes {};
    return juce::X11Symbols::getInstance()->xGetWindowAttributes (display, nativeWindowOf (peer), &attributes) != 0 &&
           attributes.map_state != IsUnmapped;
}
} // namespace platform::windowmanager
