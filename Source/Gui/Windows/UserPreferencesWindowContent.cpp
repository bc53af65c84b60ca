/*
 * Lays four settings panels over the same area and shows the one whose tab is current. A click
 * arrives as an int id, is cast to SettingsTab and goes through onTabClicked to
 * updatePanelVisibility. The mixing panel and the stem colour picker share one modal layer that
 * covers the whole window. The panels receive the preferences by reference and keep no copy here
 * to apply later.
 */
#include "Gui/Windows/UserPreferencesWindowContent.h"

#include "Debug/PaintProbe.h"
#include "Gui/Windows/ColorPickerCallOut.h"

// The mixing panel takes a reference to modalLayer, which is declared before it and so is already
// constructed.
UserPreferencesWindowContent::UserPreferencesWindowContent (UserPreferences& preferences, const PluginCatalog& catalogue)
    : interfacePanel (preferences), transportPanel (preferences), editingPanel (preferences),
      mixingPanel (preferences, modalLayer, catalogue)
{
    // These ids are cast straight to SettingsTab on a click, so they must equal the enum's values.
    tabBar.setTabs ({ { 0, "Interface" }, { 1, "Transport" }, { 2, "Editing" }, { 3, "Mixing" } });
    tabBar.setOnTabClicked ([this] (int id) { onTabClicked ((SettingsTab) id); });

    // Later children lie in front of earlier ones, so the modal layer comes last to cover the bar
    // and the panels.
    for (auto* child : std::initializer_list<juce::Component*> { &tabBar, &separator, &interfacePanel, &transportPanel,
                                                                 &editingPanel, &mixingPanel, &modalLayer })
        addAndMakeVisible (child);

    // Each pick reaches the stem's row at once; closing the picker changes nothing more.
    interfacePanel.setColorPickerProvider (
        [this] (juce::Colour current, std::function<void (juce::Colour)> onPicked)
        { modalLayer.showModalPanel (std::make_unique<ColorPickerCallOut> (current, std::move (onPicked), nullptr)); });

    // The loop above made all four panels visible; this hides all but the current one.
    updatePanelVisibility (currentTab);
    // The change from an empty size runs resized, which gives the children their first bounds.
    setSize (getPreferredWidth(), getPreferredHeight());
}

UserPreferencesWindowContent::~UserPreferencesWindowContent() = default;

void UserPreferencesWindowContent::onTabClicked (SettingsTab tab)
{
    currentTab = tab;
    updatePanelVisibility (tab);
}

void UserPreferencesWindowContent::updatePanelVisibility (SettingsTab tab)
{
    interfacePanel.setVisible (tab == SettingsTab::Interface);
    transportPanel.setVisible (tab == SettingsTab::Transport);
    editingPanel.setVisible (tab == SettingsTab::Editing);
    mixingPanel.setVisible (tab == SettingsTab::Mixing);
}

void UserPreferencesWindowContent::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("UserPreferencesWindowContent", *this, g);
    g.fillAll (juce::Colour (0xff1a171c));
}

void UserPreferencesWindowContent::resized()
{
    const int w = getWidth(), h = getHeight();
    tabBar.setBounds (0, 0, w, 36);
    separator.setBounds (0, tabBar.getBottom(), w, 1);
    // At 480 x 520 the line lies at y = 36 and the panels start at 45, each 448 wide and 475 high.
    // The jmax calls keep a very small window from giving negative sizes.
    const int top = separator.getBottom() + 8;
    for (auto* panel : std::initializer_list<juce::Component*> { &interfacePanel, &transportPanel, &editingPanel, &mixingPanel })
        panel->setBounds (16, top, juce::jmax (0, w - 32), juce::jmax (0, h - top));
    modalLayer.setBounds (getLocalBounds());
}
