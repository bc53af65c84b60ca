#pragma once

#include "Gui/Components/Common/ui/TabBar.h"
#include "Gui/Windows/SettingsRowStack.h"

#include <memory>
#include <vector>

/** The shape of the project settings and device configuration windows: a tab bar, a line
    under it, and per tab a stack of settings rows of which only the current tab's shows.
    Every tab's rows start at the same place under the line; one Tab order runs through the
    rows of every tab, hidden ones included (hidden controls are skipped). Message thread
    only. */
class TabbedSettingsContent : public juce::Component
{
public:
    ~TabbedSettingsContent() override;

    /** The id of the tab whose rows show. */
    int getCurrentTabId() const noexcept { return currentTab; }
    TabBar& getTabBar() noexcept { return tabBar; }
    const Separator& getTabSeparator() const noexcept { return separator; }
    /** The rows of the tab with that index, in the order the tabs were added. */
    const SettingsRowStack& getTabRows (size_t index) const { return *tabs[index]; }
    FocusTraversalController& getTabOrder() noexcept { return tabOrder; }

    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    TabbedSettingsContent();

    /** A new tab; ids are the tabs' indices. Its rows get the label width. */
    SettingsRowStack& addTab (const juce::String& label, int labelWidth);

    /** After the last row: gives the bar its tabs, separates every tab's rows, builds the Tab
        order over all of them and shows the first tab. */
    void finishTabs();

    /** Stores the tab and makes exactly its rows visible. */
    void showTab (int id);

private:
    FocusTraversalController tabOrder;
    TabBar tabBar;
    Separator separator;
    std::vector<TabBarItem> tabItems;
    std::vector<std::unique_ptr<SettingsRowStack>> tabs;
    int currentTab = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabbedSettingsContent)
};
