#pragma once

#include "Gui/Windows/SettingsRowStack.h"

class UserPreferences;

/** The "Transport" preferences: fast-forward speed, pre-roll, fade-in, whether playback
    matches the selection and the cursor follows it, and window scrolling. Tab moves through
    all six rows. Message thread only. */
class TransportSettingsPanel : public juce::Component
{
public:
    explicit TransportSettingsPanel (UserPreferences& preferences);
    ~TransportSettingsPanel() override;

    const SettingsRowStack& getRows() const noexcept { return rows; }
    FocusTraversalController& getTabOrder() noexcept { return tabOrder; }

    void resized() override;

private:
    FocusTraversalController tabOrder;
    SettingsRowStack rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportSettingsPanel)
};
