#pragma once

#include "Gui/Components/Common/ui/LocalModalLayer.h"
#include "Gui/Components/Common/ui/TabBar.h"
#include "Gui/Windows/EditingSettingsPanel.h"
#include "Gui/Windows/InterfaceSettingsPanel.h"
#include "Gui/Windows/MixingSettingsPanel.h"
#include "Gui/Windows/Separator.h"
#include "Gui/Windows/TransportSettingsPanel.h"

#include <cstdint>

class PluginCatalog;
class UserPreferences;

/** The tabs of the "User Preferences" window; each tab's id is its index. */
enum class SettingsTab : int32_t
{
    Interface = 0, ///< "Interface"
    Transport = 1, ///< "Transport"
    Editing = 2,   ///< "Editing"
    Mixing = 3     ///< "Mixing"
};

/** Content of the "User Preferences" window: a tab bar over four panels of settings rows,
    of which the current tab's alone is visible, and a modal layer over everything in which
    the stem colour picker and the plug-in picker appear. Every row writes the preferences
    the moment it changes; there is no OK, Cancel or undo. Switching tabs only changes
    visibility. Message thread only. */
class UserPreferencesWindowContent : public juce::Component
{
public:
    /** The preferences and the catalogue must outlive the window. */
    UserPreferencesWindowContent (UserPreferences& preferences, const PluginCatalog& catalogue);
    ~UserPreferencesWindowContent() override;

    int getPreferredWidth() const noexcept { return 480; }
    int getPreferredHeight() const noexcept { return 520; }
    juce::String getWindowTitle() const { return "User Preferences"; }

    /** Stores the tab and shows its panel. */
    void onTabClicked (SettingsTab tab);
    /** Exactly the tab's panel is visible. */
    void updatePanelVisibility (SettingsTab tab);
    SettingsTab getCurrentTab() const noexcept { return currentTab; }

    LocalModalLayer& getModalLayer() noexcept { return modalLayer; }
    TabBar& getTabBar() noexcept { return tabBar; }
    InterfaceSettingsPanel& getInterfacePanel() noexcept { return interfacePanel; }
    TransportSettingsPanel& getTransportPanel() noexcept { return transportPanel; }
    EditingSettingsPanel& getEditingPanel() noexcept { return editingPanel; }
    MixingSettingsPanel& getMixingPanel() noexcept { return mixingPanel; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    LocalModalLayer modalLayer;
    TabBar tabBar;
    Separator separator;
    InterfaceSettingsPanel interfacePanel;
    TransportSettingsPanel transportPanel;
    EditingSettingsPanel editingPanel;
    MixingSettingsPanel mixingPanel;
    SettingsTab currentTab = SettingsTab::Interface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserPreferencesWindowContent)
};
