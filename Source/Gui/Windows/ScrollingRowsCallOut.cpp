/*
 * Holds the scrolling list and the two footer buttons, while the subclass supplies the rows and
 * the answer. A subclass adds rows to the row container and calls layOutRowList from its layout to
 * size it.
 */
#include "Gui/Windows/ScrollingRowsCallOut.h"

#include "Gui/Components/Common/ui/PrimaryContainer.h"

ScrollingRowsCallOut::ScrollingRowsCallOut()
{
    viewport.setScrollBarsShown (true, false, true, false);
    viewport.setViewedComponent (&rowContainer, false);
    addAndMakeVisible (viewport);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (okButton);
    cancelButton.onClick = [this] { requestClose(); };
    // commitRows runs first, so the answer is complete before closing begins.
    okButton.onClick = [this] { answerThenClose (commitRows()); };
}

ScrollingRowsCallOut::~ScrollingRowsCallOut()
{
    // rowContainer is declared after viewport and is destroyed before it, so it is detached first.
    viewport.setViewedComponent (nullptr, false);
}

int ScrollingRowsCallOut::layOutRowList (juce::Rectangle<int> contentArea, int rowsHeight)
{
    viewport.setBounds (PrimaryContainer::getContentBounds (contentArea, false));
    // The scroll bar's width is taken off whether or not the bar shows, so rows keep their width
    // when it appears.
    const int width = juce::jmax (0, viewport.getWidth() - viewport.getScrollBarThickness());
    rowContainer.setSize (width, rowsHeight);
    return width;
}

void ScrollingRowsCallOut::reveal (juce::Component* component)
{
    if (component != nullptr)
        ensureComponentVisibleInViewport (viewport, *component, ViewportRevealMode::minimal);
}

void ScrollingRowsCallOut::contentPaint (juce::Graphics& g, juce::Rectangle<int> area)
{
    PrimaryContainer::paintContainer (g, area, {});
}

void ScrollingRowsCallOut::triggerPrimaryAction()
{
    // Uses the button's own handler, so both ways of confirming act alike.
    if (okButton.onClick)
        okButton.onClick();
}

void ScrollingRowsCallOut::paintFooter (juce::Graphics& g, juce::Rectangle<int> area)
{
    paintStandardFooter (g, area);
}

void ScrollingRowsCallOut::resizeFooter (juce::Rectangle<int> area)
{
    layoutStandardFooterButtons (area, cancelButton, okButton);
}
