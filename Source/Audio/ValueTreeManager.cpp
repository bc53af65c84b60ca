#include "Audio/ValueTreeManager.h"

#include "Automation/ParameterStore.h"
#include "Model/Edit.h"
#include "Model/Track.h"

#include <unordered_set>
#include <vector>

ValueTreeManager::ValueTreeManager() = default;

ValueTreeManager::~ValueTreeManager()
{
    state.reset();
    host.reset();
}

void ValueTreeManager::registerNativeParametersForAudioGraph (const Edit& edit)
{
    // Gathered first and handed over at once: the layout's one-at-a-time add reserves room
    // for exactly one more parameter each time, which copies the whole list per parameter.
    std::vector<std::unique_ptr<juce::AudioParameterFloat>> parameters;
    std::unordered_set<juce::String> added;

    for (const auto& track : edit.getTracks())
    {
        if (track == nullptr)
            continue;

        for (const auto& definition : edit.getParameterStore().getTrackParameters (track->getId()))
        {
            const auto idText = ParameterId::fromTrackId (track->getId(), definition.key).toString();
            if (! added.insert (idText).second)
                continue;

            parameters.push_back (std::make_unique<juce::AudioParameterFloat> (
                juce::ParameterID {idText, 1}, definition.displayName, definition.range, definition.defaultValue));
        }
    }

    juce::AudioProcessorValueTreeState::ParameterLayout layout (parameters.begin(), parameters.end());
    state.reset();
    host = std::make_unique<ParameterHost>();
    state = std::make_unique<juce::AudioProcessorValueTreeState> (*host, nullptr, juce::Identifier ("BM_Parameters"),
                                                                  std::move (layout));
}

std::atomic<float>* ValueTreeManager::getRawParameterValue (const juce::String& trackId, const juce::String& key) const
{
    return getRawParameterValue (ParameterId::fromTrackId (trackId, key));
}

std::atomic<float>* ValueTreeManager::getRawParameterValue (const ParameterId& id) const
{
    if (state == nullptr)
        return nullptr;

    return state->getRawParameterValue (id.toString());
}

float ValueTreeManager::getParameterValue (const ParameterId& id) const
{
    if (auto* parameter = findParameter (id))
        return parameter->convertFrom0to1 (parameter->getValue());

    return 0.0f;
}

void ValueTreeManager::setParameterValue (const ParameterId& id, float plainValue)
{
    if (auto* parameter = findParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

juce::RangedAudioParameter* ValueTreeManager::findParameter (const ParameterId& id) const
{
    if (state == nullptr)
        return nullptr;

    return state->getParameter (id.toString());
}
