/*
 * Shows the color mode and one color row per stem type, and writes a newly chosen mode straight to
 * the preferences.
 */
#include "Gui/Windows/InterfaceSettingsPanel.h"

#include "Model/UserPreferences.h"

InterfaceSettingsPanel::InterfaceSettingsPanel (UserPreferences& preferences) : rows (*this, 200)
{
    using Mode = UserPreferences::ColorMode;
    rows.add (BasicSettingComponent::dropdown ("Color mode", { { "dark", "Dark" }, { "light", "Light" } }),
              preferences.getColorMode() == Mode::Light ? "light" : "dark",
              [&preferences] (const BasicSettingComponent& row)
              { preferences.setColorMode (row.getValue() == "light" ? Mode::Light : Mode::Dark); });
    addAndMakeVisible (separator);

    styleSettingsLabel (stemColorsLabel, "Default Stem Colors", juce::Justification::centredLeft);
    addAndMakeVisible (stemColorsLabel);

    for (const auto stem : kAllStemTypes)
    {
        // The enum value is the index, so stem values must stay within 0 to 6. The list must also
        // fill every slot, because resized() and setColorPickerProvider() dereference them all.
        auto& row = stemRows[(size_t) stem];
        row = std::make_unique<StemColorRow> (stem, preferences);
        addAndMakeVisible (*row);
    }
}

InterfaceSettingsPanel::~InterfaceSettingsPanel() = default;

void InterfaceSettingsPanel::setColorPickerProvider (const StemColorRow::ColorPickerProvider& provider)
{
    for (auto& row : stemRows)
        row->colorPickerProvider = provider;
}

void InterfaceSettingsPanel::resized()
{
    const int w = getWidth();
    rows.layOut (0, 0, w);
    // These offsets are fixed and ignore the height of the rows above, so another settings row
    // would mean moving them all. The third stem row (i = 2) starts at 125.
    separator.setBounds (0, 32, w, 1);
    stemColorsLabel.setBounds (0, 33, w, 28);
    for (size_t i = 0; i < stemRows.size(); ++i)
        stemRows[i]->setBounds (0, 61 + 32 * (int) i, w, 32);
}
