#include "Gui/Panels/ContextualSection.h"

ContextualSection::ContextualSection (Edit&, IRuntimeGraphActions&, PluginEditorWindowsManager&, ModalPanelsManager&,
                                      SelectionManager&, IAutomationGestureInput&, IAutomationValueProvider&)
{
}

ContextualSection::~ContextualSection() = default;
