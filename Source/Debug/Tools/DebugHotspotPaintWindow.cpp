#include "Debug/Tools/DebugHotspotPaintWindow.h"

#include "Debug/Tools/DebugHotspotPaintView.h"
#include "Platform/Windows/WindowShowing.h"

#include <cmath>

namespace hotspotPaintWindowDetail
{
juce::Rectangle<int> placeBeside (juce::Rectangle<int> screenArea, juce::Rectangle<int> userArea)
{
    if (screenArea.getWidth() <= 0 || screenArea.getHeight() <= 0)
        return {};

    // Halves round away from zero.
    const int width = juce::jmax (1, (int) std::lround (screenArea.getWidth() * 0.5));
    const int height = juce::jmax (1, (int) std::lround (screenArea.getHeight() * 0.5));
    juce::Rectangle<int> bounds (screenArea.getRight() + 24, screenArea.getY(), width, height);

    if (! userArea.contains (bounds))
    {
        bounds.setX (userArea.getRight() - width);
        if (bounds.getX() < userArea.getX())
            bounds.setPosition (userArea.getX(), userArea.getY() + 24);
    }
    return bounds;
}
} // namespace hotspotPaintWindowDetail

DebugHotspotPaintWindow::DebugHotspotPaintWindow (EditState& editState)
    : juce::DocumentWindow ("Hotspot Paint", juce::Colour (0xff0d0b0e), juce::DocumentWindow::closeButton, false)
{
    // Configured off the desktop: there, the title bar and the resizer would each re-create
    // the native window and show it at 128 x 128 at the top left before it has its size.
    setUsingNativeTitleBar (true);
    view = new DebugHotspotPaintView (editState);
    setContentOwned (view, false);
    setResizable (false, false);
    setAlwaysOnTop (true);
    // A window needs a size to open; the first setSourceBounds gives it its own.
    centreWithSize (320, 200);
    platform::showWindowAtItsBounds (*this, [this] { setVisible (true); });
}

DebugHotspotPaintWindow::~DebugHotspotPaintWindow() = default;

void DebugHotspotPaintWindow::setSourceBounds (juce::Rectangle<int> sourceArea, juce::Rectangle<int> screenArea)
{
    updateWindowBounds (screenArea);
    view->setSourceBounds (sourceArea, screenArea);
    view->repaint();
}

void DebugHotspotPaintWindow::updateWindowBounds (juce::Rectangle<int> screenArea)
{
    if (screenArea.getWidth() <= 0 || screenArea.getHeight() <= 0)
        return;

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (screenArea);
    const auto userArea = display != nullptr ? display->userArea : screenArea;
    setBounds (hotspotPaintWindowDetail::placeBeside (screenArea, userArea));
}

void DebugHotspotPaintWindow::closeButtonPressed() {}
