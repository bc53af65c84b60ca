#pragma once

#include "Automation/ParameterId.h"

#include <optional>

/** Reads and writes the live value of an automatable parameter by its ParameterId.

    Message thread, unless an implementation says otherwise.
*/
class IParameterValueAccessor
{
public:
    virtual ~IParameterValueAccessor() = default;

    /** The parameter's current value; empty when it cannot be reached. */
    virtual std::optional<float> getValue (const ParameterId& id) const = 0;

    /** Sets the parameter's value; false when it cannot be reached. */
    virtual bool setValue (const ParameterId& id, float value) = 0;
};
