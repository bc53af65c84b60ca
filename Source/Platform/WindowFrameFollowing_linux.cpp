#include "Platform/WindowFrameFollowing.h"

#include "Platform/WindowFrameRule.h"
#include "Platform/WindowManagerProtocol.h"
#include "Platform/WindowWatch.h"

#include <cstdlib>

namespace platform
{
namespace
{
    namespace framefollowing
    {
        using Frame = windowframe::Frame;

        struct Entry
        {
            juce::Component::SafePointer<juce::TopLevelWindow> window;
            juce::ComponentPeer* peer = nullptr;
            std::optional<Frame> frame; ///< the last frame followed, physical pixels
            std::optional<Frame> seen;  ///< a new frame seen at the last look, not yet followed
            bool unframed = false;      ///< shown before its frame was known
            juce::Rectangle<int> shownAt;
            std::optional<juce::Rectangle<int>> fillArea;
        };

        /** The windows whose frames are followed, each for as long as it shows. */
        class FrameFollowing final : public WindowWatch<Entry>, public juce::DeletedAtShutdown
        {
        public:
            FrameFollowing() : WindowWatch (250) {}
            ~FrameFollowing() override { clearSingletonInstance(); }

            /** Whether the frame round the window now is the last one followed. */
            static bool upToDate (const Entry& entry)
            {
                const auto frame = windowmanager::physicalFrameOf (*entry.peer);
                if (windowmanager::isNone (frame))
                    return windowmanager::isNone (entry.frame);
                return ! entry.unframed && frame == entry.frame;
            }

            JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (FrameFollowing)

        private:
            bool look (Entry& entry) override
            {
                follow (entry);
                return true;
            }

            static void follow (Entry& entry)
            {
                auto& peer = *entry.peer;
                const auto frame = windowmanager::physicalFrameOf (peer);
                // No frame (the window manager gone, or letting go of the window): nothing moves.
                if (windowmanager::isNone (frame))
                {
                    entry.frame = frame;
                    entry.seen.reset();
                    return;
                }
                if (entry.unframed)
                {
                    // The window manager put the frame where the window was to go and the window
                    // inside it: it goes where it was to go, at the size it has now (a plug-in's
                    // editor sizes itself), or filling its fill area.
                    auto& window = *entry.window;
                    const auto logical = *windowmanager::frameOf (peer);
                    const auto placed = entry.fillArea
                                            ? windowframe::filling (*entry.fillArea, logical)
                                            : windowframe::keptInUserArea (
                                                  entry.shownAt.withSize (window.getWidth(), window.getHeight()),
                                                  logical, windowmanager::userAreas());
                    const auto resized =
                        placed.getWidth() != window.getWidth() || placed.getHeight() != window.getHeight();
                    // A size goes through the framework, once it places the window inside the
                    // frame it knows.
                    if (resized && ! windowmanager::frameworkKnowsTheFrame (peer))
                        return;
                    entry.unframed = false;
                    entry.frame = frame;
                    if (resized)
                    {
                        window.setBounds (placed);
                        return;
                    }
                    // A place only, read from the X server and asked of the window manager: the
                    // framework's own account may say the window is where it was to go while it
                    // is a frame lower, and it writes a place as the frame's until it knows the
                    // frame. A pixel off is a frame's rounding at a scale.
                    const auto& displays = juce::Desktop::getInstance().getDisplays();
                    const auto server = windowmanager::physicalBoundsOf (peer);
                    const auto offBy = server
                                           ? displays.physicalToLogical (*server).getPosition() - placed.getPosition()
                                           : juce::Point<int>();
                    if (std::abs (offBy.x) > 1 || std::abs (offBy.y) > 1)
                    {
                        // Its frame's place is asked: a window manager may take a window's own
                        // place, a frame off, for where its frame is already.
                        const auto to = displays.logicalToPhysical (placed.getPosition());
                        windowmanager::moveFrameThroughTheWindowManager (
                            peer, {to.x - frame->getLeft(), to.y - frame->getTop()});
                    }
                    return;
                }
                if (frame == entry.frame)
                {
                    entry.seen.reset();
                    return;
                }
                // A new frame is followed once it was seen twice: the window manager may have
                // said it and not yet moved the window inside it (a title bar given back moves
                // the window down), which would look like a window sticking out.
                if (entry.seen != frame)
                {
                    entry.seen = frame;
                    return;
                }
                entry.frame = frame;
                entry.seen.reset();
                // In physical pixels, as the window manager has the window and its frame: the
                // framework's moves place a window inside the frame it read first.
                const auto bounds = windowmanager::physicalBoundsOf (peer);
                if (! bounds)
                    return;
                const auto kept = windowframe::keptInUserArea (*bounds, *frame, windowmanager::physicalUserAreas(),
                                                               windowmanager::stateOf (peer));
                if (kept != *bounds)
                    windowmanager::moveFrameThroughTheWindowManager (peer, frame->addedTo (kept).getPosition());
            }
        };

        JUCE_IMPLEMENT_SINGLETON (FrameFollowing)
    } // namespace framefollowing
} // namespace

void followTheFrame (juce::TopLevelWindow& window, std::optional<juce::BorderSize<int>> placedIn,
                     juce::Rectangle<int> shownAt, std::optional<juce::Rectangle<int>> fillArea)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;
    framefollowing::Entry entry;
    entry.window = &window;
    entry.peer = peer;
    entry.unframed = windowmanager::isNone (placedIn);
    // What the window was placed in, as the window manager gives it.
    if (! entry.unframed)
        entry.frame = windowmanager::physicalFrameOf (*peer);
    entry.shownAt = shownAt;
    entry.fillArea = fillArea;
    framefollowing::FrameFollowing::getInstance()->watch (std::move (entry));
}

void stopFollowingTheFrame (juce::TopLevelWindow& window)
{
    if (auto* following = framefollowing::FrameFollowing::getInstanceWithoutCreating())
        following->forget (window);
}

bool hasFollowedItsFrame (const juce::TopLevelWindow& window)
{
    auto* following = framefollowing::FrameFollowing::getInstanceWithoutCreating();
    const auto* entry = following != nullptr ? following->find (window) : nullptr;
    return entry == nullptr || framefollowing::FrameFollowing::upToDate (*entry);
}
} // namespace platform
