#pragma once

#include "Gui/Windows/FadeShapeRow.h"
#include "Gui/Windows/SettingsRowStack.h"

#include <memory>
#include <vector>

class UserPreferences;

/** The "Editing" preferences: edit mode and tool, nudge values, grid, automation following
    edits, and the default fade and crossfade shapes. Tab moves through the first six rows;
    the three shape rows follow them in the layout. Message thread only. */
class EditingSettingsPanel : public juce::Component
{
public:
    explicit EditingSettingsPanel (UserPreferences& preferences);
    ~EditingSettingsPanel() override;

    const SettingsRowStack& getRows() const noexcept { return rows; }
    /** "Default fade in", "Default fade out", "Default crossfade". */
    FadeShapeRow& getFadeRow (size_t index) const { return *fadeRows[index]; }
    FocusTraversalController& getTabOrder() noexcept { return tabOrder; }

    void resized() override;

private:
    FocusTraversalController tabOrder;
    SettingsRowStack rows;
    std::vector<std::unique_ptr<FadeShapeRow>> fadeRows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditingSettingsPanel)
};
