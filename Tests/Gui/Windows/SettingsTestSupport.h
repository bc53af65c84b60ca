#pragma once

#include "Gui/Windows/SettingsRowStack.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Driving settings rows as a user does, for the preference, project and device tests: a
// choice in a dropdown, a click on a checkbox, keystrokes in a text field (each one through
// the field's policy, its change message delivered). Message thread (the test thread).

namespace settingstest
{
/** Chooses the key, clicks the box to "true" or "false", or types the text over the
    field's whole content one character at a time. */
inline void enter (BasicSettingComponent& row, const juce::String& input)
{
    if (auto* list = row.getDropdown())
        list->setSelectedKey (input, juce::sendNotificationSync);
    else if (auto* box = row.getCheckbox())
        box->setToggleState (input == "true", juce::sendNotificationSync);
    else if (auto* editor = row.getTextEditor())
    {
        editor->selectAll();
        if (input.isEmpty())
            editor->keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
        for (int i = 0; i < input.length(); ++i)
        {
            editor->insertTextAtCaret (input.substring (i, i + 1));
            test::runPostedMessages();
        }
        test::runPostedMessages(); // the backspace's, when nothing was typed
    }
}

/** The row with the label; fails the test when there is none. */
inline BasicSettingComponent* findRow (const SettingsRowStack& rows, const juce::String& label)
{
    for (const auto& row : rows.getRows())
        if (row->getLabel() == label)
            return row.get();
    ADD_FAILURE() << "no row " << label;
    return nullptr;
}

/** One row of a panel's table: what it shows, what the user enters and what the model then
    holds, as text. */
struct RowCase
{
    const char* label;
    const char* shown;
    const char* entered;
    std::function<juce::String()> stored;
    const char* expected;
};

/** Checks every row of the table: shown value, then the write of what was entered. */
inline void checkRows (const SettingsRowStack& rows, const std::vector<RowCase>& cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto* row = findRow (rows, c.label);
        if (row == nullptr)
            continue;
        EXPECT_EQ (row->getValue(), c.shown);
        enter (*row, c.entered);
        EXPECT_EQ (c.stored(), c.expected);
    }
}

/** The labels of the rows in order. */
inline std::vector<juce::String> labelsOf (const SettingsRowStack& rows)
{
    std::vector<juce::String> labels;
    for (const auto& row : rows.getRows())
        labels.push_back (row->getLabel());
    return labels;
}

/** A tree's whole content, to tell that building a window wrote nothing. */
inline juce::String snapshot (const juce::ValueTree& tree) { return tree.toXmlString(); }
} // namespace settingstest
