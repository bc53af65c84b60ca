#pragma once

#include "Gui/Components/Common/ui/ModalPanel.h"
#include "Gui/Components/Common/ui/RoundedButton.h"

class Edit;

// The export-template call-out. Stand-in: its title and "Cancel". Message thread only.

class ExportTemplateCallOut : public ModalPanel
{
public:
    explicit ExportTemplateCallOut (Edit& edit);
    ~ExportTemplateCallOut() override;

    int getMinWidth() const override { return 360; }
    int getPreferredContentHeight() const override { return 40; }
    int getFooterHeight() const override { return 32; }
    juce::String getTitle() const override { return "Export Template"; }
    void contentPaint (juce::Graphics&, juce::Rectangle<int>) override {}
    void contentResize (juce::Rectangle<int>) override {}
    void resizeFooter (juce::Rectangle<int> area) override;

private:
    RoundedButton cancelButton {"Cancel", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportTemplateCallOut)
};
