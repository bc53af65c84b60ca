#include "Platform/Windows/WindowShowing.h"

#include "Platform/Windows/WindowFrameRule.h"
#include "Platform/Windows/WindowManagerProtocol.h"
#include "Platform/Windows/WindowPlacing.h"
#include "Platform/Windows/WindowStacking.h"
#include "Platform/Windows/WindowWatch.h"

#include <utility>
#include <vector>

namespace platform
{
namespace
{
    namespace windowshowing
    {
        using Frame = windowframe::Frame;

        /** The framework reads a window's frame as it moves the window, and from then on places
            the window inside it: a move there and back, while the window is not mapped, makes
            it read the frame now. */
        void makeTheFrameworkReadTheFrame (juce::TopLevelWindow& window)
        {
            const auto bounds = window.getBounds();
            window.setBounds (bounds.translated (1, 0));
            window.setBounds (bounds);
        }

        /** Where the window goes as it shows with that frame round it: filling its fill area,
            or moved as far as the frame needs to lie in the user area of its display. */
        juce::Rectangle<int> placedBounds (juce::Rectangle<int> bounds, const WindowPlacement& placement,
                                           const Frame& frame)
        {
            if (placement.fill)
                return windowframe::filling (*placement.fill, frame);
            return windowframe::keptInUserArea (bounds, frame, windowmanager::userAreas());
        }

        struct Showing
        {
            juce::Component::SafePointer<juce::TopLevelWindow> window;
            juce::ComponentPeer* peer = nullptr;
            juce::ComponentBoundsConstrainer* limits = nullptr;
            juce::Rectangle<int> shownAt;
            std::optional<Frame> frame; ///< the frame it was placed in; none if unknown
            std::optional<juce::Rectangle<int>> fill;
        };

        /** The windows shown here until the window manager has mapped them: each waits for its
            size limits, which the framework would write over the place the window manager
            reads as it maps the window. Once mapped, the framework reads its bounds from the
            X server again (the last it took may be from a move still in flight, or from the
            window manager framing it), and where it goes from then on is WindowPlacing's. A
            window that stops waiting before it was mapped keeps its limits. */
        class MapWait final : public WindowWatch<Showing>,
                              private juce::ComponentListener,
                              public juce::DeletedAtShutdown
        {
        public:
            MapWait() : WindowWatch (10) {}
            ~MapWait() override
            {
                forgetAll();
                clearSingletonInstance();
            }

            /** Waits for the window's map, its limits off until then. */
            void waitFor (Showing showing)
            {
                auto& window = *showing.window;
                watch (std::move (showing));
                window.addComponentListener (this);
            }

            JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (MapWait)

        private:
            bool look (Showing& showing) override
            {
                if (! windowmanager::isMapped (*showing.peer))
                    return true;
                // Its limits come back as it is dropped, before the framework reads its bounds.
                windowmanager::rereadBounds (*showing.peer);
                placeAfterItsMap (*showing.window, showing.shownAt, showing.frame, showing.fill);
                return false;
            }

            /** Mapped, or no longer waiting: the window has its limits back. */
            void dropped (Showing& showing) override
            {
                if (showing.window == nullptr)
                    return;
                showing.window->removeComponentListener (this);
                if (showing.window->getPeer() == showing.peer)
                    showing.peer->setConstrainer (showing.limits);
            }

            /** A resizable window hands its limits to its native window again each time it
                moves, resizes or shows, and the next configure notice would write them into
                the hints without the place, where the window manager then places the window
                on its own: until the window is mapped they are taken off again at once. */
            void keepLimitsOff (juce::Component& component)
            {
                if (auto* window = dynamic_cast<juce::TopLevelWindow*> (&component))
                    if (const auto* showing = find (*window))
                        showing->peer->setConstrainer (nullptr);
            }

            void componentMovedOrResized (juce::Component& c, bool, bool) override { keepLimitsOff (c); }
            void componentVisibilityChanged (juce::Component& c) override { keepLimitsOff (c); }
        };

        JUCE_IMPLEMENT_SINGLETON (MapWait)

        /** Whether the X server has the hidden native window where JUCE last put it: at its
            bounds, less the frame JUCE knows (it places a window inside that frame). */
        bool isAtItsBounds (juce::ComponentPeer& peer)
        {
            const auto geometry = windowmanager::physicalGeometryOf (peer);
            if (! geometry)
                return false;
            auto given = juce::Desktop::getInstance().getDisplays().logicalToPhysical (peer.getBounds());
            if (const auto frame = peer.getFrameSizeIfPresent())
            {
                const auto physical = frame->multipliedBy (peer.getPlatformScaleFactor());
                given = given.translated (-physical.getLeft(), -physical.getTop());
            }
            return *geometry == given;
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
    // Hidden and shown again before its earlier showing was over, the window would otherwise
    // be sent back to two places in turn.
    stopPlacing (window);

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
    if (auto* peer = window.getPeer(); peer != nullptr && windowmanager::isFramed (*peer))
    {
        if (windowmanager::isNone (windowmanager::frameOf (*peer)) && windowmanager::isRunning())
            windowmanager::askForTheFrameAhead (*peer);
        frame = windowmanager::frameOf (*peer);
        if (! windowmanager::isNone (frame) && ! windowmanager::frameworkKnowsTheFrame (*peer))
            makeTheFrameworkReadTheFrame (window);
        // The framework places the window inside the frame it knows, and none until it has one.
        if (windowmanager::isNone (frame) || ! windowmanager::frameworkKnowsTheFrame (*peer))
            frame.reset();
    }
    // Without a window manager's frame a window keeps its bounds; one that fills an area
    // takes it whole.
    if (frame || placement.fill)
        if (const auto placed = placedBounds (window.getBounds(), placement, frame.value_or (Frame()));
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
    // A window kept on top goes over the others each time it shows, not only the first.
    showInItsLayer (window, show);

    // The limits, which showing handed to the native window, would be written over the place
    // in the hints as the X server reports the window's bounds; they wait until it is mapped.
    if (auto* peer = window.isOnDesktop() ? window.getPeer() : nullptr)
    {
        auto* limits = peer->getConstrainer();
        auto& mapWait = *MapWait::getInstance();
        mapWait.forget (window);
        // Limits an earlier showing still held wait for this one's map instead.
        if (limits == nullptr)
            limits = peer->getConstrainer();
        peer->setConstrainer (nullptr);
        mapWait.waitFor ({&window, peer, limits, shownAt, frame, std::move (placement.fill)});
    }
}

bool isBeingShown (const juce::TopLevelWindow& window)
{
    auto* mapWait = windowshowing::MapWait::getInstanceWithoutCreating();
    return (mapWait != nullptr && mapWait->find (window) != nullptr) || isSettling (window);
}

void hideWindowKeepingItsPlace (juce::TopLevelWindow& window, const std::function<void()>& hide)
{
    if (window.isVisible())
        window.getProperties().set (windowshowing::keptBoundsProperty, window.getBounds().toString());
    hide();
}
} // namespace platform
