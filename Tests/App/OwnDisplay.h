#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <map>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace apptest
{
/** An X server of the test's own (Xvfb), with no window manager unless one is started, at a
    scale of 1 or 2: the application started on it sees a 1440 x 900 desktop, drawn on
    1440 x 900 or 2880 x 1800 pixels. Its pointer and keyboard focus belong to this test alone.
    xdotool runs against it; points are given in the application's (logical) coordinates and
    scaled here. Test thread.

    With two monitors, the desktop is two such monitors side by side, the first one the
    primary, as the X server lists them (Xinerama) to the window manager and the framework. The
    framework then draws at a scale of 1 whatever the density: it takes the scale only from
    the displays RandR lists, and Xvfb's one output cannot be split. */
class OwnDisplay
{
public:
    explicit OwnDisplay (int scale, int monitors = 1);
    ~OwnDisplay();

    /** Empty when the server runs; else why not. */
    const juce::String& getProblem() const noexcept { return problem; }
    int getScale() const noexcept { return scale; }
    /** Each monitor of the screen, in physical pixels, left to right. */
    std::vector<juce::Rectangle<int>> getMonitors() const;

    /** Starts a window manager (openbox, with its default settings) on this display and
        waits, 20 s at most, until it has taken the screen; it ends before the display. Empty
        when it runs; else why not. */
    juce::String startWindowManager();

    /** Asks the running window manager to restart (openbox --restart: it lets go of every
        window, starts again with the settings it has and frames them anew); it restarts on
        its own time. Empty when asked; else why not. */
    juce::String restartWindowManager();

    /** Stops the running window manager where it is (SIGSTOP), as a busy machine would keep
        it from answering, until resumeWindowManager; it answers what it was asked meanwhile
        once it runs again. Empty when stopped; else why not. */
    juce::String pauseWindowManager();
    void resumeWindowManager();

    /** The variables a child needs to open its windows here at this scale. */
    std::map<juce::String, juce::String> environment() const;

    /** Runs xdotool on this display; false when it failed or did not end within 20 s. */
    bool xdotool (const juce::StringArray& arguments) const;

    void moveTo (juce::Point<int> logical) const;
    void click (juce::Point<int> logical, int button = 1) const;
    /** Press at one point, move through four steps to the other, release. */
    void drag (juce::Point<int> from, juce::Point<int> to) const;
    /** Types the keys, once the window manager has let go of a click it holds (see
        aPointerButtonIsDown). */
    void keys (const juce::String& keyNames) const;
    /** Whether keys() waits for the window manager to let go of a click; any thread. */
    bool keysWaitForAClick() const noexcept { return waitingForAClick; }
    void type (const juce::String& text) const;

    /** What this X server says of the top-level window of that name (xwininfo's "Map State":
        "IsViewable", "IsUnMapped", ...), whatever the application thinks of it; empty when
        no window has that name. Found in a window manager's frame too. */
    juce::String mapStateOf (const juce::String& windowName) const;

private:
    int scale = 1;
    int monitors = 1;
    pid_t server = -1;
    pid_t windowManager = -1;
    juce::String name; // ":N"
    juce::String problem;
    juce::File dataFolder; // an empty XDG data folder: see environment()
    mutable std::optional<juce::Point<int>> pointer; // where moveTo last put the pointer (physical)
    mutable std::atomic<bool> waitingForAClick {false};

    JUCE_DECLARE_NON_COPYABLE (OwnDisplay)
};
} // namespace apptest
