/*
 * Keeps the tabs as given and a second list with their bounds; hit testing and painting read only
 * the second. layoutTabs rebuilds it when the tabs, the padding or the component's size change, so
 * any new setting that affects widths must call it too. Selection and hover are ids, not
 * positions, with -1 for none, so no tab should use -1 as its id.
 */
#include "Gui/Components/Common/ui/TabBar.h"

#include "Debug/PaintProbe.h"

#include <cmath>

namespace tab_bar_detail
{
/** The framework's default typeface at 14 px (not the application's fonts). */
juce::Font tabFont() { return juce::Font (14.0f); }
constexpr int underlineHeight = 3;
} // namespace tab_bar_detail

TabBar::TabBar() { setRepaintsOnMouseActivity (true); }

TabBar::~TabBar() = default;

void TabBar::setTabs (std::vector<TabBarItem> newTabs)
{
    tabs = std::move (newTabs);
    // An earlier selection survives a new set of tabs, even when none of them has its id.
    if (! tabs.empty() && selectedTabId == -1)
        selectedTabId = tabs.front().id;
    layoutTabs();
    repaint();
}

void TabBar::setSelectedTab (int id)
{
    selectedTabId = id;
    repaint();
}

void TabBar::setPadding (int, int horizontal)
{
    horizontalPadding = horizontal;
    layoutTabs();
    repaint();
}

int TabBar::tabIdAt (juce::Point<int> point) const
{
    for (const auto& tab : layout)
        if (tab.bounds.contains (point))
            return tab.id;
    return -1;
}

std::vector<juce::Rectangle<int>> TabBar::getTabBounds() const
{
    std::vector<juce::Rectangle<int>> bounds;
    for (const auto& tab : layout)
        bounds.push_back (tab.bounds);
    return bounds;
}

void TabBar::layoutTabs()
{
    layout.clear();
    int x = 0;
    for (const auto& tab : tabs)
    {
        // Rounded up so that the label fits: at padding 12, a text 40.3 px wide gives 41 + 24 =
        // 65, and the next tab starts 65 px further on.
        const int width = (int) std::ceil (tab_bar_detail::tabFont().getStringWidthFloat (tab.label)) + 2 * horizontalPadding;
        layout.push_back ({ tab.id, tab.label, { x, 0, width, getHeight() } });
        x += width;
    }
}

void TabBar::mouseMove (const juce::MouseEvent& event)
{
    const int hovered = tabIdAt (event.getPosition());
    if (hovered == hoveredTabId)
        return;
    hoveredTabId = hovered;
    repaint();
}

void TabBar::mouseExit (const juce::MouseEvent&)
{
    hoveredTabId = -1;
    repaint();
}

void TabBar::mouseDown (const juce::MouseEvent& event)
{
    const int id = tabIdAt (event.getPosition());
    if (id == -1 || id == selectedTabId)
        return;
    // Stored before the callback runs, so code called from it already reads the new id.
    selectedTabId = id;
    repaint();
    if (onTabClicked)
        onTabClicked (id);
}

void TabBar::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("TabBar", *this, g);
    g.setFont (tab_bar_detail::tabFont());
    for (const auto& tab : layout)
    {
        const bool selected = tab.id == selectedTabId;
        g.setColour (selected || tab.id == hoveredTabId ? juce::Colour (0xffe0dde3) : juce::Colour (0xff8e8694));
        const auto& b = tab.bounds;
        // The underline's height is left out for unselected tabs too, so a label does not move
        // when its tab is selected.
        g.drawText (tab.label, b.withHeight (juce::jmax (b.getHeight() - tab_bar_detail::underlineHeight, 0)),
                    juce::Justification::centred, false);
        if (selected)
        {
            g.setColour (juce::Colour (0xffd7a256));
            g.fillRect (b.getX(), b.getBottom() - tab_bar_detail::underlineHeight, b.getWidth(),
                        tab_bar_detail::underlineHeight);
        }
    }
}

void TabBar::resized() { layoutTabs(); }
