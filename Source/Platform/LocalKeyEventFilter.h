#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Raw key-down events of one window, offered to a handler before the framework turns them
// into key presses for the focused component. Each platform has its own implementation file
// (LocalKeyEventFilter_<platform>.cpp). Message thread only: the handler runs on the message
// thread inside the window system's event dispatch.

namespace platform
{
/** One key-down event as the window system delivered it. */
struct RawKeyEvent
{
    int keyCode = 0;      ///< the key's unshifted symbol: for a letter, its lowercase character
    bool altDown = false; ///< Alt was held
    bool repeat = false;  ///< an auto-repeat of a key that has not been released
};

/** While it lives, every key-down event of the window that shows the component goes first to
    the handler; when the handler returns true the event is swallowed: no component of the
    window sees it. Key-downs of other windows pass untouched.

    Only a component that is on screen when the filter is made has a window to watch: a filter
    made for a hidden component does nothing for its whole life. */
class LocalKeyEventFilter
{
public:
    using Handler = std::function<bool (const RawKeyEvent&)>;

    LocalKeyEventFilter (juce::Component& component, Handler handler);
    ~LocalKeyEventFilter();

    /** Whether a window is watched. */
    bool isActive() const noexcept;

    /** The platform's record of one filter. */
    struct Impl;

private:
    std::unique_ptr<Impl> impl;

    LocalKeyEventFilter (const LocalKeyEventFilter&) = delete;
    LocalKeyEventFilter& operator= (const LocalKeyEventFilter&) = delete;
};
} // namespace platform
