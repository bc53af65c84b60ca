#pragma once

#include "Gui/Components/Common/ui/EditableText.h"
#include "Gui/Components/Common/ui/FocusTraversalController.h"
#include "Gui/Components/Common/ui/ModalPanel.h"
#include "Gui/Components/Common/ui/RoundedButton.h"

#include <functional>

class IModalPanelHost;

/** The "Add send" panel: the user names a new aux bus family ("Reverb" at every opening) and
    OK or Return hands the trimmed name to the callback, which creates it. A blank name keeps
    OK disabled; Escape and Cancel close without a call. Whether the name is taken is the
    family model's business: it makes it unique.

    Message thread only.
*/
class AddAuxBusModal : public ModalPanel
{
public:
    using OnCreate = std::function<void (const juce::String&)>;

    explicit AddAuxBusModal (OnCreate onCreate);
    ~AddAuxBusModal() override;

    /** OK is disabled while the trimmed name is empty. */
    void refreshPrimaryActionState();

    EditableText& getNameField() noexcept { return nameField; }
    RoundedButton& getOkButton() noexcept { return okButton; }
    RoundedButton& getCancelButton() noexcept { return cancelButton; }

    //==============================================================================
    int getMinWidth() const override { return 320; }
    int getPreferredContentHeight() const override { return 54; }
    int getFooterHeight() const override { return 32; }
    juce::String getTitle() const override { return "Add send"; }
    void contentPaint (juce::Graphics& g, juce::Rectangle<int> area) override;
    void contentResize (juce::Rectangle<int> area) override;
    void paintFooter (juce::Graphics& g, juce::Rectangle<int> area) override;
    void resizeFooter (juce::Rectangle<int> area) override;
    /** Focuses the name, whose focus rule selects it all: typing replaces "Reverb". */
    void focusInitialField() override;
    /** The trimmed name to the callback, then close; nothing for a blank name. */
    void triggerPrimaryAction() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void moveFocus (bool backwards);

    OnCreate onCreate;
    EditableText nameField {"Reverb"};
    RoundedButton cancelButton {"Cancel", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f};
    RoundedButton okButton {"OK", RoundedButton::State::disabled, RoundedButton::ButtonType::primary, 12.0f};
    FocusTraversalController focusTraversal;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddAuxBusModal)
};

/** Shows a new "Add send" panel over the host, which owns it until it closes. */
void showAddAuxBusModal (IModalPanelHost& host, AddAuxBusModal::OnCreate onCreate);
