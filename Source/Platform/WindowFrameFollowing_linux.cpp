#include "Platform/WindowFrameFollowing.h"

#include "Platform/WindowFrameRule.h"
#include "Platform/WindowManagerProtocol.h"

#include <algorithm>
#include <vector>

namespace platform
{
namespace
{
    namespace framefollowing
    {
        using Frame = windowframe::Frame;

        std::vector<juce::Rectangle<int>> logicalUserAreas()
        {
            std::vector<juce::Rectangle<int>> areas;
            for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
                areas.push_back (display.userArea);
            return areas;
        }

        /** The windows whose frames are followed, each until it hides, goes or gets another
            native window. */
        class FrameFollowing final : private juce::Timer, public juce::DeletedAtShutdown
        {
        public:
            FrameFollowing() = default;
            ~FrameFollowing() override { clearSingletonInstance(); }

            void add (juce::TopLevelWindow& window, std::optional<Frame> placedIn, juce::Rectangle<int> shownAt,
                      std::optional<juce::Rectangle<int>> fillArea)
            {
                remove (window);
                auto* peer = window.getPeer();
                if (peer == nullptr)
                    return;
                Entry entry;
                entry.window = &window;
                entry.peer = peer;
                entry.unframed = windowmanager::isNone (placedIn);
                // What the window was placed in, as the window manager gives it.
                if (! entry.unframed)
                    entry.frame = windowmanager::physicalFrameOf (*peer);
                entry.shownAt = shownAt;
                entry.fillArea = fillArea;
                entries.push_back (std::move (entry));
                if (! isTimerRunning())
                    startTimer (intervalMs);
            }

            void remove (const juce::TopLevelWindow& window)
            {
                entries.erase (std::remove_if (entries.begin(), entries.end(),
                                               [&window] (const Entry& e) { return e.window == &window; }),
                               entries.end());
            }

            bool followed (const juce::TopLevelWindow& window) const
            {
                for (const auto& entry : entries)
                    if (entry.window == &window && isCurrent (entry) && ! upToDate (entry))
                        return false;
                return true;
            }

            JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (FrameFollowing)

        private:
            static constexpr int intervalMs = 250;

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

            static bool isCurrent (const Entry& entry)
            {
                return entry.window != nullptr && entry.window->isVisible() && entry.window->getPeer() == entry.peer;
            }

            static bool upToDate (const Entry& entry)
            {
                const auto frame = windowmanager::physicalFrameOf (*entry.peer);
                if (windowmanager::isNone (frame))
                    return windowmanager::isNone (entry.frame);
                return ! entry.unframed && frame == entry.frame;
            }

            void timerCallback() override
            {
                entries.erase (
                    std::remove_if (entries.begin(), entries.end(), [] (const Entry& e) { return ! isCurrent (e); }),
                    entries.end());
                for (auto& entry : entries)
                    follow (entry);
                if (entries.empty())
                    stopTimer();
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
                    // inside it: it goes where it was to go, through the framework, once it
                    // places the window inside the frame it knows.
                    if (! windowmanager::frameworkKnowsTheFrame (peer))
                        return;
                    entry.unframed = false;
                    entry.frame = frame;
                    const auto logical = *windowmanager::frameOf (peer);
                    const auto placed = entry.fillArea
                                            ? windowframe::filling (*entry.fillArea, logical)
                                            : windowframe::keptInUserArea (entry.shownAt, logical, logicalUserAreas());
                    if (placed != entry.window->getBounds())
                        entry.window->setBounds (placed);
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

            std::vector<Entry> entries;
        };

        JUCE_IMPLEMENT_SINGLETON (FrameFollowing)
    } // namespace framefollowing
} // namespace

void followTheFrame (juce::TopLevelWindow& window, std::optional<juce::BorderSize<int>> placedIn,
                     juce::Rectangle<int> shownAt, std::optional<juce::Rectangle<int>> fillArea)
{
    framefollowing::FrameFollowing::getInstance()->add (window, placedIn, shownAt, fillArea);
}

void stopFollowingTheFrame (juce::TopLevelWindow& window)
{
    if (auto* following = framefollowing::FrameFollowing::getInstanceWithoutCreating())
        following->remove (window);
}

bool hasFollowedItsFrame (const juce::TopLevelWindow& window)
{
    auto* following = framefollowing::FrameFollowing::getInstanceWithoutCreating();
    return following == nullptr || following->followed (window);
}
} // namespace platform
