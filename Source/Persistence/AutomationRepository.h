#pragma once

#include <juce_core/juce_core.h>

class Edit;

/** Turns an edit's committed automation points into the automation bucket's JSON value
    and back. */
class AutomationRepository
{
public:
    virtual ~AutomationRepository() = default;
    virtual juce::var serialize (const Edit& edit, juce::String* error = nullptr) const = 0;
    virtual bool deserialize (const juce::var& value, Edit& edit, juce::String* error = nullptr) const = 0;
};
