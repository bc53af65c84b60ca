#pragma once

#include "Gui/Windows/SettingsRowStack.h"
#include "Gui/Windows/StemColorRow.h"

#include <array>
#include <memory>

class UserPreferences;

/** The "Interface" preferences: the colour mode and the seven stems' default colours. No
    Tab order. Message thread only. */
class InterfaceSettingsPanel : public juce::Component
{
public:
    explicit InterfaceSettingsPanel (UserPreferences& preferences);
    ~InterfaceSettingsPanel() override;

    /** Every stem row opens its colour picker through the provider. */
    void setColorPickerProvider (const StemColorRow::ColorPickerProvider& provider);

    BasicSettingComponent& getColorModeRow() const { return *rows.getRows().front(); }
    StemColorRow& getStemRow (StemType stem) const { return *stemRows[(size_t) stem]; }
    const Separator& getSeparator() const noexcept { return separator; }
    const juce::Label& getStemColorsLabel() const noexcept { return stemColorsLabel; }

    void resized() override;

private:
    SettingsRowStack rows;
    Separator separator;
    juce::Label stemColorsLabel;
    std::array<std::unique_ptr<StemColorRow>, 7> stemRows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InterfaceSettingsPanel)
};
