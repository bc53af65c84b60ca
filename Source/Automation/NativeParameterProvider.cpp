/*
 * Translates rows of the native parameter table into parameter definitions. The track parameter
 * policy decides which keys a track has and in what order; the table supplies the ranges and
 * defaults.
 */
#include "Automation/NativeParameterProvider.h"
#include "Automation/NativeParamDef.h"
#include "Automation/NativeParameterKeys.h"

NativeParameterProvider::ParameterDefinition NativeParameterProvider::makeDefinition (const juce::String& key)
{
    ParameterDefinition definition;
    // Set before the lookup so that an unknown key still comes back with a usable range.
    definition.range = juce::NormalisableRange<float> (0.0f, 1.0f, 0.0f, 1.0f, false);

    const auto* row = findNativeParamDef (key);
    if (row == nullptr)
        return definition;

    definition.key = row->key;
    definition.displayName = row->displayName;
    definition.range = juce::NormalisableRange<float> (row->rangeStart, row->rangeEnd, 0.0f, 1.0f, false);
    definition.defaultValue = row->defaultValue;
    definition.isDiscrete = row->key == NativeParameterKeys::mute;
    return definition;
}

std::vector<NativeParameterProvider::ParameterDefinition>
NativeParameterProvider::getTrackParameters (const TrackParameterContext& context)
{
    std::vector<ParameterDefinition> definitions;
    for (const auto& key : TrackParameterPolicy::getNativeParameterKeys (context))
        definitions.push_back (makeDefinition (key));
    return definitions;
}

juce::String NativeParameterProvider::getDefaultTrackParameterKey (const TrackParameterContext& context)
{
    // Goes through the full list so that the default follows the policy's order, whatever key that
    // puts first.
    const auto definitions = getTrackParameters (context);
    return definitions.empty() ? juce::String() : definitions.front().key;
}
