#pragma once

#include "Gui/Components/Common/ui/BasicSettingComponent.h"
#include "Gui/Components/Common/ui/FocusTraversalController.h"
#include "Gui/Windows/Separator.h"

#include <functional>
#include <memory>
#include <vector>

/** The pattern every settings panel and settings window follows: rows built one at a time,
    each showing the model's value without notification before its change callback is set
    (so building writes nothing), then a separator per gap between rows, a Tab order over
    the rows' controls, and the stacked layout (32 px rows, each but the last with a 1 px
    separator under it). The stack owns its setting rows and separators; other rows (a
    panel's special rows) take part in the layout and the separators only.

    Message thread only.
*/
class SettingsRowStack
{
public:
    /** Reads the row and writes the model. */
    using Writer = std::function<void (const BasicSettingComponent&)>;

    static constexpr int rowHeight = 32;

    /** Rows and separators become children of the owner; every row's label is that wide. */
    SettingsRowStack (juce::Component& owner, int labelWidth);
    ~SettingsRowStack();

    /** Adds the row: its label width, the policy (for text rows), the shown value without
        notification, then the writer as its change callback. */
    BasicSettingComponent& add (std::unique_ptr<BasicSettingComponent> row, const juce::String& shownValue,
                                Writer write, std::shared_ptr<ITextInputPolicy> policy = {});

    /** A row the owner keeps itself: laid out and separated with the others, not in the Tab
        order. */
    void addToLayout (juce::Component& row);

    /** One separator per gap between two rows of the layout; call once, after the last row. */
    void addSeparators();

    /** The rows' focusable controls in row order. */
    std::vector<juce::Component*> getFocusableControls() const;

    /** Tab and Shift-Tab in every setting row move through the order. */
    void bindTabs (FocusTraversalController& order);

    /** Gives the order the rows' controls and binds Tab to it. */
    void setTabOrder (FocusTraversalController& order);

    /** Stacks the layout from (x, y) at the width; returns the y under the last row. */
    int layOut (int x, int y, int width) const;

    /** Shows or hides every row and separator. */
    void setVisible (bool visible);

    const std::vector<std::unique_ptr<BasicSettingComponent>>& getRows() const noexcept { return rows; }
    const std::vector<std::unique_ptr<Separator>>& getSeparators() const noexcept { return separators; }
    const std::vector<juce::Component*>& getLayoutRows() const noexcept { return layoutRows; }

private:
    juce::Component& owner;
    int labelWidth;
    std::vector<std::unique_ptr<BasicSettingComponent>> rows;
    std::vector<juce::Component*> layoutRows;
    std::vector<std::unique_ptr<Separator>> separators;

    JUCE_DECLARE_NON_COPYABLE (SettingsRowStack)
};

/** Styles a label of the settings panels (a row's name, a group's heading): the text in
    the 14 px regular face, in the secondary text colour (ff8e8694). */
void styleSettingsLabel (juce::Label& label, const juce::String& text, juce::Justification justification);

/** The text a settings row shows for a float: the framework's shortest conversion, a whole
    number keeping one decimal place (1 shows as 1.0, -10 as -10.0). */
juce::String settingsFloatText (float value);
