#pragma once

#include "Automation/ParameterId.h"

#include <optional>

/** The value automation currently drives a parameter to, in the parameter's own range.

    Message thread only.
*/
class IAutomationValueProvider
{
public:
    virtual ~IAutomationValueProvider() = default;

    /** Empty when the parameter has no definition or lane. */
    virtual std::optional<float> getAutomationDrivenValue (const ParameterId& id) const = 0;
};
