#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The row of text tabs at the top of the settings windows: labels side by side, the hovered
// and selected ones brighter, the selected one underlined in the accent colour. Reports a
// click on another tab by its id. Transparent. Message thread only.

struct TabBarItem
{
    int id = -1;
    juce::String label;
};

class TabBar : public juce::Component
{
public:
    TabBar();
    ~TabBar() override;

    /** Replaces the tabs; selects the first when nothing is selected yet (no callback). */
    void setTabs (std::vector<TabBarItem> tabs);

    /** Any id, also one no tab has (then none shows as selected); no callback. */
    void setSelectedTab (int id);
    int getSelectedTabId() const noexcept { return selectedTabId; }
    int getHoveredTabId() const noexcept { return hoveredTabId; }

    void setOnTabClicked (std::function<void (int)> callback) { onTabClicked = std::move (callback); }

    /** The horizontal padding comes from the second argument; the first has no effect. */
    void setPadding (int unused, int horizontal);

    /** The first laid-out tab containing the point; -1 when none. */
    int tabIdAt (juce::Point<int> point) const;

    /** The laid-out bounds of each tab in order. */
    std::vector<juce::Rectangle<int>> getTabBounds() const;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    struct LaidOutTab
    {
        int id;
        juce::String label;
        juce::Rectangle<int> bounds;
    };

    void layoutTabs();

    std::vector<TabBarItem> tabs;
    std::vector<LaidOutTab> layout;
    std::function<void (int)> onTabClicked;
    int selectedTabId = -1;
    int hoveredTabId = -1;
    int horizontalPadding = 12;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabBar)
};
