#pragma once

#include <juce_core/juce_core.h>

/** Persistence operations report a failure as false (or an empty result) plus one fixed
    message in an optional error text. Writes the message when the text is given and
    returns false, so a failing branch reads `return failWith (error, "...")`. Any thread. */
inline bool failWith (juce::String* error, const juce::String& message)
{
    if (error != nullptr)
        *error = message;
    return false;
}
