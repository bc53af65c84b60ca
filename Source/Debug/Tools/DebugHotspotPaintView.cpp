#include "Debug/Tools/DebugHotspotPaintView.h"

#include "Debug/DebugTimerBinding.h"

namespace
{
constexpr int tickMs = 2000;
constexpr float scale = 0.5f;

/** Whether the window, or one of its children, has exactly the screen area: the mirrored
    component's own window. */
bool holdsExactly (const juce::Component& window, juce::Rectangle<int> screenArea)
{
    if (screenArea.isEmpty())
        return false;
    if (window.getScreenBounds() == screenArea)
        return true;
    for (auto* child : window.getChildren())
        if (child->isVisible() && child->getScreenBounds() == screenArea)
            return true;
    return false;
}

/** The visible window of this process (other than the excluded one) whose content is the
    screen area; else the one holding most of it. Another window of the same size (a video
    window, say) may lie over the same area. */
juce::Component* findWindowUnder (juce::Rectangle<int> screenArea, const juce::Component* excluded)
{
    juce::Component* best = nullptr;
    int bestOverlap = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);
        if (window == nullptr || window == excluded || ! window->isShowing())
            continue;
        if (holdsExactly (*window, screenArea))
            return window;
        const auto overlap = window->getScreenBounds().getIntersection (screenArea);
        const int size = overlap.getWidth() * overlap.getHeight();
        if (size > bestOverlap)
        {
            best = window;
            bestOverlap = size;
        }
    }
    return best;
}
} // namespace

DebugHotspotPaintView::DebugHotspotPaintView (EditState& editState)
{
    setInterceptsMouseClicks (false, false);
    timerBinding = std::make_unique<DebugTimerBinding> (
        editState, "DebugHotspotPaintView",
        DebugTimerBinding::switching (*this, tickMs),
        true);
}

DebugHotspotPaintView::~DebugHotspotPaintView()
{
    stopTimer();
}

void DebugHotspotPaintView::setSourceBounds (juce::Rectangle<int> newSourceArea, juce::Rectangle<int> newScreenArea)
{
    sourceArea = newSourceArea;
    screenArea = newScreenArea;
    repaint();
}

juce::Colour DebugHotspotPaintView::getColourForCount (int count) const
{
    const auto green = juce::Colour (0xff008000).withAlpha (0.5f);
    const auto yellow = juce::Colour (0xffffff00).withAlpha (0.5f);
    const auto red = juce::Colour (0xffff0000).withAlpha (0.5f);

    if (count <= 0)
        return juce::Colours::transparentBlack;
    if (count <= 10)
        return green.interpolatedWith (yellow, (float) (count - 1) / 9.0f);
    if (count < 20)
        return yellow.interpolatedWith (red, (float) (count - 10) / 10.0f);
    return red;
}

juce::Image DebugHotspotPaintView::captureSourceBackground() const
{
    if (screenArea.getWidth() < 1 || screenArea.getHeight() < 1)
        return {};

    auto* window = findWindowUnder (screenArea, getTopLevelComponent());
    if (window == nullptr)
        return {};

    // The picture paints the window again: those paints are not the interface's own.
    const DebugHotspotPaintTracker::ScopedCaptureGuard guard;
    const auto area = window->getLocalArea (nullptr, screenArea);
    if (area.getIntersection (window->getLocalBounds()).isEmpty())
        return {};
    return window->createComponentSnapshot (area, true, 1.0f);
}

void DebugHotspotPaintView::timerCallback()
{
    backgroundImage = captureSourceBackground();
    // Paints are recorded in their top-level window's coordinates; the window may hold more
    // than the mirrored area (a menu bar above it, say).
    if (auto* window = findWindowUnder (screenArea, getTopLevelComponent()))
        cellOrigin = window->getScreenPosition() - screenArea.getPosition();
    else
        cellOrigin = -sourceArea.getPosition();
    snapshot = DebugHotspotPaintTracker::get().flush();
    repaint();
}

void DebugHotspotPaintView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0d0b0e));
    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, getLocalBounds().toFloat());

    if (sourceArea.getWidth() <= 0 || sourceArea.getHeight() <= 0)
        return;

    for (const auto& cell : snapshot.cells)
    {
        const float w = (float) cell.bounds.getWidth() * scale;
        const float h = (float) cell.bounds.getHeight() * scale;
        if (w <= 0.0f || h <= 0.0f)
            continue;
        const auto colour = getColourForCount (cell.count);
        if (colour.isTransparent())
            continue;

        const float x = (float) (cell.bounds.getX() + cellOrigin.x) * scale;
        const float y = (float) (cell.bounds.getY() + cellOrigin.y) * scale;
        g.setColour (colour);
        g.fillRect (x, y, w, h);
        g.drawRect (
            juce::Rectangle<float> (x + 1.0f, y + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f)),
            2.0f);
    }
}
