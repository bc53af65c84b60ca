#pragma once

#include "Gui/Components/Track/Automation/IAutomationValueProvider.h"

#include <juce_core/juce_core.h>

class Edit;

/** The edit's value provider: the automation manager's driven value, unchanged.

    Message thread only. The edit outlives it.
*/
class EditAutomationValueProviderAdapter : public IAutomationValueProvider
{
public:
    explicit EditAutomationValueProviderAdapter (Edit& edit);
    ~EditAutomationValueProviderAdapter() override;

    std::optional<float> getAutomationDrivenValue (const ParameterId& id) const override;

private:
    Edit& edit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditAutomationValueProviderAdapter)
};
