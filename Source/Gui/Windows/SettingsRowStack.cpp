/*
 * Builds, shows and places a column of settings rows inside a component it does not own. A row
 * enters through add, which keeps it, or through addToLayout, which keeps only a pointer; both
 * append to one layout list, whose order is the order on screen. The separators are made from that
 * list once it is complete, and layOut then pairs separator i with row i. Tab handling covers only
 * the rows given to add.
 */
#include "Gui/Windows/SettingsRowStack.h"

#include "Gui/Components/Common/ui/Fonts.h"

#include <cmath>

SettingsRowStack::SettingsRowStack (juce::Component& ownerToUse, int labelWidthToUse)
    : owner (ownerToUse), labelWidth (labelWidthToUse)
{
}

SettingsRowStack::~SettingsRowStack()
{
    // Rows from addToLayout are left alone: this stack neither owns them nor made them children.
    for (auto& separator : separators)
        owner.removeChildComponent (separator.get());
    for (auto& row : rows)
        owner.removeChildComponent (row.get());
}

BasicSettingComponent& SettingsRowStack::add (std::unique_ptr<BasicSettingComponent> row, const juce::String& shownValue,
                                              Writer write, std::shared_ptr<ITextInputPolicy> policy)
{
    // Taken before the move below empties the pointer. The row itself stays in place when the
    // vector grows, so the callback may keep this reference.
    auto& added = *row;
    added.setLabelWidth (labelWidth);
    owner.addAndMakeVisible (added);
    rows.push_back (std::move (row));
    layoutRows.push_back (&added);
    if (policy != nullptr)
        added.setInputPolicy (std::move (policy));
    added.setValue (shownValue, juce::dontSendNotification);
    // Set after the value was shown: building a panel writes nothing.
    added.onChange = [&added, write = std::move (write)]
    {
        // An empty writer gives a row that shows its value and stores nothing.
        if (write)
            write (added);
    };
    return added;
}

void SettingsRowStack::addToLayout (juce::Component& row)
{
    layoutRows.push_back (&row);
}

void SettingsRowStack::addSeparators()
{
    // Starting at 1 gives one separator fewer than rows: four rows get three, one row or none gets
    // none. A second call would append another set and put a line under the last row too.
    for (size_t i = 1; i < layoutRows.size(); ++i)
    {
        separators.push_back (std::make_unique<Separator>());
        owner.addAndMakeVisible (*separators.back());
    }
}

std::vector<juce::Component*> SettingsRowStack::getFocusableControls() const
{
    std::vector<juce::Component*> controls;
    // A row without a focusable control is left out of the list.
    for (const auto& row : rows)
        if (auto* control = row->getFocusableControl())
            controls.push_back (control);
    return controls;
}

void SettingsRowStack::bindTabs (FocusTraversalController& order)
{
    // The callback keeps a reference to the order and the control found now, so the order must
    // live as long as the rows can report Tab.
    for (auto& row : rows)
        row->setOnTabRequested ([&order, control = row->getFocusableControl()] (bool backwards)
                                { order.focusNext (control, backwards); });
}

void SettingsRowStack::setTabOrder (FocusTraversalController& order)
{
    order.setComponents (getFocusableControls());
    bindTabs (order);
}

int SettingsRowStack::layOut (int x, int y, int width) const
{
    // Three rows from y = 8 with two separators: rows at 8, 41 and 74, lines at 40 and 73, and 106
    // is returned. Visibility is not looked at, so hidden rows keep their space.
    for (size_t i = 0; i < layoutRows.size(); ++i)
    {
        layoutRows[i]->setBounds (x, y, width, rowHeight);
        if (i < separators.size())
        {
            separators[i]->setBounds (x, y + rowHeight, width, 1);
            y += rowHeight + 1;
        }
        else
            y += rowHeight;
    }
    return y;
}

void SettingsRowStack::setVisible (bool visible)
{
    for (auto* row : layoutRows)
        row->setVisible (visible);
    for (auto& separator : separators)
        separator->setVisible (visible);
}

void styleSettingsLabel (juce::Label& label, const juce::String& text, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (Fonts::p (14.0f, Fonts::regular));
    label.setColour (juce::Label::textColourId, juce::Colour (0xff8e8694));
    label.setJustificationType (justification);
}

juce::String settingsFloatText (float value)
{
    // JUCE 7 writes a whole number without a point ("1"); the rows show it with one ("1.0").
    auto text = juce::String (value);
    // Text with an exponent and the text for infinity or NaN stay as they are, since a suffix
    // would garble them. So 250 becomes "250.0" and 2.5 stays "2.5".
    if (std::isfinite (value) && ! text.containsAnyOf (".eE"))
        text << ".0";
    return text;
}
