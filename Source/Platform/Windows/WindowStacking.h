#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Which of the program's windows lies over which, and which of them takes the keys, as the
// window manager keeps them: the windows kept on top (the Offline Processor, a plug-in's
// editor, the diagnostics' windows), the questions the program asks (an alert that waits for
// its answer), the call-outs lifted out of a window that one kept on top would cover, and the
// windows the program brings to the user. The decisions are made here; the window manager is
// asked only through WindowManagerProtocol. Each platform has its own implementation file
// (WindowStacking_<platform>.cpp). Message thread only.

namespace platform
{
/** Calls show, which maps the hidden window (the window's own setVisible (true), or its modal
    showing), with the window in its layer; a window showing already is only shown.
    - Every window joins the program's group of windows.
    - A window kept on top (juce::Component::isAlwaysOnTop) goes above the others each time it
      shows: JUCE 7 on X tells the window manager so only as it makes the native window, and a
      window manager forgets it each time the window is hidden.
    - A question (makeQuestion) comes up framed and listed by the window manager, above every
      window (the program's kept on top, other programs' too), with the keys, and stays above
      the program's windows until it hides, whichever of them the user brings to the front.
    - While a question of the program's, of any of its copies, holds the keys, any other
      window comes up without them: the question is to be answered first. */
void showInItsLayer (juce::Component& window, const std::function<void()>& show);

/** From its next showing on, the window is a question the program asks (see showInItsLayer). */
void makeQuestion (juce::Component& window);

/** Brings the showing window to the front, with the keys when asked (JUCE 7 on X makes it the
    active window either way). While a question of the program's holds the keys, nothing
    moves and the keys stay with the question. */
void bringToFront (juce::TopLevelWindow& window, bool withTheKeys);

/** Brings a window the program opens for the user (a tool window, the project manager) to
    the front with the keys, as bringToFront does: one not kept on top that one of the
    program's windows kept on top would cover comes over that one too, and stays over it while
    the user is in it (it has the keys); once the user has gone to another window, it lies
    among the windows not kept on top again. */
void bringUpForTheUser (juce::TopLevelWindow& window);

/** Whether the user sees the window: it shows, the X server has it mapped, and the windows
    over it leave some of it uncovered (without a window manager, which alone brings windows
    to the front, any window the X server shows). */
bool isSeen (juce::TopLevelWindow& window);

/** Whether a question of the program's, of this copy or another, holds the keys. */
bool aQuestionHoldsTheKeys();

/** Whether a showing window of the program's kept on top lies over any of the area of the
    screen, other than the component's own window; none for a component whose window is kept
    on top itself (it comes to the front over the others kept so). With the window manager's
    frames. */
bool isCoveredByAWindowKeptOnTop (const juce::Component& component, juce::Rectangle<int> screenArea);

/** Puts the component (a call-out taken out of its window) on the desktop in a window of its
    own over every window, where it is on the screen, named after the title: a window the
    window manager leaves alone (as a menu's), which the framework has in front of those kept
    on top, and so gives the clicks where it lies. Its owner gives it the keys. */
void liftOverEveryWindow (juce::Component& component, const juce::String& title);
} // namespace platform
