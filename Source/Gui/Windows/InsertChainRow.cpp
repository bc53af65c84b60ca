/*
 * Shows and edits an insert chain without keeping a copy of it. Removal reads the chain, drops its
 * last entry, writes it back and reads it again for the label. Adding only passes the request on,
 * so its handler must write the chain and call refresh() itself.
 */
#include "Gui/Windows/InsertChainRow.h"

#include "Gui/Windows/SettingsRowStack.h"

InsertChainRow::InsertChainRow (const juce::String& label, Getter getterToUse, Setter setterToUse)
    : getter (std::move (getterToUse)), setter (std::move (setterToUse))
{
    styleSettingsLabel (nameLabel, label, juce::Justification::centredRight);
    styleSettingsLabel (chainLabel, {}, juce::Justification::centredLeft);
    for (auto* child : std::initializer_list<juce::Component*> { &nameLabel, &chainLabel, &removeButton, &addButton })
        addAndMakeVisible (child);

    removeButton.onClick = [this]
    {
        auto chain = getter ? getter() : std::vector<juce::String>();
        // pop_back() on an empty vector is undefined, so an empty chain, or a missing getter, ends
        // here and nothing is written.
        if (chain.empty())
            return;
        chain.pop_back();
        if (setter)
            setter (chain);
        refresh();
    };
    addButton.onClick = [this]
    {
        if (onAddRequested)
            onAddRequested (addButton.getScreenBounds());
    };
    refresh();
}

InsertChainRow::~InsertChainRow() = default;

void InsertChainRow::refresh()
{
    juce::StringArray names;
    if (getter)
        for (const auto& name : getter())
            names.add (name);
    chainLabel.setText (names.joinIntoString (", "), juce::dontSendNotification);
}

void InsertChainRow::resized()
{
    const int w = getWidth(), h = getHeight();
    nameLabel.setBounds (0, 0, 200, h);
    // For a width of 500 the chain ends at 440, and the buttons start at 448 and 476.
    chainLabel.setBounds (212, 0, juce::jmax (0, w - 272), h);
    removeButton.setBounds (w - 52, (h - 24) / 2, 24, 24);
    addButton.setBounds (w - 24, (h - 24) / 2, 24, 24);
}
