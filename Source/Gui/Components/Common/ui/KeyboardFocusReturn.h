#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Remembers the component that holds the keyboard when a file chooser, a call-out or a tool
    window takes it, and gives the keyboard back to it when that closes: its window comes to
    the front and the component takes the focus again, so that what is typed next reaches it.
    Without a window manager (or with one that does not refocus the window below), nothing
    else would: the keys would go nowhere until a click.

    Message thread only. */
class KeyboardFocusReturn
{
public:
    /** Remembers the component focused now, and the fallback (may be null) for when none is
        or it has gone by the time the keyboard goes back. */
    explicit KeyboardFocusReturn (juce::Component* fallback = nullptr);

    /** Gives the keyboard back to the remembered component when it still shows, else to the
        fallback when that shows; nothing otherwise. A text field gets its caret and
        selection back as they were (a field that selects all when focused would otherwise
        have the next key replace what was typed). */
    void giveBack() const;

    /** The component that would get the keyboard back (null when neither it nor the fallback
        is left). */
    juce::Component* getComponent() const noexcept;

    /** Gives the keyboard to the component: its window takes the window system's focus when
        it does not have it (without being raised), then the component takes the focus. */
    static void giveKeyboardTo (juce::Component& target);

    /** Launches the chooser; when it closes, gives the keyboard back to the component that
        had it at the launch, then calls done with the chooser's result (the empty file when
        it was cancelled). */
    static void launchChooser (juce::FileChooser& chooser, int flags, std::function<void (const juce::File&)> done);

private:
    juce::Component::SafePointer<juce::Component> component;
    juce::Component::SafePointer<juce::Component> fallback;
    int caret = 0;
    juce::Range<int> selection;
};
