/*
 * Wraps a selectable list in a labelled settings row: the list's change is passed on to the row's
 * onChange, and the list's width is fixed at construction from its item labels. The factories
 * supply the keys that callers compare against.
 */
#include "Gui/Windows/FadeShapeRow.h"

FadeShapeRow::FadeShapeRow (const juce::String& label, const std::vector<SelectableList::Item>& items)
    : StandardParameterRow (label)
{
    // The longest label sets the width: "Equal Power" has 11 characters, giving 40 + 7 * 11 = 117
    // px, and "S-Curve" has 7, giving 89 px.
    int longest = 0;
    for (const auto& item : items)
        longest = juce::jmax (longest, item.label.length());
    preferredListWidth = 40 + 7 * longest;
    list.setItems (items);
    // onChange is tested when a choice is made, so it may be assigned after construction.
    list.comboBox.onChange = [this]
    {
        if (onChange)
            onChange();
    };
    addAndMakeVisible (list);
}

FadeShapeRow::~FadeShapeRow() = default;

std::unique_ptr<FadeShapeRow> FadeShapeRow::forFadeShape (const juce::String& label)
{
    return std::make_unique<FadeShapeRow> (label, std::vector<SelectableList::Item> { { "linear", "Linear" },
                                                                                      { "s_curve", "S-Curve" } });
}

std::unique_ptr<FadeShapeRow> FadeShapeRow::forCrossfadeShape (const juce::String& label)
{
    return std::make_unique<FadeShapeRow> (label, std::vector<SelectableList::Item> { { "equal_power", "Equal Power" },
                                                                                      { "equal_gain", "Equal Gain" } });
}

juce::String FadeShapeRow::getValue() const { return list.getSelectedKey(); }

void FadeShapeRow::setValue (const juce::String& key, juce::NotificationType notification)
{
    list.setSelectedKey (key, notification);
}

void FadeShapeRow::resized()
{
    const auto area = controlArea();
    // Centres the 24 px list vertically: a 32 px control area leaves 4 px above it.
    list.setBounds (area.getX(), area.getY() + (area.getHeight() - 24) / 2, preferredListWidth, 24);
}
