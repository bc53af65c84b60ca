/*
 * Asks for a name and hands it, trimmed, to a callback as the panel closes. Every text change
 * updates the OK button, while Return and OK both end in triggerPrimaryAction, and Escape and
 * Cancel both end in requestClose. Tab is caught in the text field and in the panel itself, and
 * both routes meet in moveFocus.
 */
#include "Gui/Panels/AuxBus/AddAuxBusModal.h"

#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/IModalPanelHost.h"
#include "Gui/Components/Common/ui/PrimaryContainer.h"

AddAuxBusModal::AddAuxBusModal (OnCreate onCreateToUse) : onCreate (std::move (onCreateToUse))
{
    nameField.setFont (Fonts::p (12.0f, Fonts::regular));
    nameField.onTextChange = [this] { refreshPrimaryActionState(); };
    nameField.onReturnKey = [this] { triggerPrimaryAction(); };
    nameField.onEscapeKey = [this] { requestClose(); };
    nameField.onTabRequested = [this] (bool shift) { moveFocus (shift); };
    cancelButton.onClick = [this] { requestClose(); };
    okButton.onClick = [this] { triggerPrimaryAction(); };
    // Only the name field takes part in Tab traversal; the two buttons are left out.
    focusTraversal.setComponents ({&nameField});
    for (auto* child : std::initializer_list<juce::Component*> {&nameField, &cancelButton, &okButton})
        addAndMakeVisible (child);
    // OK is constructed disabled while the field already holds "Reverb", so this first call is
    // what enables it.
    refreshPrimaryActionState();
}

AddAuxBusModal::~AddAuxBusModal() = default;

void AddAuxBusModal::refreshPrimaryActionState()
{
    okButton.setState (nameField.getText().trim().isEmpty() ? RoundedButton::State::disabled
                                                            : RoundedButton::State::normal);
}

void AddAuxBusModal::contentPaint (juce::Graphics& g, juce::Rectangle<int> area)
{
    PrimaryContainer::paintContainer (g, area, {});
}

void AddAuxBusModal::contentResize (juce::Rectangle<int> area)
{
    const auto r = PrimaryContainer::getContentBounds (area, false).reduced (8);
    nameField.setBounds (r.withHeight (std::min (32, r.getHeight())));
}

void AddAuxBusModal::paintFooter (juce::Graphics& g, juce::Rectangle<int> area)
{
    paintStandardFooter (g, area);
}

void AddAuxBusModal::resizeFooter (juce::Rectangle<int> area)
{
    layoutStandardFooterButtons (area, cancelButton, okButton);
}

void AddAuxBusModal::focusInitialField()
{
    focusTraversal.focusFirst();
}

void AddAuxBusModal::triggerPrimaryAction()
{
    // Return gets here without passing through the OK button, so its disabled state is no
    // protection and the blank check is repeated.
    const auto name = nameField.getText().trim();
    if (name.isEmpty())
        return;
    // The closure copies the name and the callback and captures no pointer to the panel, so it
    // needs none of the panel's members when it runs.
    answerThenClose (
        [name, callback = onCreate]
        {
            if (callback)
                callback (name);
        });
}

void AddAuxBusModal::moveFocus (bool backwards)
{
    // With the focus outside the panel, or nowhere, there is no position to step from, so
    // traversal starts at the name field.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr && isParentOf (focused))
        focusTraversal.focusNext (focused, backwards);
    else
        focusInitialField();
}

bool AddAuxBusModal::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        moveFocus (key.getModifiers().isShiftDown());
        return true;
    }
    return ModalPanel::keyPressed (key);
}

void showAddAuxBusModal (IModalPanelHost& host, AddAuxBusModal::OnCreate onCreate)
{
    host.showModalPanel (std::make_unique<AddAuxBusModal> (std::move (onCreate)));
}
