/*
 * Passes each query straight to the automation manager and keeps no value itself, so the answer is
 * the manager's at that moment.
 */
#include "Gui/Components/Track/Automation/EditAutomationValueProviderAdapter.h"

#include "Automation/AutomationManager.h"
#include "Model/Edit.h"

EditAutomationValueProviderAdapter::EditAutomationValueProviderAdapter (Edit& e) : edit (e) {}

EditAutomationValueProviderAdapter::~EditAutomationValueProviderAdapter() = default;

std::optional<float> EditAutomationValueProviderAdapter::getAutomationDrivenValue (const ParameterId& id) const
{
    return edit.getAutomationManager().getAutomationDrivenValue (id);
}
