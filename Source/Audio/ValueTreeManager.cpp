#include "Audio/ValueTreeManager.h"

#include "Automation/ParameterStore.h"
#include "Model/Edit.h"
#include "Model/Track.h"

#include <cstring>
#include <unordered_map>

//==============================================================================
int ValueTreeManager::ParameterList::find (const juce::String& trackId, const juce::String& key) const
{
    const auto track = entriesByTrack.find (trackId);
    if (track == entriesByTrack.end())
        return -1;

    // Keys are mostly the same shared texts (the native keys), so the address often settles it.
    const auto* wanted = key.toRawUTF8();
    const auto [first, count] = track->second;
    for (size_t i = first; i < first + count; ++i)
    {
        const auto* listed = entries[i].definition.key.toRawUTF8();
        if (listed == wanted || std::strcmp (listed, wanted) == 0)
            return (int) i;
    }
    return -1;
}

bool ValueTreeManager::ParameterList::isGatheredFrom (const Edit& edit) const
{
    if (edit.getParameterStore().getRevision() != storeRevision)
        return false;

    const auto& tracks = edit.getTracks();
    size_t listed = 0;
    for (const auto& track : tracks)
    {
        if (track == nullptr)
            continue;
        if (listed == trackIds.size())
            return false;

        // The list keeps copies of the edit's ids, so the text is usually the same one.
        const auto& id = track->getId();
        const auto& gathered = trackIds[listed++];
        if (id.getCharPointer() != gathered.getCharPointer() && id != gathered)
            return false;
    }
    return listed == trackIds.size();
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
    const auto& tracks = edit.getTracks();
    const auto& store = edit.getParameterStore();

    // Volume, pan, width and mute per track, and a send or two on most: room for that
    // spares most of the list's regrowth.
    constexpr size_t likelyParametersPerTrack = 6;
    gathered->entries.reserve (tracks.size() * likelyParametersPerTrack);
    gathered->entriesByTrack.reserve (tracks.size());
    gathered->trackIds.reserve (tracks.size());
    gathered->storeRevision = store.getRevision();

    for (const auto& track : tracks)
    {
        if (track == nullptr)
            continue;

        const auto& trackId = track->getId();
        gathered->trackIds.push_back (trackId);
        const auto first = gathered->entries.size();
        store.forEachParameterOf (trackId, [&] (const ParameterDefinition& definition)
                                  { gathered->entries.push_back ({trackId, definition}); });

        // A track listed twice is found at its first entries (the second's ids repeat them).
        gathered->entriesByTrack.emplace (trackId, std::make_pair (first, gathered->entries.size() - first));
    }

    return gathered;
}

std::unique_ptr<ValueTreeManager::Tree> ValueTreeManager::makeTree (const ParameterList& parameterList)
{
    const auto& entries = parameterList.getEntries();
    std::vector<juce::String> idTexts;
    idTexts.reserve (entries.size());
    for (const auto& entry : entries)
        idTexts.push_back (ParameterId::fromTrackId (entry.trackId, entry.definition.key).toString());

    // Handed to the layout at once: its one-at-a-time add reserves room for exactly one
    // more parameter each time, which copies the whole list per parameter.
    std::vector<std::unique_ptr<juce::AudioParameterFloat>> parameters;
    parameters.reserve (entries.size());
    std::unique_ptr<Tree> made (new Tree());
    made->parameters.reserve (entries.size());
    // ids are hashed by their bytes, as track ids are
    std::unordered_map<juce::String, juce::RangedAudioParameter*, TrackIdHash> added;
    added.reserve (entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto [position, isNew] = added.try_emplace (idTexts[i], nullptr);
        if (isNew)
        {
            const auto& definition = entries[i].definition;
            parameters.push_back (std::make_unique<juce::AudioParameterFloat> (
                juce::ParameterID {idTexts[i], 1}, definition.displayName, definition.range, definition.defaultValue));
            position->second = parameters.back().get();
        }
        made->parameters.push_back (position->second);
    }

    juce::AudioProcessorValueTreeState::ParameterLayout layout (parameters.begin(), parameters.end());

    made->host = std::make_unique<ParameterHost>();
    made->state = std::make_unique<juce::AudioProcessorValueTreeState> (*made->host, nullptr,
                                                                        juce::Identifier ("BM_Parameters"),
                                                                        std::move (layout));

    // Resolved once here, so that binding a strip later is an index, not a search; a
    // repeated id finds the one parameter its text names.
    made->rawValues.reserve (entries.size());
    for (const auto& idText : idTexts)
        made->rawValues.push_back (made->state->getRawParameterValue (idText));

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

bool ValueTreeManager::takeOverUnchangedTree (ValueTreeManager& previous, const Edit& edit)
{
    if (list != nullptr || previous.list == nullptr || previous.tree == nullptr ||
        ! previous.list->isGatheredFrom (edit))
        return false;

    list = std::move (previous.list);
    tree = std::move (previous.tree);
    resetToDefaults();
    return true;
}

void ValueTreeManager::resetToDefaults()
{
    // The render thread may have written a curve's last value into a raw value, which the
    // parameter itself does not see: both are compared, and only what differs is set.
    // A repeated id is one parameter at two positions: checked twice, set at most once.
    for (size_t i = 0; i < tree->parameters.size(); ++i)
    {
        auto* parameter = tree->parameters[i];
        const auto* raw = tree->rawValues[i];
        const auto normalisedDefault = parameter->getDefaultValue();
        if (parameter->getValue() != normalisedDefault ||
            (raw != nullptr && raw->load() != parameter->convertFrom0to1 (normalisedDefault)))
            parameter->setValueNotifyingHost (normalisedDefault);
    }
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
