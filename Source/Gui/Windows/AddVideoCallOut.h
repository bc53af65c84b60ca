#pragma once

#include "Editing/VideoCommands.h"
#include "Gui/Components/Common/ui/ModalPanel.h"
#include "Gui/Components/Common/ui/RoundedButton.h"

#include <functional>

class Edit;

// The add-video call-out. Stand-in: its title and "Cancel". Message thread only.

class AddVideoCallOut : public ModalPanel
{
public:
    using OnAdd = std::function<bool (const AddVideoToProjectCommand::Request&)>;

    AddVideoCallOut (Edit& edit, OnAdd onAdd);
    ~AddVideoCallOut() override;

    int getMinWidth() const override { return 360; }
    int getPreferredContentHeight() const override { return 40; }
    int getFooterHeight() const override { return 32; }
    juce::String getTitle() const override { return "Add video"; }
    void contentPaint (juce::Graphics&, juce::Rectangle<int>) override {}
    void contentResize (juce::Rectangle<int>) override {}
    void resizeFooter (juce::Rectangle<int> area) override;

private:
    Edit& edit;
    OnAdd onAdd;
    RoundedButton cancelButton {"Cancel", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddVideoCallOut)
};
