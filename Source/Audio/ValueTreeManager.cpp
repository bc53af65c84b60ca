#include "Audio/ValueTreeManager.h"

#include "Automation/ParameterStore.h"
#include "Model/Edit.h"
#include "Model/Track.h"

//==============================================================================
int ValueTreeManager::ParameterList::find (const juce::String& trackId, const juce::String& key) const
{
    const auto track = keysByTrack.find (trackId);
    if (track == keysByTrack.end())
        return -1;

    const auto [first, count] = track->second;
    for (size_t i = first; i < first + count; ++i)
        if (keys[i].key == key)
            return keys[i].position;
    return -1;
}

ValueTreeManager::Tree::~Tree()
{
    state.reset();
    host.reset();
}

//==============================================================================
ValueTreeManager::ValueTreeManager() = default;

ValueTreeManager::~ValueTreeManager()
{
    tree.reset();
}

void ValueTreeManager::registerNativeParametersForAudioGraph (const Edit& edit)
{
    setParameterList (gatherParameters (edit));
    adoptTree (makeTree (*list));
}

std::shared_ptr<const ValueTreeManager::ParameterList> ValueTreeManager::gatherParameters (const Edit& edit)
{
    auto gathered = std::make_shared<ParameterList>();
    std::unordered_map<juce::String, int> positionById;

    for (const auto& track : edit.getTracks())
    {
        if (track == nullptr)
            continue;

        const auto& trackId = track->getId();
        const auto firstKey = gathered->keys.size();
        for (auto& definition : edit.getParameterStore().getTrackParameters (trackId))
        {
            auto idText = ParameterId::fromTrackId (trackId, definition.key).toString();
            const auto [existing, isNew] = positionById.emplace (idText, (int) gathered->entries.size());

            // The tree holds each id once: a repeat reads the first's value.
            gathered->keys.push_back ({definition.key, existing->second});
            if (isNew)
                gathered->entries.push_back ({std::move (idText), std::move (definition)});
        }

        // A track listed twice keeps its first keys (the second's ids all repeat them).
        gathered->keysByTrack.emplace (trackId, std::make_pair (firstKey, gathered->keys.size() - firstKey));
    }

    return gathered;
}

std::unique_ptr<ValueTreeManager::Tree> ValueTreeManager::makeTree (const ParameterList& parameterList)
{
    // Handed to the layout at once: its one-at-a-time add reserves room for exactly one
    // more parameter each time, which copies the whole list per parameter.
    const auto& entries = parameterList.getEntries();
    std::vector<std::unique_ptr<juce::AudioParameterFloat>> parameters;
    parameters.reserve (entries.size());
    for (const auto& entry : entries)
        parameters.push_back (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID {entry.idText, 1}, entry.definition.displayName, entry.definition.range,
            entry.definition.defaultValue));

    juce::AudioProcessorValueTreeState::ParameterLayout layout (parameters.begin(), parameters.end());

    std::unique_ptr<Tree> made (new Tree());
    made->host = std::make_unique<ParameterHost>();
    made->state = std::make_unique<juce::AudioProcessorValueTreeState> (*made->host, nullptr,
                                                                        juce::Identifier ("BM_Parameters"),
                                                                        std::move (layout));

    // Resolved once here, so that binding a strip later is an index, not a search.
    made->rawValues.reserve (entries.size());
    for (const auto& entry : entries)
        made->rawValues.push_back (made->state->getRawParameterValue (entry.idText));

    return made;
}

void ValueTreeManager::setParameterList (std::shared_ptr<const ParameterList> newList)
{
    tree.reset();
    list = std::move (newList);
}

void ValueTreeManager::adoptTree (std::unique_ptr<Tree> newTree)
{
    jassert (newTree == nullptr || list == nullptr || newTree->rawValues.size() == list->getEntries().size());
    tree = std::move (newTree);
}

int ValueTreeManager::findInList (const juce::String& trackId, const juce::String& key) const
{
    return list != nullptr ? list->find (trackId, key) : -1;
}

//==============================================================================
std::atomic<float>* ValueTreeManager::getRawParameterValue (const juce::String& trackId, const juce::String& key) const
{
    return getRawParameterValue (ParameterId::fromTrackId (trackId, key));
}

std::atomic<float>* ValueTreeManager::getRawParameterValue (const ParameterId& id) const
{
    if (auto* state = getState())
        return state->getRawParameterValue (id.toString());

    return nullptr;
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
    if (auto* state = getState())
        return state->getParameter (id.toString());

    return nullptr;
}
