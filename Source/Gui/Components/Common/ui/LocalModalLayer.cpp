#include "Gui/Components/Common/ui/LocalModalLayer.h"

#include "Platform/Windows/WindowStacking.h"

#include <utility>

LocalModalLayer::LocalModalLayer()
{
    setInterceptsMouseClicks (false, true);
}

LocalModalLayer::~LocalModalLayer()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

juce::Point<int> LocalModalLayer::centredPosition (int panelWidth, int panelHeight, int hostWidth, int hostHeight)
{
    return {hostWidth / 2 - panelWidth / 2, hostHeight / 2 - panelHeight / 2};
}

juce::Point<int> LocalModalLayer::clampedPosition (juce::Rectangle<int> panelBounds, int hostWidth, int hostHeight)
{
    // The far edge first, then the near one: a panel larger than its host keeps its title
    // and the start of its content on screen rather than its right or bottom edge.
    const int x = juce::jmax (0, juce::jmin (panelBounds.getX(), hostWidth - panelBounds.getWidth()));
    const int y = juce::jmax (0, juce::jmin (panelBounds.getY(), hostHeight - panelBounds.getHeight()));
    return {x, y};
}

void LocalModalLayer::dismissActivePanel()
{
    if (activePanel == nullptr)
        return;
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    // Out of the layer before the listeners hear of it: the layer is idle for them, and one
    // of them may show the next panel. The closed one lives until they are done.
    const auto closed = std::move (activePanel);
    removeChildComponent (closed.get());
    if (closed->isOnDesktop())
        closed->removeFromDesktop();
    setInterceptsMouseClicks (false, true);
    repaint();
    if (const auto focus = std::exchange (focusBefore, std::nullopt))
        focus->giveBack();
    listeners.call ([&closed] (Listener& listener) { listener.modalPanelClosed (*closed); });
    if (windowBefore != nullptr)
        giveTheFrontBackWhenIdle();
}

namespace
{
/** The program's window that has the window system's keyboard focus, if one has. The
    toolkit's own idea of the active window follows the focus only now and then. */
juce::TopLevelWindow* windowWithTheKeyboard()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = dynamic_cast<juce::TopLevelWindow*> (desktop.getComponent (i)))
            if (auto* peer = window->getPeer(); peer != nullptr && window->isShowing() && peer->isFocused())
                return window;
    return nullptr;
}

/** The showing window of the program's brought to the front last (the desktop keeps its
    windows in that order). */
juce::TopLevelWindow* frontmostWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = dynamic_cast<juce::TopLevelWindow*> (desktop.getComponent (i)))
            if (window->isShowing())
                return window;
    return nullptr;
}
} // namespace

void LocalModalLayer::bringWindowToFront()
{
    auto* window = dynamic_cast<juce::TopLevelWindow*> (getTopLevelComponent());
    if (window == nullptr || ! window->isShowing())
        return;
    auto* keys = windowWithTheKeyboard();
    auto* front = frontmostWindow();
    if (keys == window && front == window)
        return;
    // The window the user is in, or one shown over this one (the video window over the main
    // window), may cover it: the panel would be drawn where nobody looks. The first window
    // seen is the one that comes back once the layer is idle: the one with the keyboard, else
    // the one in front (also while the keyboard is between windows, as a dialog closes).
    if (windowBefore == nullptr)
    {
        windowBefore = keys != nullptr && keys != window ? keys : (front != window ? front : nullptr);
        windowBeforeHadTheKeyboard = windowBefore != nullptr && windowBefore == keys;
    }
    platform::bringToFront (*window, true);
}

void LocalModalLayer::giveTheFrontBackWhenIdle()
{
    // After the messages posted so far: the next queued message, or a panel a listener
    // shows, keeps the window in front.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<LocalModalLayer> (this)]
        {
            if (safe == nullptr || safe->activePanel != nullptr)
                return;
            auto* before = std::exchange (safe->windowBefore, nullptr).getComponent();
            if (before == nullptr || ! before->isShowing())
                return;
            // The keyboard went back to what had it (which may be in that window) without its
            // window coming up; a user who went to a third window meanwhile stays there.
            if (auto* keys = windowWithTheKeyboard(); keys == before || keys == safe->getTopLevelComponent())
                platform::bringToFront (*before, safe->windowBeforeHadTheKeyboard);
        });
}

void LocalModalLayer::liftPanelOverEveryWindow()
{
    // It keeps its place on the screen.
    platform::liftOverEveryWindow (*activePanel, activePanel->getTitle());
}

juce::Point<int> LocalModalLayer::panelPosition() const
{
    if (activePanel->isOnDesktop())
        return getLocalPoint (nullptr, activePanel->getScreenPosition());
    return activePanel->getPosition();
}

void LocalModalLayer::setPanelPosition (juce::Point<int> topLeft)
{
    activePanel->setTopLeftPosition (activePanel->isOnDesktop() ? localPointToGlobal (topLeft) : topLeft);
}

void LocalModalLayer::showModalPanel (std::unique_ptr<ModalPanel> panel)
{
    if (panel == nullptr)
        return;
    if (activePanel != nullptr)
        removeChildComponent (activePanel.get());
    else
        focusBefore.emplace (keysOfWindow());

    // The dismiss step runs from inside the panel's own callback: nothing may touch the
    // panel after it.
    panel->setOnCloseRequested ([this] { dismissActivePanel(); });
    activePanel = std::move (panel);
    setInterceptsMouseClicks (true, true);
    addAndMakeVisible (*activePanel);
    activePanel->refreshSizeFromContract (getHeight());
    activePanel->setTopLeftPosition (
        centredPosition (activePanel->getWidth(), activePanel->getHeight(), getWidth(), getHeight()));
    clampToHostBounds();
    juce::Desktop::getInstance().addFocusChangeListener (this);
    // A layer not on screen yet (built before its window shows) cannot take the focus.
    const bool canFocus = activePanel->isShowing();
    if (canFocus && platform::isCoveredByAWindowKeptOnTop (*this, activePanel->getScreenBounds()))
        liftPanelOverEveryWindow();
    else if (canFocus)
        bringWindowToFront();
    activePanel->toFront (canFocus);
    if (canFocus)
        activePanel->grabKeyboardFocus();
    activePanel->focusInitialField();
}

juce::Component* LocalModalLayer::keysOfWindow()
{
    for (auto* above = getParentComponent(); above != nullptr; above = above->getParentComponent())
        if (above->getWantsKeyboardFocus())
            return above;
    return getTopLevelComponent();
}

void LocalModalLayer::globalFocusChanged (juce::Component* focusedComponent)
{
    // A window whose keyboard was elsewhere while the panel showed (a menu of its own was
    // open, another window was in front) gives the keyboard back to the component that last
    // had it when it is activated again, which the panel's own grab could not change then.
    if (activePanel == nullptr || focusedComponent == nullptr || ! activePanel->isShowing())
        return;
    if (focusedComponent == activePanel.get() || activePanel->isParentOf (focusedComponent))
        return;
    if (activePanel->isOnDesktop())
    {
        // A menu open meanwhile (of the main window's bar) keeps the keyboard: a window of the
        // panel's own that took it, or came to the front, would close the menu.
        if (juce::Component::getCurrentlyModalComponent() != nullptr)
            return;
        // In front of a window kept on top that the user went to: the framework gives the
        // clicks to the window it has in front. Shown over every window of the program, it
        // takes the keys from whichever the user went to (Escape and Return answer it),
        // unless another layer's panel took them.
        const bool toAnotherPanel = dynamic_cast<ModalPanel*> (focusedComponent) != nullptr ||
                                    focusedComponent->findParentComponentOfClass<ModalPanel>() != nullptr;
        activePanel->toFront (! toAnotherPanel);
        if (toAnotherPanel)
            return;
        activePanel->grabKeyboardFocus();
        activePanel->focusInitialField();
        return;
    }
    if (focusedComponent->getTopLevelComponent() != getTopLevelComponent())
        return;
    // Another layer's panel in the same window keeps what it took: two layers that each
    // took the keyboard back would hand it to and fro for ever.
    if (dynamic_cast<ModalPanel*> (focusedComponent) != nullptr ||
        focusedComponent->findParentComponentOfClass<ModalPanel>() != nullptr)
        return;
    activePanel->grabKeyboardFocus();
    activePanel->focusInitialField();
}

void LocalModalLayer::clampToHostBounds()
{
    if (activePanel != nullptr)
        setPanelPosition (
            clampedPosition (activePanel->getBounds().withPosition (panelPosition()), getWidth(), getHeight()));
}

void LocalModalLayer::resized()
{
    if (activePanel == nullptr)
        return;
    const auto topLeft = panelPosition();
    activePanel->refreshSizeFromContract (getHeight());
    setPanelPosition (topLeft);
    clampToHostBounds();
}
