#pragma once

#include "Gui/Components/Common/ui/AlertQueue.h"
#include "Gui/Components/Common/ui/IModalPanelHost.h"
#include "Gui/Components/Common/ui/KeyboardFocusReturn.h"
#include "Gui/Components/Common/ui/ModalPanel.h"

#include <optional>

// Shows one modal panel at a time over its area, inside a tool window (and, inside the main
// window's call-out host, over the main window). While a panel shows, clicks elsewhere in
// the layer are swallowed (they do not close it) and nothing is dimmed, and the keyboard of
// its window stays with the panel: a window that takes the keyboard back (after its menu, or
// from another window) gives it to the panel, not to what lies under it. Its listeners hear
// of a panel that closed by its own request, never of one that another panel replaced. The
// messages posted to it wait in its own queue for it to be idle (postMessage).
//
// A panel is shown where the user looks: a window of the program's that is not the active
// one, or not in front, comes to the front with the panel, over the window the user was in
// or that was in front (which may cover it); once the layer is idle again, that window comes
// back to the front, unless the user went elsewhere meanwhile. A window of the program's kept
// on top (the Offline Processor, a plug-in's editor, the diagnostics' windows) stays over any
// window that comes to the front, and the framework gives it the clicks where it lies: a
// panel one of them would cover shows in a window of its own over them all, where the layer
// would show it, until it closes (platform::liftOverEveryWindow); it takes the keys as it
// shows, and again from any window of the program the user goes to meanwhile.
// Message thread only.

class LocalModalLayer : public juce::Component, public IModalPanelHost, private juce::FocusChangeListener
{
public:
    LocalModalLayer();
    ~LocalModalLayer() override;

    /** Replaces any active panel (deleting it without its close callback), sizes the new one
        from its contract, centres and clamps it, and gives it the keyboard focus. When the
        last panel closes, the keyboard goes back to the component that had it before the
        first one showed; when that one has gone, or none had it, to the keys of this layer's
        window (keysOfWindow), so that what is typed next works without a click. */
    void showModalPanel (std::unique_ptr<ModalPanel> panel) override;

    ModalPanel* getActivePanel() const noexcept { return activePanel.get(); }
    bool hasActivePanel() const override { return activePanel != nullptr; }

    /** Told when the active panel closes by its own close request; see IModalPanelHost. */
    void addListener (Listener* listener) override { listeners.add (listener); }
    void removeListener (Listener* listener) override { listeners.remove (listener); }

    /** Queued until the layer is idle and the messages before it are answered; see
        IModalPanelHost. */
    void postMessage (MessageCallOut::Config message) override { messages.post (std::move (message)); }
    /** Forgets the posted messages not yet answered (a window that closes says nothing more);
        a message on screen stays. */
    void discardPostedMessages() { messages.clear(); }

    /** Keeps the active panel inside the layer, its left and top edges first. */
    void clampToHostBounds();

    void resized() override;

    /** The panel's top-left kept inside a host of that size; shared with the main window's
        call-out host. A panel larger than the host keeps its left and top edges (its title
        and the start of its content) visible and extends past the right or bottom. */
    static juce::Point<int> clampedPosition (juce::Rectangle<int> panelBounds, int hostWidth, int hostHeight);

    /** The top-left that centres a panel of that size in the host (integer halves). */
    static juce::Point<int> centredPosition (int panelWidth, int panelHeight, int hostWidth, int hostHeight);

private:
    void dismissActivePanel();
    /** The component that takes the keys of this layer's window: the nearest one above the
        layer that wants the keyboard (the main window's content), else the window. */
    juce::Component* keysOfWindow();
    void globalFocusChanged (juce::Component* focusedComponent) override;
    /** Brings this layer's window to the front when another window is the active one,
        remembering that one. */
    void bringWindowToFront();
    /** Once the layer is still idle after the messages posted so far: the window the user
        was in, back in front, if this layer's window is still the active one. */
    void giveTheFrontBackWhenIdle();
    /** The active panel, out of the layer into a window of its own over every other, where
        it was. */
    void liftPanelOverEveryWindow();
    /** Where the active panel is, and goes, in the layer's coordinates, in the layer or in a
        window of its own. */
    juce::Point<int> panelPosition() const;
    void setPanelPosition (juce::Point<int> topLeft);

    std::unique_ptr<ModalPanel> activePanel;
    std::optional<KeyboardFocusReturn> focusBefore;
    /** The window the user was in, or that was in front, when a panel brought this layer's
        window to the front; whether it had the keyboard then. */
    juce::Component::SafePointer<juce::TopLevelWindow> windowBefore;
    bool windowBeforeHadTheKeyboard = false;
    juce::ListenerList<Listener> listeners;
    // After the listeners, which it joins.
    AlertQueue messages {*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LocalModalLayer)
};
