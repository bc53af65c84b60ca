/*
 * Draws the registry's watches as text in a scrolling view. On each tick the view copies the
 * current lines and works out the height they need; a new height goes through the callback to the
 * content, which alone sizes the view. Painting uses only the copied lines, never the registry, so
 * a repaint between ticks shows the same values.
 */
#include "Debug/Tools/DebugWatchWindow.h"

#include "Debug/DebugTimerBinding.h"
#include "Debug/DebugWatchRegistry.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Platform/Windows/WindowShowing.h"

DebugWatchWindow::DebugWatchWindow (EditState& editState)
    : juce::DocumentWindow ("Debug Watch", juce::Colour (0xff000000), juce::DocumentWindow::allButtons, false)
{
    // Configured off the desktop: there, the title bar and the resizer would each re-create
    // the native window and show it at 128 x 128 at the top left, hidden or not.
    setUsingNativeTitleBar (true);
    content = new DebugWatchContent (editState);
    setContentOwned (content, false);
    setResizable (true, true);
    setAlwaysOnTop (true);
    centreWithSize (320, 220);
    addToDesktop();
}

DebugWatchWindow::~DebugWatchWindow() = default;

void DebugWatchWindow::closeButtonPressed()
{
    setVisible (false);
}

// Every show and hide passes through the platform helpers, the close button's too. The lambdas
// name the base class because a plain setVisible would call this override again without end.
void DebugWatchWindow::setVisible (bool shouldBeVisible)
{
    if (shouldBeVisible)
        platform::showWindowAtItsBounds (*this, [this] { juce::DocumentWindow::setVisible (true); });
    else
        platform::hideWindowKeepingItsPlace (*this, [this] { juce::DocumentWindow::setVisible (false); });
}

//==============================================================================
DebugWatchWindow::DebugWatchContent::DebugWatchContent (EditState& editState) : view (editState)
{
    viewport.setViewedComponent (&view, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
    view.onContentHeightChanged = [this] { resized(); };
}

DebugWatchWindow::DebugWatchContent::~DebugWatchContent()
{
    // The callback captures this content, so it is cut before the members are destroyed.
    view.onContentHeightChanged = nullptr;
}

void DebugWatchWindow::DebugWatchContent::resized()
{
    viewport.setBounds (getLocalBounds());
    // Until the content has a width the view keeps its size. Later it is at least as tall as the
    // viewport, so its background fills the visible area.
    if (viewport.getWidth() >= 1)
        view.setSize (juce::jmax (0, viewport.getWidth() - viewport.getScrollBarThickness()),
                      juce::jmax (viewport.getHeight(), view.getContentHeight()));
}

//==============================================================================
DebugWatchWindow::DebugWatchView::DebugWatchView (EditState& editState)
{
    // The interval is 100 ms, ten ticks a second.
    timerBinding = std::make_unique<DebugTimerBinding> (editState, "DebugWatchWindow",
                                                        DebugTimerBinding::switching (*this, 1000 / 10), true);
}

DebugWatchWindow::DebugWatchView::~DebugWatchView()
{
    // Stops the ticks while the lines and the callback still exist.
    stopTimer();
}

void DebugWatchWindow::DebugWatchView::timerCallback()
{
    lines = DebugWatchRegistry::get().snapshot();

    // Five watches give 16 * 5 + 16 = 96, none gives 32. The extra line is the 8 pixel margin that
    // paint leaves above and below.
    const int height = lineHeight * juce::jmax ((int) lines.size(), 1) + lineHeight;
    // Without this check the layout would run on every tick.
    if (height != contentHeight)
    {
        contentHeight = height;
        if (onContentHeightChanged)
            onContentHeightChanged();
    }
    repaint();
}

void DebugWatchWindow::DebugWatchView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour ((juce::uint8) 20, (juce::uint8) 20, (juce::uint8) 20, (juce::uint8) 230));
    g.setColour (juce::Colour (0xffffffff));
    g.setFont (Fonts::p (12.0f, Fonts::regular));

    auto area = getLocalBounds().reduced (8);
    for (const auto& [name, value] : lines)
    {
        // Only whole lines are drawn.
        if (area.getHeight() < lineHeight)
            break;
        g.drawText (name + ": " + value, area.removeFromTop (lineHeight), juce::Justification::centredLeft, true);
    }
}
