/*
 * Answers questions about the windows on an X display over a connection of its own, partly from
 * events and partly by asking the server on the spot. The constructor selects the root's
 * substructure events; Connection::read later drains the queue into the shared bounds, mapped,
 * destroyed and notices records. takeMapped, destroyed and takeNotices answer from those records,
 * after an XSync that brings in the events due so far. Positions, stacking, properties and the
 * picture are asked of the server directly. Without a connection the public calls give an empty,
 * zero or false answer.
 */
#include "ScreenWatch_linux.h"

// X's headers come after JUCE's: their macros (None, Status, KeyPress...) would otherwise
// rename JUCE's own names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>
#include <utility>

namespace apptest
{
// Keeps the Xlib types out of the header, which only declares this struct, so that files including
// the header do not get X's macros.
struct ScreenWatch::Connection
{
    // Null when the connection failed: the public methods test it before they touch anything else
    // here.
    Display* display = nullptr;
    ::Window root = 0;
    /** The screen's own windows (frames, or clients with no window manager), as last
        configured. */
    std::map<::Window, juce::Rectangle<int>> bounds;
    // Filled by read in the order of the events and emptied by takeMapped.
    std::vector<juce::Rectangle<int>> mapped;
    // Ids are added and not taken out again, so the same window can be asked about repeatedly.
    std::set<::Window> destroyed;
    /** The windows listened to (takeNotices), with what reached each since it was last asked. */
    std::map<::Window, Notices> notices;
    /** A window of the watch's own, never mapped, whose frame the window manager is asked
        for: its answer comes after whatever it had to do before. */
    ::Window probe = 0;

    // Asks the server rather than the bounds map. The position is relative to the window's parent,
    // so it is a place on the screen only for the root and its children. A window that has gone
    // gives an empty rectangle.
    juce::Rectangle<int> boundsNow (::Window window) const
    {
        ::Window parentRoot = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        if (XGetGeometry (display, window, &parentRoot, &x, &y, &width, &height, &border, &depth) == 0)
            return {};
        // X leaves the border out of the width and height: a window 800 wide with a border of 2
        // takes up 804.
        return {x, y, (int) (width + 2 * border), (int) (height + 2 * border)};
    }

    // Handles what is queued and returns without waiting for more. Callers run XSync first,
    // otherwise notices still on their way from the server would be missed.
    void read()
    {
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            // A window listened to has its own events; those of the screen come to the root.
            if (event.xany.window != root)
                if (const auto listened = notices.find (event.xany.window); listened != notices.end())
                {
                    // Each write counts, also one that leaves the hints as they were: the server
                    // reports the write, not a difference.
                    if (event.type == PropertyNotify && event.xproperty.atom == XA_WM_NORMAL_HINTS)
                        ++listened->second.hintsWritten;
                    if (event.type == ConfigureNotify)
                        ++listened->second.configured;
                    // A listened window that is the root's child is reported twice, to itself and
                    // to the root. Only the root's copy may go on to the switch, or one mapping
                    // would be recorded twice.
                    continue;
                }
            switch (event.type)
            {
                case CreateNotify:
                {
                    const auto& e = event.xcreatewindow;
                    // The border is added on both sides as in boundsNow, so that rectangles from
                    // either source compare equal.
                    bounds[e.window] = {e.x, e.y, e.width + 2 * e.border_width, e.height + 2 * e.border_width};
                    break;
                }
                case ConfigureNotify:
                {
                    const auto& e = event.xconfigure;
                    bounds[e.window] = {e.x, e.y, e.width + 2 * e.border_width, e.height + 2 * e.border_width};
                    break;
                }
                // A window that goes into a frame is no longer the root's child and leaves the
                // map; its frame has an entry of its own. One that comes back to the root is asked
                // for its bounds, since this event carries a position but no size.
                case ReparentNotify:
                    if (event.xreparent.parent == root)
                        bounds[event.xreparent.window] = boundsNow (event.xreparent.window);
                    else
                        bounds.erase (event.xreparent.window);
                    break;
                case DestroyNotify:
                    bounds.erase (event.xdestroywindow.window);
                    destroyed.insert (event.xdestroywindow.window);
                    break;
                case MapNotify:
                    // Override-redirect windows are the ones no window manager places.
                    if (! event.xmap.override_redirect)
                    {
                        const auto known = bounds.find (event.xmap.window);
                        // The events come in order, so the map holds the size at the moment of
                        // mapping: a window mapped at 800 x 600 and then resized to 900 x 700 is
                        // still recorded at 800 x 600. The server is asked only for a window
                        // without an entry, such as one created before the watch began.
                        mapped.push_back (known != bounds.end() ? known->second : boundsNow (event.xmap.window));
                    }
                    break;
                default:
                    break;
            }
        }
    }

    juce::String nameOf (::Window window) const
    {
        XTextProperty text {};
        // A window without a WM_NAME gives an empty name, as does one that has gone.
        if (XGetWMName (display, window, &text) == 0 || text.value == nullptr)
            return {};
        // The framework names its windows in UTF-8.
        const auto name = juce::String::fromUTF8 (reinterpret_cast<const char*> (text.value), (int) text.nitems);
        XFree (text.value);
        return name;
    }

    /** The 32-bit items of the window's property of that name and type, at most that many
        (Xlib hands them over as longs); none without the property. */
    std::vector<unsigned long> property (::Window window, const char* name, Atom type, long most) const
    {
        std::vector<unsigned long> items;
        // True looks the atom up without creating it: a name the server has never seen cannot be a
        // property of any window.
        const auto atom = XInternAtom (display, name, True);
        if (atom == 0)
            return items;
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The length is counted in 32-bit units, so it is the number of items for this format. A
        // property of another type comes back with no items.
        if (XGetWindowProperty (display, window, atom, 0, most, False, type, &actualType, &format, &count, &after,
                                &data) == Success &&
            data != nullptr && format == 32)
        {
            const auto* values = reinterpret_cast<const unsigned long*> (data);
            items.assign (values, values + count);
        }
        // Xlib can hand over data even when the checks above turned it down, so it is freed apart
        // from them.
        if (data != nullptr)
            XFree (data);
        return items;
    }

    /** The windows of that name among the root's children, their children and theirs. */
    void collect (::Window window, const juce::String& name, int depth, std::vector<::Window>& found) const
    {
        ::Window parentRoot = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &parentRoot, &parent, &children, &count) == 0)
            return;
        for (unsigned int i = 0; i < count; ++i)
        {
            // A match is not searched further, so a window of the same name inside it is not
            // reported. With a depth of 3 at the root, its children are looked at with 3, theirs
            // with 2 and the last level with 1.
            if (nameOf (children[i]) == name)
                found.push_back (children[i]);
            else if (depth > 1)
                collect (children[i], name, depth - 1, found);
        }
        if (children != nullptr)
            XFree (children);
    }

    /** The root's child that holds the window: its frame, or the window itself. */
    ::Window outerOf (::Window window) const
    {
        // Climbs one parent at a time: for a client in a container in a frame, the third pass
        // finds that the frame's parent is the root and returns the frame. The climb ends after 8
        // levels, or with the last window reached when a query fails.
        for (int level = 0; level < 8; ++level)
        {
            ::Window parentRoot = 0, parent = 0;
            ::Window* children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (display, window, &parentRoot, &parent, &children, &count) == 0)
                return window;
            // Only the parent is wanted, but Xlib allocates the list of children all the same.
            if (children != nullptr)
                XFree (children);
            if (parent == root || parent == 0)
                return window;
            window = parent;
        }
        return window;
    }
};

// The error handler belongs to the whole process, so it also serves any other Xlib connection
// there. Failures then show only in what the calls return, which is why the methods test those
// results. If the display cannot be opened, problem is set and screen stays empty.
ScreenWatch::ScreenWatch (const juce::String& displayName) : connection (std::make_unique<Connection>())
{
    // A window can go between two questions about it: the answer is then an error, which
    // must not end the test process (Xlib's default handler would).
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    connection->display = XOpenDisplay (displayName.toRawUTF8());
    if (connection->display == nullptr)
    {
        problem = "cannot connect to the X server " + displayName;
        return;
    }
    connection->root = DefaultRootWindow (connection->display);
    // Several clients may select this mask at once, so it does not compete with a window manager,
    // which needs the redirect mask for itself alone.
    XSelectInput (connection->display, connection->root, SubstructureNotifyMask);
    // The selection has reached the server when this returns, so windows created after the
    // constructor are seen. False keeps the queued events; True would throw them away, here and in
    // the other methods.
    XSync (connection->display, False);
    screen = connection->boundsNow (connection->root);
}

ScreenWatch::~ScreenWatch()
{
    // Closing also makes the server destroy the probe window, which belongs to this connection.
    if (connection->display != nullptr)
        XCloseDisplay (connection->display);
}

std::vector<juce::Rectangle<int>> ScreenWatch::takeMapped()
{
    if (connection->display == nullptr)
        return {};
    XSync (connection->display, False);
    connection->read();
    // Leaves an empty list behind, so each mapping is handed out once.
    return std::exchange (connection->mapped, {});
}

std::optional<ScreenWatch::Window> ScreenWatch::find (const juce::String& name)
{
    auto& c = *connection;
    if (c.display == nullptr)
        return std::nullopt;
    XSync (c.display, False);
    c.read();

    std::vector<::Window> found;
    c.collect (c.root, name, 3, found);
    if (found.empty())
        return std::nullopt;
    // One client makes its windows with rising ids: the highest is the newest.
    const auto window = *std::max_element (found.begin(), found.end());

    XWindowAttributes attributes {};
    // The window may have gone since collect found it; that counts as not found.
    if (XGetWindowAttributes (c.display, window, &attributes) == 0)
        return std::nullopt;
    int x = 0, y = 0;
    ::Window child = 0;
    // The attributes give a position within the parent, which may be a frame. Translating the
    // window's own corner to the root gives its place on the screen.
    XTranslateCoordinates (c.display, window, c.root, 0, 0, &x, &y, &child);

    Window result;
    result.id = window;
    result.client = {x, y, attributes.width, attributes.height};
    result.viewable = attributes.map_state == IsViewable;
    const auto outer = c.outerOf (window);
    // A frame is a child of the root, so boundsNow gives its place on the screen, border included.
    result.outer = outer == window ? result.client : c.boundsNow (outer);

    // left, right, top, bottom
    if (const auto extents = c.property (window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4); extents.size() == 4)
        result.frameExtents =
            juce::BorderSize<int> ((int) extents[2], (int) extents[0], (int) extents[3], (int) extents[1]);
    // The property holds atoms, which are turned into names here; without the property the list
    // stays empty.
    for (const auto state : c.property (window, "_NET_WM_STATE", XA_ATOM, 64))
        if (char* stateName = XGetAtomName (c.display, (Atom) state); stateName != nullptr)
        {
            result.states.add (stateName);
            XFree (stateName);
        }

    XSizeHints hints {};
    long supplied = 0;
    // The flags say which fields the program filled in. The others stay without a value instead of
    // being taken for a size of zero.
    if (XGetWMNormalHints (c.display, window, &hints, &supplied) != 0)
    {
        // The size counts whether the user (USSize) or the program (PSize) chose it.
        if ((hints.flags & (USSize | PSize)) != 0)
            result.hintedSize = juce::Point<int> (hints.width, hints.height);
        if ((hints.flags & PMinSize) != 0)
            result.minimumSize = juce::Point<int> (hints.min_width, hints.min_height);
        if ((hints.flags & PMaxSize) != 0)
            result.maximumSize = juce::Point<int> (hints.max_width, hints.max_height);
    }
    return result;
}

unsigned long ScreenWatch::windowManagerCheck()
{
    auto& c = *connection;
    if (c.display == nullptr)
        return 0;
    const auto atom = XInternAtom (c.display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window check = 0;
    if (XGetWindowProperty (c.display, c.root, atom, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && format == 32 && count == 1)
        check = (::Window) * reinterpret_cast<const long*> (data);
    if (data != nullptr)
        XFree (data);
    // A window manager that ended leaves its last word on the root: its window tells.
    XWindowAttributes attributes {};
    // Asking for the attributes of a window that no longer exists fails, and the error handler set
    // in the constructor lets that end as a zero status.
    return check != 0 && XGetWindowAttributes (c.display, check, &attributes) != 0 ? check : 0;
}

bool ScreenWatch::destroyed (unsigned long window)
{
    auto& c = *connection;
    if (c.display == nullptr)
        return false;
    XSync (c.display, False);
    // Takes in the destroy notices that have arrived, so that the answer is not as old as the last
    // call.
    c.read();
    return c.destroyed.count ((::Window) window) > 0;
}

bool ScreenWatch::windowManagerCaughtUp()
{
    auto& c = *connection;
    if (c.display == nullptr)
        return false;
    // Made at the first call and kept for later ones.
    if (c.probe == 0)
        c.probe = XCreateSimpleWindow (c.display, c.root, -10, -10, 1, 1, 0, 0, 0);
    const auto extents = XInternAtom (c.display, "_NET_FRAME_EXTENTS", False);
    // The answer to an earlier call would otherwise still be there and pass for the answer to this
    // one.
    XDeleteProperty (c.display, c.probe, extents);
    const auto ask = [&]
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = c.probe;
        event.xclient.message_type = XInternAtom (c.display, "_NET_REQUEST_FRAME_EXTENTS", False);
        event.xclient.format = 32;
        // Sent to the root with the masks under which a window manager listens there; the XSync
        // after it makes sure that the question leaves at once.
        XSendEvent (c.display, c.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync (c.display, False);
    };
    // The property is looked at about every 5 ms, and the question is repeated when a second has
    // passed since the last one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    auto askedLast = std::chrono::steady_clock::now();
    ask();
    while (std::chrono::steady_clock::now() < deadline)
    {
        // A window manager that was starting meanwhile may not have heard the question: asked
        // again, an answer still comes after all that was asked before the first.
        if (std::chrono::steady_clock::now() - askedLast > std::chrono::seconds (1))
        {
            askedLast = std::chrono::steady_clock::now();
            ask();
        }
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Four values are an answer whatever they are: a window manager that would add no frame
        // replies with four zeros.
        const auto answered = XGetWindowProperty (c.display, c.probe, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                                                  &count, &after, &data) == Success &&
                              data != nullptr && count == 4;
        if (data != nullptr)
            XFree (data);
        if (answered)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return false;
}

ScreenWatch::Notices ScreenWatch::takeNotices (unsigned long window)
{
    auto& c = *connection;
    if (c.display == nullptr)
        return {};
    const auto id = (::Window) window;
    // The first call only registers the window. Its entry must exist before read runs, because
    // read uses it to tell this window's own events from the root's.
    if (c.notices.count (id) == 0)
    {
        c.notices[id] = {};
        // Sets the mask of this connection only; what the program itself listens to on its window
        // is unchanged.
        XSelectInput (c.display, id, StructureNotifyMask | PropertyChangeMask);
        XSync (c.display, False);
        return {};
    }
    XSync (c.display, False);
    c.read();
    // The counts go back to zero but the entry stays, so the listening goes on.
    return std::exchange (c.notices[id], {});
}

juce::String ScreenWatch::activeWindowName()
{
    auto& c = *connection;
    if (c.display == nullptr)
        return {};
    const auto active = c.property (c.root, "_NET_ACTIVE_WINDOW", XA_WINDOW, 1);
    // A missing property and a stored 0 both mean that no window is active.
    const auto window = active.size() == 1 ? (::Window) active[0] : (::Window) 0;
    return window != 0 ? c.nameOf (window) : juce::String();
}

juce::Image ScreenWatch::capture()
{
    auto& c = *connection;
    // The picture has the size the screen had when the watch was constructed.
    if (c.display == nullptr || screen.isEmpty())
        return {};
    XSync (c.display, False);
    XImage* shot = XGetImage (c.display, c.root, 0, 0, (unsigned int) screen.getWidth(),
                              (unsigned int) screen.getHeight(), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return {};
    // Each channel's place and width in a pixel, from its mask.
    const auto channel = [] (unsigned long mask, unsigned long pixel)
    {
        // Without this the search for the lowest set bit below would not end.
        if (mask == 0)
            return (juce::uint8) 0;
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        // The largest value the channel can hold, used to stretch it to 0..255. With a green mask
        // of 0x07E0 the shift is 5 and top is 63, so 63 becomes 255 and 32 becomes 32 * 255 / 63 =
        // 129. An 8-bit channel has a top of 255 and keeps its value.
        const auto top = mask >> shift;
        return (juce::uint8) (((pixel & mask) >> shift) * 255 / top);
    };
    juce::Image image (juce::Image::RGB, screen.getWidth(), screen.getHeight(), false);
    {
        // The block around it ends the write access before the image is returned.
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < screen.getHeight(); ++y)
            for (int x = 0; x < screen.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (shot, x, y);
                pixels.setPixelColour (x, y,
                                       juce::Colour (channel (shot->red_mask, pixel), channel (shot->green_mask, pixel),
                                                     channel (shot->blue_mask, pixel)));
            }
    }
    // Frees the pixel data along with the structure.
    XDestroyImage (shot);
    return image;
}

std::vector<juce::Rectangle<int>> ScreenWatch::viewableAbove (const juce::String& name,
                                                              std::optional<juce::Rectangle<int>> client)
{
    auto& c = *connection;
    if (c.display == nullptr)
        return {};
    // The events are left in the queue, since what follows asks the server itself.
    XSync (c.display, False);
    std::vector<::Window> found;
    c.collect (c.root, name, 3, found);
    // The newest of that name, or the one at that place.
    const auto clientOf = [&c] (::Window window)
    {
        // Worked out in the same way as the client rectangle in find, so that one taken from there
        // can be passed in and compared exactly.
        XWindowAttributes attributes {};
        int x = 0, y = 0;
        ::Window child = 0;
        if (XGetWindowAttributes (c.display, window, &attributes) == 0 ||
            ! XTranslateCoordinates (c.display, window, c.root, 0, 0, &x, &y, &child))
            return juce::Rectangle<int>();
        return juce::Rectangle<int> (x, y, attributes.width, attributes.height);
    };
    if (client)
        found.erase (
            std::remove_if (found.begin(), found.end(), [&] (::Window window) { return clientOf (window) != *client; }),
            found.end());
    // An unknown window gives the same empty list as one with nothing above it.
    if (found.empty())
        return {};
    const auto chosen = *std::max_element (found.begin(), found.end());
    // Stacking is an order among siblings, so the root's child that holds the window is looked
    // for, not the client inside it.
    const auto outer = c.outerOf (chosen);

    ::Window parentRoot = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (c.display, c.root, &parentRoot, &parent, &children, &count) == 0)
        return {};
    // The root's children come bottom first.
    std::vector<juce::Rectangle<int>> above;
    // Set once the window's own outer window has been met: those before it lie below and are
    // skipped.
    bool passed = false;
    for (unsigned int i = 0; i < count; ++i)
    {
        if (children[i] == outer)
        {
            passed = true;
            continue;
        }
        XWindowAttributes attributes {};
        // An InputOnly window shows nothing and so hides nothing, even when it is mapped.
        if (passed && XGetWindowAttributes (c.display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable && attributes.c_class == InputOutput)
            above.push_back (c.boundsNow (children[i]));
    }
    if (children != nullptr)
        XFree (children);
    return above;
}

// Opens and closes a connection of its own at each call, so it needs no ScreenWatch.
bool aPointerButtonIsDown (const juce::String& displayName)
{
    auto* display = XOpenDisplay (displayName.toRawUTF8());
    if (display == nullptr)
        return false;
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    const auto answered = XQueryPointer (display, DefaultRootWindow (display), &root, &child, &rootX, &rootY, &x, &y,
                                         &mask) != 0;
    XCloseDisplay (display);
    // The mask also carries modifier keys such as Shift, so only the five button bits are tested.
    return answered && (mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) != 0;
}
} // namespace apptest
