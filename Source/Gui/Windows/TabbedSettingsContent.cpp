/*
 * Switches between stacks of settings rows that are all children of this one component, so
 * changing tabs only alters visibility. A subclass calls addTab for each tab, fills the returned
 * stack, and then calls finishTabs once; after that, clicks on the bar lead to showTab.
 */
#include "Gui/Windows/TabbedSettingsContent.h"

#include "Debug/PaintProbe.h"

TabbedSettingsContent::TabbedSettingsContent()
{
    addAndMakeVisible (tabBar);
    addAndMakeVisible (separator);
    tabBar.setOnTabClicked ([this] (int id) { showTab (id); });
}

TabbedSettingsContent::~TabbedSettingsContent() = default;

SettingsRowStack& TabbedSettingsContent::addTab (const juce::String& label, int labelWidth)
{
    // The count before the new stack is added is its index, so the first tab gets id 0.
    tabItems.push_back ({ (int) tabs.size(), label });
    tabs.push_back (std::make_unique<SettingsRowStack> (*this, labelWidth));
    return *tabs.back();
}

void TabbedSettingsContent::finishTabs()
{
    tabBar.setTabs (tabItems);
    std::vector<juce::Component*> order;
    for (auto& tab : tabs)
    {
        tab->addSeparators();
        const auto controls = tab->getFocusableControls();
        order.insert (order.end(), controls.begin(), controls.end());
    }
    // The joined list is set once and each stack only bound to it; setTabOrder would replace it
    // with a single tab's controls.
    tabOrder.setComponents (std::move (order));
    for (auto& tab : tabs)
        tab->bindTabs (tabOrder);
    showTab (currentTab);
}

void TabbedSettingsContent::showTab (int id)
{
    currentTab = id;
    // An id that matches no index hides every stack.
    for (size_t i = 0; i < tabs.size(); ++i)
        tabs[i]->setVisible ((int) i == id);
}

void TabbedSettingsContent::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("TabbedSettingsContent", *this, g);
    g.fillAll (juce::Colour (0xff1a171c));
}

void TabbedSettingsContent::resized()
{
    const int w = getWidth();
    tabBar.setBounds (0, 0, w, 36);
    separator.setBounds (0, tabBar.getBottom(), w, 1);
    const int top = separator.getBottom() + 8;
    // Hidden stacks are placed too, so showTab needs no new layout.
    for (auto& tab : tabs)
        tab->layOut (16, top, juce::jmax (0, w - 32));
}
