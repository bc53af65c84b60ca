#include "Audio/ValueTreeManager.h"

#include "Automation/ParameterStore.h"
#include "Model/Edit.h"
#include "Model/Track.h"

#include <algorithm>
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
    addedTrees.clear();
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
    addedTrees.clear();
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
    addedTrees = std::move (previous.addedTrees);
    resetToDefaults();
    return true;
}

bool ValueTreeManager::takeOverTreeWithAddedTracks (ValueTreeManager& previous, const Edit& edit)
{
    if (takeOverUnchangedTree (previous, edit))
        return true;
    if (list != nullptr || previous.list == nullptr || previous.tree == nullptr)
        return false;

    // Every listed track still there, in the same order, with the same definitions; the
    // others are new.
    const auto gathered = gatherParameters (edit);
    const auto& before = *previous.list;
    std::vector<juce::String> addedTracks;
    size_t kept = 0;
    for (const auto& trackId : gathered->trackIds)
    {
        const auto found = before.entriesByTrack.find (trackId);
        if (found == before.entriesByTrack.end())
        {
            addedTracks.push_back (trackId);
            continue;
        }
        if (kept == before.trackIds.size() || before.trackIds[kept] != trackId)
            return false;
        ++kept;

        const auto [first, count] = found->second;
        const auto [newFirst, newCount] = gathered->entriesByTrack.at (trackId);
        if (count != newCount)
            return false;
        for (size_t i = 0; i < count; ++i)
        {
            const auto& was = before.entries[first + i].definition;
            const auto& now = gathered->entries[newFirst + i].definition;
            if (was.key != now.key || was.displayName != now.displayName || was.defaultValue != now.defaultValue ||
                was.isDiscrete != now.isDiscrete || was.range.start != now.range.start ||
                was.range.end != now.range.end || was.range.interval != now.range.interval ||
                was.range.skew != now.range.skew || was.range.symmetricSkew != now.range.symmetricSkew)
                return false;
        }
    }
    if (kept != before.trackIds.size() || addedTracks.empty())
        return false;

    // Lookups walk the trees: once the added ones are many, or hold more than the first, a
    // build makes them one again (so that each parameter is made anew a bounded number of
    // times, however many builds add tracks).
    size_t addedBefore = 0;
    for (const auto& t : previous.addedTrees)
        addedBefore += t->parameters.size();
    if (previous.addedTrees.size() >= maxAddedTrees || addedBefore > previous.tree->parameters.size())
        return false;

    // The new tracks' parameters, after the listed ones; an id an earlier tree has would be
    // one parameter in a tree made afresh, two here.
    auto combined = std::make_shared<ParameterList> (before);
    ParameterList added;
    for (const auto& trackId : addedTracks)
    {
        if (combined->entriesByTrack.count (trackId) != 0)
            continue; // listed twice: found at its first entries, as gathering does
        const auto [first, count] = gathered->entriesByTrack.at (trackId);
        combined->entriesByTrack.emplace (trackId, std::make_pair (combined->entries.size(), count));
        added.entriesByTrack.emplace (trackId, std::make_pair (added.entries.size(), count));
        for (size_t i = first; i < first + count; ++i)
        {
            combined->entries.push_back (gathered->entries[i]);
            added.entries.push_back (gathered->entries[i]);
        }
    }
    const auto foundInEarlierTree = [&previous] (const juce::String& idText)
    {
        if (previous.tree->state->getParameter (idText) != nullptr)
            return true;
        return std::any_of (previous.addedTrees.begin(), previous.addedTrees.end(),
                            [&idText] (const auto& t) { return t->state->getParameter (idText) != nullptr; });
    };
    for (const auto& entry : added.entries)
        if (foundInEarlierTree (ParameterId::fromTrackId (entry.trackId, entry.definition.key).toString()))
            return false;
    combined->trackIds = gathered->trackIds;
    combined->storeRevision = gathered->storeRevision;

    auto addedTree = makeTree (added);
    addedTree->firstPosition = (int) before.entries.size();

    list = std::move (combined);
    tree = std::move (previous.tree);
    addedTrees = std::move (previous.addedTrees);
    previous.list.reset();
    resetToDefaults();
    addedTrees.push_back (std::move (addedTree));
    return true;
}

void ValueTreeManager::resetToDefaults()
{
    // The render thread may have written a curve's last value into a raw value, which the
    // parameter itself does not see: both are compared, and only what differs is set.
    // A repeated id is one parameter at two positions: checked twice, set at most once.
    const auto reset = [] (const Tree& t)
    {
        for (size_t i = 0; i < t.parameters.size(); ++i)
        {
            auto* parameter = t.parameters[i];
            const auto* raw = t.rawValues[i];
            const auto normalisedDefault = parameter->getDefaultValue();
            if (parameter->getValue() != normalisedDefault ||
                (raw != nullptr && raw->load() != parameter->convertFrom0to1 (normalisedDefault)))
                parameter->setValueNotifyingHost (normalisedDefault);
        }
    };
    reset (*tree);
    for (const auto& added : addedTrees)
        reset (*added);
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
    const auto idText = id.toString();
    for (const auto* t : allTrees())
        if (auto* raw = t->state->getRawParameterValue (idText))
            return raw;

    return nullptr;
}

std::vector<const ValueTreeManager::Tree*> ValueTreeManager::allTrees() const
{
    std::vector<const Tree*> trees;
    if (tree == nullptr)
        return trees;
    trees.push_back (tree.get());
    for (const auto& added : addedTrees)
        trees.push_back (added.get());
    return trees;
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
    const auto idText = id.toString();
    for (const auto* t : allTrees())
        if (auto* parameter = t->state->getParameter (idText))
            return parameter;

    return nullptr;
}
