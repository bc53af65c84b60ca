#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <optional>
#include <vector>

namespace apptest
{
/** The X server's own account of the windows on one display, through a connection of the
    test's own: at what size each window was mapped, and where a named window is now. With
    a window manager, a window is mapped inside its frame: the frame is what the screen maps.
    Start it before the windows it should see. Test thread. */
class ScreenWatch
{
public:
    explicit ScreenWatch (const juce::String& displayName);
    ~ScreenWatch();

    /** Empty when connected; else why not. */
    const juce::String& getProblem() const noexcept { return problem; }

    /** The bounds at which windows were mapped on the screen since the last call, in order:
        a window manager's frames, and windows mapped while no window manager ran. Windows no
        window manager places (menus, pop-ups, its own) are left out. */
    std::vector<juce::Rectangle<int>> takeMapped();

    struct Window
    {
        unsigned long id = 0;        ///< the X server's name for the window
        juce::Rectangle<int> client; ///< the window itself, on the screen
        juce::Rectangle<int> outer;  ///< with the frame round it (the client itself without one)
        /** _NET_FRAME_EXTENTS, which a window manager sets once it has framed the window. */
        std::optional<juce::BorderSize<int>> frameExtents;
        bool viewable = false;                                    ///< mapped, and so are the windows holding it
        std::optional<juce::Point<int>> hintedSize;               ///< WM_NORMAL_HINTS: the size asked for
        std::optional<juce::Point<int>> minimumSize, maximumSize; ///< WM_NORMAL_HINTS
        /** _NET_WM_STATE: the states the window manager keeps the window in, by name
            ("_NET_WM_STATE_ABOVE" for a window kept above the others). */
        juce::StringArray states;
    };

    /** The last window made with that name (WM_NAME), if one exists now. */
    std::optional<Window> find (const juce::String& name);

    /** The bounds of the windows shown over the window of that name (frames, or windows no
        window manager frames), topmost last; what any of them overlaps of it is hidden. Of
        several windows of that name, the newest, or the one whose client is at that place. */
    std::vector<juce::Rectangle<int>> viewableAbove (const juce::String& name,
                                                     std::optional<juce::Rectangle<int>> client = {});

    /** The window that stands for the running window manager on the screen
        (_NET_SUPPORTING_WM_CHECK); 0 while none runs. */
    unsigned long windowManagerCheck();

    /** Whether the window was destroyed since the watch began: a window manager's check
        window goes as the window manager ends or restarts. */
    bool destroyed (unsigned long window);

    /** Waits, 20 s at most, until the window manager has handled every request and input
        it had before this call (a question of its own goes through it after them): a move
        asked for, a key it took. Whether it has. */
    bool windowManagerCaughtUp();

    /** What reached one window (a client, not its frame) since it was last asked for. */
    struct Notices
    {
        int hintsWritten = 0; ///< WM_NORMAL_HINTS written, by its program
        int configured = 0;   ///< configure notices: the X server's, or sent by a window manager

        Notices& operator+= (const Notices& other)
        {
            hintsWritten += other.hintsWritten;
            configured += other.configured;
            return *this;
        }
    };

    /** What reached the window since the last call for it (since the first, nothing: that
        call starts the listening). */
    Notices takeNotices (unsigned long window);

    /** The name of the window the window manager has made the active one (_NET_ACTIVE_WINDOW);
        empty for none. */
    juce::String activeWindowName();

    /** What the screen shows now, as the X server has it: the windows as they are stacked. */
    juce::Image capture();

    /** The screen's bounds. */
    juce::Rectangle<int> getScreen() const noexcept { return screen; }

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
    juce::String problem;
    juce::Rectangle<int> screen;

    JUCE_DECLARE_NON_COPYABLE (ScreenWatch)
};

/** Whether the X server of that display has a pointer button down now. A window manager that
    decides where a press on a window goes before the window gets it (openbox) holds the
    pointer meanwhile: the click's button stays down until it has. False without a
    connection. */
bool aPointerButtonIsDown (const juce::String& displayName);
} // namespace apptest
