#include "Gui/Windows/ExportTemplateCallOut.h"

ExportTemplateCallOut::ExportTemplateCallOut (Edit&)
{
    addAndMakeVisible (cancelButton);
    cancelButton.onClick = [this] { triggerSecondaryAction(); };
}

ExportTemplateCallOut::~ExportTemplateCallOut() = default;

void ExportTemplateCallOut::resizeFooter (juce::Rectangle<int> area)
{
    cancelButton.setBounds (area.reduced (8, 4).removeFromRight (100));
}
