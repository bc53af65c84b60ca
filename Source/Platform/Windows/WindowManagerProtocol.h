#pragma once

#include "Platform/Windows/WindowFrameRule.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>

// What a top-level window asks of the window manager that frames it, and what it reads of
// what the window manager did: the pieces that show a window, place it after its map and
// keep its repeated bounds from the window manager share these. Each platform has its own implementation file
// (WindowManagerProtocol_<platform>.cpp). Without a window manager, or for a window without
// the native title bar, there is no frame, no state, and nothing moves. Message thread only.

namespace platform::windowmanager
{
using Frame = windowframe::Frame;

/** Whether a window manager runs on the window's screen. */
bool isRunning();

/** Whether the window manager frames the window (it has the native title bar). */
bool isFramed (juce::ComponentPeer& peer);

/** The frame the window manager put (or will put) round the window, as it says now, in
    physical pixels. Empty while there is none. */
std::optional<Frame> physicalFrameOf (juce::ComponentPeer& peer);

/** The same in the window's logical pixels, rounded up: what lies round the window on the
    screen is never less than this. */
std::optional<Frame> frameOf (juce::ComponentPeer& peer);

/** Whether the frame is none or empty (a window manager letting go of the window). */
bool isNone (const std::optional<Frame>& frame);

/** Asks the window manager for the frame it would put round the window, before the window
    is mapped, and waits a moment at most (half a second) for the answer; a window manager
    that leaves the question unanswered a few times running is not asked again. Whether the
    frame is known now. */
bool askForTheFrameAhead (juce::ComponentPeer& peer);

/** Whether the framework knows a frame for the window: it places the window inside the
    frame it knows (the first it read), and none until it has read one. */
bool frameworkKnowsTheFrame (juce::ComponentPeer& peer);

/** Whether the window is mapped and so are the windows holding it (its frame). */
bool isMapped (juce::ComponentPeer& peer);

/** The window itself on the screen, as the server has it now, in physical pixels. */
std::optional<juce::Rectangle<int>> physicalBoundsOf (juce::ComponentPeer& peer);

/** The window's place in the window holding it (the root, before a window manager frames
    it) and its size, as the server has it now, in physical pixels. */
std::optional<juce::Rectangle<int>> physicalGeometryOf (juce::ComponentPeer& peer);

/** The user areas of the displays, in logical pixels. */
std::vector<juce::Rectangle<int>> userAreas();

/** The same in physical pixels. */
std::vector<juce::Rectangle<int>> physicalUserAreas();

/** Whether the window manager has maximised the window (either way), or made it full
    screen. */
windowframe::WindowManagerState stateOf (juce::ComponentPeer& peer);

/** Moves a mapped window so that its own top left (not its frame's) lands on the point, in
    physical pixels, through the window manager. The framework's moves ask for the place of
    the frame it first read, which is wrong once the frame changed, and a window manager may
    take a move to where the window's frame is for a client asking for the place it is at
    already. The framework reads the place back as the window manager reports it. */
void moveThroughTheWindowManager (juce::ComponentPeer& peer, juce::Point<int> physicalTopLeft);

/** Moves a mapped window through the window manager so that its frame's top left lands on
    the point, in physical pixels: the window manager keeps the frame there, and the window
    at the frame's own place inside it, as the frame changes later (its decorations toggled). */
void moveFrameThroughTheWindowManager (juce::ComponentPeer& peer, juce::Point<int> physicalFrameTopLeft);

/** Makes the framework read the window's bounds from the server again (as for a move the
    server reports), and write its size limits with them. */
void rereadBounds (juce::ComponentPeer& peer);

//==============================================================================
// What the keeping of repeated bounds from the window manager asks (RepeatedWindowBounds.h).

/** Whether the window is mapped itself, framed or not (the window manager placed it, or let
    go of it where its frame was), whether or not the windows holding it are. Asked while the
    framework holds its display lock too. */
bool isMappedItself (juce::ComponentPeer& peer);

//==============================================================================
// Stacking and the keyboard: which window lies over which, and which takes the keys. The
// decisions are WindowStacking's; these only ask and read.

/** Keeps the window above the windows not so kept (EWMH _NET_WM_STATE_ABOVE), or lets it go
    back among them: in its state property while it is not mapped (the window manager reads
    it as it maps the window, and forgets it as the window hides), asked of the window
    manager once it is. */
void keepAbove (juce::ComponentPeer& peer, bool above);

/** Puts the window, before it is mapped, into the program's group of windows (one for the
    process, ICCCM's window group): a dialog of the program's lies over every window of it. */
void joinTheProgramsGroup (juce::ComponentPeer& peer);

/** Makes the window, before it is mapped, a dialog (_NET_WM_WINDOW_TYPE_DIALOG) of no window
    in particular: the window manager frames and lists it, and keeps it over every window of
    the program's group, whichever of them comes to the front. */
void makeDialogOfTheProgram (juce::ComponentPeer& peer);

/** Whether the windows the X server shows over the window (other programs' too, or a menu)
    cover all of its own area: none of it is seen. */
bool isEntirelyCovered (juce::ComponentPeer& peer);

/** A window on the screen as the X server names it; 0 for none. */
using WindowId = std::uint64_t;

/** The window the window manager has made the active one (_NET_ACTIVE_WINDOW), which takes
    the keys; 0 for none. */
WindowId activeWindow();

/** Whether the window is a question of a copy of this program (another process's too): a
    dialog (makeDialogOfTheProgram) whose class, WM_CLASS, is the program's name. */
bool isQuestionOfThisProgram (WindowId window);

/** From now on, the framework's requests that give a window the keys (the X server's input
    focus, the window manager's active window: JUCE 7 on X asks for both as a window comes to
    the front or a component in it takes the keyboard) are sent only while allowed says so for
    that window. A later call replaces the rule; the framework's window system must have
    started. */
void giveTheKeysOnlyWhen (std::function<bool (WindowId window)> allowed);

/** Has the window manager map the window, before it is mapped, without giving it the keys
    (EWMH's _NET_WM_USER_TIME of 0), or as it would any window. */
void mapWithTheKeyboard (juce::ComponentPeer& peer, bool withTheKeyboard);
} // namespace platform::windowmanager
