// JUCE's X11 declarations come with the X headers; the shared precompiled header has
// already included the module without them, so this file is compiled on its own
// (Source/CMakeLists.txt).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "Platform/Windows/RepeatedWindowBounds.h"

#include "Platform/Windows/WindowManagerProtocol.h"

// JUCE moves and sizes a window through one entry of its table of X calls, XMoveResizeWindow,
// having set the window's bounds in its own account and written its size hints: that entry
// points at a call that first looks whether the request changes anything. It runs on the
// message thread, under JUCE's display lock (Xlib's lock nests, so it may ask the server).
// JUCE makes the image it paints a window into through two other entries (XShmCreateImage,
// or XInitImage without shared memory), and writes the window's bounds again right after
// making one in place of an image it had let go, before it puts the image on the window
// (XShmPutImage or XPutImage): those entries note when a move is such a write.

namespace platform
{
namespace
{
    namespace repeatedbounds
    {
        juce::X11Symbols::XMoveResizeWindow frameworksMoveResize = nullptr;
        juce::X11Symbols::XShmCreateImage frameworksShmCreateImage = nullptr;
        juce::X11Symbols::XInitImage frameworksInitImage = nullptr;
        juce::X11Symbols::XShmPutImage frameworksShmPutImage = nullptr;
        juce::X11Symbols::XPutImage frameworksPutImage = nullptr;

        /** An image was made and nothing painted with it yet: the framework writes the bounds
            of the window it paints between the two. Nothing else should ever find it set; in
            case an image is made for another end, it is cleared once the message thread's
            current callback is over too. */
        bool imageJustMade = false;

        void noteImageMade()
        {
            if (imageJustMade)
                return;
            imageJustMade = true;
            juce::MessageManager::callAsync ([] { imageJustMade = false; });
        }

        Bool shmPutImageNoting (::Display* display, ::Drawable drawable, GC gc, XImage* image, int sx, int sy, int dx,
                                int dy, unsigned int width, unsigned int height, bool sendEvent)
        {
            imageJustMade = false;
            return frameworksShmPutImage (display, drawable, gc, image, sx, sy, dx, dy, width, height, sendEvent);
        }

        void putImageNoting (::Display* display, ::Drawable drawable, GC gc, XImage* image, int sx, int sy, int dx,
                             int dy, unsigned int width, unsigned int height)
        {
            imageJustMade = false;
            frameworksPutImage (display, drawable, gc, image, sx, sy, dx, dy, width, height);
        }

        XImage* shmCreateImageNoting (::Display* display, Visual* visual, unsigned int depth, int format,
                                      const char* data, XShmSegmentInfo* info, unsigned int width, unsigned int height)
        {
            noteImageMade();
            return frameworksShmCreateImage (display, visual, depth, format, data, info, width, height);
        }

        Status initImageNoting (XImage* image)
        {
            noteImageMade();
            return frameworksInitImage (image);
        }

        /** The framework writes a window's bounds again as it paints it into a new image, in
            case the X server reports a place of its own making as the window is first made.
            Once the window is mapped the bounds it writes are those it last read, perhaps read
            before the window manager framed the window or let go of it (restarting): written
            less the frame, they would move the window by it, and the next window manager
            would frame it there. Nor are they always of the window's size: the window manager
            may have sized the window since (restored it from maximised) while the framework
            has yet to read the notice, and the write would size it back. */
        bool rewritesAMappedWindowsBounds (juce::ComponentPeer& peer)
        {
            return imageJustMade && windowmanager::isFramed (peer) && windowmanager::isMappedItself (peer);
        }

        juce::ComponentPeer* peerOf (::Window window)
        {
            for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
                if (auto* peer = juce::ComponentPeer::getPeer (i);
                    peer != nullptr && (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() == window)
                    return peer;
            return nullptr;
        }

        /** Whether the window manager frames and shows the window, and the framework, reading
            the window's bounds from the server as it does for a configure notice, would find
            the bounds it holds: at a scale, a window a physical pixel from where the framework
            would put it (a frame's odd border) reads back the same. */
        bool repeatsItsBounds (juce::ComponentPeer& peer)
        {
            if (! windowmanager::isFramed (peer) || windowmanager::isNone (windowmanager::physicalFrameOf (peer)) ||
                ! windowmanager::isMapped (peer))
                return false;
            const auto physical = windowmanager::physicalBoundsOf (peer);
            return physical &&
                   juce::Desktop::getInstance().getDisplays().physicalToLogical (*physical) == peer.getBounds();
        }

        /** The framework writes a resizable window's size limits on each configure notice, and
            its moves write hints without them: the window manager's answer to a repeated move
            brought them back. */
        bool hasLimitsRewrittenOnEachNotice (juce::ComponentPeer& peer)
        {
            constexpr int framedAndResizable =
                juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable;
            return peer.getConstrainer() != nullptr &&
                   (peer.getStyleFlags() & framedAndResizable) == framedAndResizable &&
                   juce::Desktop::getInstance().getKioskModeComponent() != &peer.getComponent();
        }

        void moveResizeUnlessRepeated (::Display* display, ::Window window, int x, int y, unsigned int width,
                                       unsigned int height)
        {
            if (auto* peer = peerOf (window);
                peer != nullptr && (rewritesAMappedWindowsBounds (*peer) || repeatsItsBounds (*peer)))
            {
                imageJustMade = false;
                if (hasLimitsRewrittenOnEachNotice (*peer))
                    juce::XWindowSystem::getInstance()->updateConstraints (window);
                return;
            }
            frameworksMoveResize (display, window, x, y, width, height);
        }
    } // namespace repeatedbounds
} // namespace

void keepRepeatedBoundsFromTheWindowManager()
{
    using namespace repeatedbounds;
    // The window system loads the table as it starts: it starts first, so that the entry
    // kept here is the one it uses.
    if (frameworksMoveResize != nullptr || juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        return;
    auto* symbols = juce::X11Symbols::getInstance();
    frameworksMoveResize = symbols->xMoveResizeWindow;
    symbols->xMoveResizeWindow = &moveResizeUnlessRepeated;
    frameworksShmCreateImage = symbols->xShmCreateImage;
    symbols->xShmCreateImage = &shmCreateImageNoting;
    frameworksInitImage = symbols->xInitImage;
    symbols->xInitImage = &initImageNoting;
    frameworksShmPutImage = symbols->xShmPutImage;
    symbols->xShmPutImage = &shmPutImageNoting;
    frameworksPutImage = symbols->xPutImage;
    symbols->xPutImage = &putImageNoting;
}
} // namespace platform
