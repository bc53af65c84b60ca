#include "Gui/Windows/AddVideoCallOut.h"

AddVideoCallOut::AddVideoCallOut (Edit& editToUse, OnAdd onAddToUse) : edit (editToUse), onAdd (std::move (onAddToUse))
{
    addAndMakeVisible (cancelButton);
    cancelButton.onClick = [this] { triggerSecondaryAction(); };
}

AddVideoCallOut::~AddVideoCallOut() = default;

void AddVideoCallOut::resizeFooter (juce::Rectangle<int> area)
{
    cancelButton.setBounds (area.reduced (8, 4).removeFromRight (100));
}
