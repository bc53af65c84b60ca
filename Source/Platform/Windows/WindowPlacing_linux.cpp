#include "Platform/Windows/WindowPlacing.h"

#include "Platform/Windows/WindowFrameRule.h"
#include "Platform/Windows/WindowManagerProtocol.h"
#include "Platform/Windows/WindowWatch.h"

#include <cstdlib>
#include <utility>

namespace platform
{
namespace
{
    namespace windowplacing
    {
        using Frame = windowframe::Frame;

        struct Entry
        {
            juce::Component::SafePointer<juce::TopLevelWindow> window;
            juce::ComponentPeer* peer = nullptr;
            juce::Rectangle<int> shownAt; ///< logical pixels
            std::optional<juce::Rectangle<int>> fillArea;
            int settlingLooksLeft = 0;
            bool unframed = false;      ///< shown before its frame was known
            std::optional<Frame> frame; ///< the last frame followed, physical pixels
            std::optional<Frame> seen;  ///< a new frame seen at the last look, not yet followed
            /** The last frame followed that was one (physical pixels), and what the window
                manager had made of the window at the last look with it: what a frame that
                changes is measured against. No frame until the window was seen framed. */
            windowframe::BeforeAFrameChange before;
            bool framedBefore = false;
        };

        /** A pixel is a frame's rounding at a scale, not a window out of place. */
        bool near (juce::Point<int> a, juce::Point<int> b)
        {
            return std::abs (a.x - b.x) <= 1 && std::abs (a.y - b.y) <= 1;
        }

        /** The showing windows, each for as long as it shows. */
        class Placing final : public WindowWatch<Entry>, public juce::DeletedAtShutdown
        {
        public:
            Placing() : WindowWatch (250) {}
            ~Placing() override { clearSingletonInstance(); }

            // Two seconds of settling, counted in looks: a busy machine that runs them late
            // settles a window for longer, never for fewer looks.
            static constexpr int settlingLooks = 8;

            /** Whether the frame round the window now is the last one followed. */
            static bool upToDate (const Entry& entry)
            {
                const auto frame = windowmanager::physicalFrameOf (*entry.peer);
                if (windowmanager::isNone (frame))
                    return windowmanager::isNone (entry.frame);
                return ! entry.unframed && frame == entry.frame;
            }

            JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Placing)

        private:
            bool look (Entry& entry) override
            {
                // The frame first: a window that goes where it was to go once its frame is known
                // is not also put back from where it passed through.
                const auto moved = followTheFrame (entry);
                if (entry.settlingLooksLeft > 0)
                {
                    if (! moved)
                        putBackFromAPassingPlace (entry);
                    --entry.settlingLooksLeft;
                }
                return true;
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
                if (near (at, shownAt))
                    return;
                bool passing = near (at, {});
                if (const auto frame = windowmanager::frameOf (*entry.peer); ! windowmanager::isNone (frame))
                    passing = passing || near (at, shownAt - juce::Point<int> (frame->getLeft(), frame->getTop()));
                if (! passing)
                    return;
                windowmanager::moveThroughTheWindowManager (*entry.peer, displays.logicalToPhysical (shownAt));
            }

            /** Follows the frame round the window; whether the window was moved or sized. */
            static bool followTheFrame (Entry& entry)
            {
                auto& peer = *entry.peer;
                const auto frame = windowmanager::physicalFrameOf (peer);
                // No frame (the window manager gone, or letting go of the window): nothing moves,
                // and the window is measured against how it was with its last frame.
                if (windowmanager::isNone (frame))
                {
                    entry.frame = frame;
                    entry.seen.reset();
                    return false;
                }
                if (entry.unframed)
                    return placeOnceFramed (entry, *frame);
                if (frame == entry.frame)
                {
                    entry.seen.reset();
                    entry.before.state = windowmanager::stateOf (peer);
                    return false;
                }
                // A new frame is followed once it was seen twice: the window manager may have
                // said it and not yet moved the window inside it (a title bar given back moves
                // the window down), which would look like a window sticking out.
                if (entry.seen != frame)
                {
                    entry.seen = frame;
                    return false;
                }
                entry.frame = frame;
                entry.seen.reset();
                // In physical pixels, as the window manager has the window and its frame: the
                // framework's moves place a window inside the frame it read first.
                const auto bounds = windowmanager::physicalBoundsOf (peer);
                const auto state = windowmanager::stateOf (peer);
                const auto before = std::exchange (entry.before, {*frame, state});
                const auto framedBefore = std::exchange (entry.framedBefore, true);
                if (! bounds || ! framedBefore)
                    return false;
                const auto placed =
                    windowframe::afterAFrameChange (*bounds, *frame, before, windowmanager::physicalUserAreas(), state);
                if (placed == *bounds)
                    return false;
                windowmanager::moveFrameThroughTheWindowManager (peer, frame->addedTo (placed).getPosition());
                return true;
            }

            /** A window shown before its frame was known, now framed: the window manager put
                the frame where the window was to go and the window inside it. It goes where it
                was to go, at the size it has now (a plug-in's editor sizes itself), or filling
                its fill area. Whether it was moved or sized. */
            static bool placeOnceFramed (Entry& entry, const Frame& frame)
            {
                auto& peer = *entry.peer;
                auto& window = *entry.window;
                const auto logical = *windowmanager::frameOf (peer);
                const auto placed =
                    entry.fillArea
                        ? windowframe::filling (*entry.fillArea, logical)
                        : windowframe::keptInUserArea (entry.shownAt.withSize (window.getWidth(), window.getHeight()),
                                                       logical, windowmanager::userAreas());
                const auto resized = placed.getWidth() != window.getWidth() || placed.getHeight() != window.getHeight();
                // A size goes through the framework, once it places the window inside the frame
                // it knows.
                if (resized && ! windowmanager::frameworkKnowsTheFrame (peer))
                    return false;
                entry.unframed = false;
                entry.frame = frame;
                entry.before = {frame, windowmanager::stateOf (peer)};
                entry.framedBefore = true;
                if (resized)
                {
                    window.setBounds (placed);
                    return true;
                }
                // A place only, read from the X server and asked of the window manager: the
                // framework's own account may say the window is where it was to go while it is
                // a frame lower, and it writes a place as the frame's until it knows the frame.
                const auto& displays = juce::Desktop::getInstance().getDisplays();
                const auto server = windowmanager::physicalBoundsOf (peer);
                if (! server || near (displays.physicalToLogical (*server).getPosition(), placed.getPosition()))
                    return false;
                // Its frame's place is asked: a window manager may take a window's own place, a
                // frame off, for where its frame is already.
                const auto to = displays.logicalToPhysical (placed.getPosition());
                windowmanager::moveFrameThroughTheWindowManager (peer, {to.x - frame.getLeft(), to.y - frame.getTop()});
                return true;
            }
        };

        JUCE_IMPLEMENT_SINGLETON (Placing)
    } // namespace windowplacing
} // namespace

void placeAfterItsMap (juce::TopLevelWindow& window, juce::Rectangle<int> shownAt,
                       std::optional<juce::BorderSize<int>> placedIn, std::optional<juce::Rectangle<int>> fillArea)
{
    using windowplacing::Placing;
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;
    windowplacing::Entry entry;
    entry.window = &window;
    entry.peer = peer;
    entry.shownAt = shownAt;
    entry.fillArea = fillArea;
    entry.settlingLooksLeft = Placing::settlingLooks;
    entry.unframed = windowmanager::isNone (placedIn);
    // What the window was placed in, as the window manager gives it.
    if (! entry.unframed)
    {
        entry.frame = windowmanager::physicalFrameOf (*peer);
        if (! windowmanager::isNone (entry.frame))
        {
            entry.before = {*entry.frame, windowmanager::stateOf (*peer)};
            entry.framedBefore = true;
        }
    }
    Placing::getInstance()->watch (std::move (entry));
}

void stopPlacing (juce::TopLevelWindow& window)
{
    if (auto* placing = windowplacing::Placing::getInstanceWithoutCreating())
        placing->forget (window);
}

bool isSettling (const juce::TopLevelWindow& window)
{
    auto* placing = windowplacing::Placing::getInstanceWithoutCreating();
    const auto* entry = placing != nullptr ? placing->find (window) : nullptr;
    return entry != nullptr && entry->settlingLooksLeft > 0;
}

bool hasFollowedItsFrame (const juce::TopLevelWindow& window)
{
    auto* placing = windowplacing::Placing::getInstanceWithoutCreating();
    const auto* entry = placing != nullptr ? placing->find (window) : nullptr;
    return entry == nullptr || windowplacing::Placing::upToDate (*entry);
}
} // namespace platform
