#pragma once

#include "Gui/Components/Common/ui/RoundedButton.h"

#include <functional>
#include <vector>

/** A default insert chain in the preferences: the row's name, the chain's plug-in names
    joined with ", ", "-" (removes the last plug-in) and "+" (asks the owner to add one).
    It reads and writes the chain only through its getter and setter. Message thread only. */
class InsertChainRow : public juce::Component
{
public:
    using Getter = std::function<std::vector<juce::String>()>;
    using Setter = std::function<void (const std::vector<juce::String>&)>;

    InsertChainRow (const juce::String& label, Getter getter, Setter setter);
    ~InsertChainRow() override;

    /** Called by "+" with the button's screen bounds. */
    std::function<void (const juce::Rectangle<int>&)> onAddRequested;

    /** Shows the chain as the getter reads it now. */
    void refresh();

    const juce::Label& getNameLabel() const noexcept { return nameLabel; }
    const juce::Label& getChainLabel() const noexcept { return chainLabel; }
    RoundedButton& getRemoveButton() noexcept { return removeButton; }
    RoundedButton& getAddButton() noexcept { return addButton; }

    void resized() override;

private:
    Getter getter;
    Setter setter;
    juce::Label nameLabel;
    juce::Label chainLabel;
    RoundedButton removeButton {"-", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f};
    RoundedButton addButton {"+", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InsertChainRow)
};
