// JUCE's X11 declarations come with the X headers; the shared precompiled header has
// already included the module without them, so this file is compiled on its own
// (Source/CMakeLists.txt).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "Platform/Windows/WindowEventQueueDrain.h"

namespace platform
{
struct WindowEventQueueDrain::Timer final : juce::Timer
{
    // Stranded input waits at most this long.
    static constexpr int intervalMs = 10;

    Timer() { startTimer (intervalMs); }
    ~Timer() override { stopTimer(); }

    void timerCallback() override
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        if (display == nullptr)
            return;

        auto* x = juce::X11Symbols::getInstance();
        int queued = 0;
        {
            // Only what Xlib already holds: no read, no flush.
            juce::XWindowSystemUtilities::ScopedXLock lock;
            queued = x->xEventsQueued (display, QueuedAlready);
        }
        // The handler JUCE registered for the connection takes every queued event.
        if (queued > 0)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x->xConnectionNumber (display));
    }
};

WindowEventQueueDrain::WindowEventQueueDrain() : timer (std::make_unique<Timer>()) {}

WindowEventQueueDrain::~WindowEventQueueDrain() = default;
} // namespace platform
