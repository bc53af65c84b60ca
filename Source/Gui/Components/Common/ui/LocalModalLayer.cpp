#include "Gui/Components/Common/ui/LocalModalLayer.h"

#include <utility>

LocalModalLayer::LocalModalLayer() { setInterceptsMouseClicks (false, true); }

LocalModalLayer::~LocalModalLayer()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

juce::Point<int> LocalModalLayer::centredPosition (int panelWidth, int panelHeight, int hostWidth, int hostHeight)
{
    return { hostWidth / 2 - panelWidth / 2, hostHeight / 2 - panelHeight / 2 };
}

juce::Point<int> LocalModalLayer::clampedPosition (juce::Rectangle<int> panelBounds, int hostWidth, int hostHeight)
{
    // The far edge first, then the near one: a panel larger than its host keeps its title
    // and the start of its content on screen rather than its right or bottom edge.
    const int x = juce::jmax (0, juce::jmin (panelBounds.getX(), hostWidth - panelBounds.getWidth()));
    const int y = juce::jmax (0, juce::jmin (panelBounds.getY(), hostHeight - panelBounds.getHeight()));
    return { x, y };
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
    setInterceptsMouseClicks (false, true);
    repaint();
    if (const auto focus = std::exchange (focusBefore, std::nullopt))
        focus->giveBack();
    listeners.call ([&closed] (Listener& listener) { listener.modalPanelClosed (*closed); });
}

void LocalModalLayer::showModalPanel (std::unique_ptr<ModalPanel> panel)
{
    if (panel == nullptr)
        return;
    if (activePanel != nullptr)
        removeChildComponent (activePanel.get());
    else
        focusBefore.emplace();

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
    activePanel->toFront (canFocus);
    if (canFocus)
        activePanel->grabKeyboardFocus();
    activePanel->focusInitialField();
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
        activePanel->setTopLeftPosition (clampedPosition (activePanel->getBounds(), getWidth(), getHeight()));
}

void LocalModalLayer::resized()
{
    if (activePanel == nullptr)
        return;
    const auto topLeft = activePanel->getPosition();
    activePanel->refreshSizeFromContract (getHeight());
    activePanel->setTopLeftPosition (topLeft);
    clampToHostBounds();
}
