#pragma once

// Test helpers (message thread): a plug-in's settings as the values of its parameters.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <vector>

namespace test
{
/** The value of every parameter a user can set: those a plug-in keeps read-only report the
    block size or rate it runs at, or a meter, and are no settings. */
inline std::vector<float> settingsOf (juce::AudioPluginInstance& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        if (parameter->isAutomatable())
            values.push_back (parameter->getValue());
    return values;
}

/** The same settings: every value within 1e-6 of its range (a plug-in may keep its values
    as text, rounded). */
inline ::testing::AssertionResult sameSettings (const std::vector<float>& actual, const std::vector<float>& expected)
{
    bool same = actual.size() == expected.size();
    for (size_t i = 0; same && i < actual.size(); ++i)
        same = std::abs (actual[i] - expected[i]) <= 1.0e-6f;
    if (same)
        return ::testing::AssertionSuccess();
    juce::StringArray texts;
    for (const auto* values : {&actual, &expected})
    {
        juce::StringArray numbers;
        for (const auto value : *values)
            numbers.add (juce::String (value, 9));
        texts.add ("{" + numbers.joinIntoString (", ") + "}");
    }
    return ::testing::AssertionFailure() << texts[0] << " is not " << texts[1];
}
} // namespace test
