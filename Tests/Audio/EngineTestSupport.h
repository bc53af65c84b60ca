#pragma once

// For tests that make a whole AudioEngine: the device it opens is chosen through the
// environment (BRINDLEMOOR_AUDIO_DEVICE_TYPE / _NAME), which these helpers set for the
// life of a test.

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace enginetest
{
/** Sets an environment variable and restores its previous value (or its absence) when it
    goes. Message thread only; no other thread may read the environment meanwhile. */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* nameToSet, const juce::String& value) : name (nameToSet)
    {
        if (const char* current = std::getenv (name))
            previous = std::string (current);
        setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironmentVariable()
    {
        if (previous.has_value())
            setenv (name, previous->c_str(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironmentVariable)
};

/** Engines made while it lives open the device of that type and name (empty name: the
    type's default device). A type that does not exist, such as "none", opens no device. The
    JACK type is for a test that may use the run's JACK server: any other fails at once
    (test::useJackServer). */
class ScopedDeviceChoice
{
public:
    explicit ScopedDeviceChoice (const juce::String& typeName, const juce::String& deviceName = {})
        : type ("BRINDLEMOOR_AUDIO_DEVICE_TYPE", typeName), device ("BRINDLEMOOR_AUDIO_DEVICE_NAME", deviceName)
    {
        if (typeName.equalsIgnoreCase ("JACK"))
            if (const auto refusal = test::useJackServer(); refusal.isNotEmpty())
                ADD_FAILURE() << refusal;
    }

private:
    ScopedEnvironmentVariable type;
    ScopedEnvironmentVariable device;
};
} // namespace enginetest
