/*
 * Keeps parameter definitions in a two-level map, owner id first and key second, and stamps the
 * store with a new revision whenever its contents may have changed. Each change checks its
 * arguments first, so a refused call leaves both map and revision alone. Lookups by id, by track
 * and by key all end in findTrackParameterDefinition, while listings walk the owner's inner map.
 * The map has no lock of its own; just the revision counter is atomic, as all stores share it.
 */
#include "Automation/ParameterStore.h"

#include <atomic>

namespace
{
uint64_t nextRevision() noexcept
{
    // Shared by every store, so that a store made later never repeats another's revision.
    static std::atomic<uint64_t> revisions {0};
    // Incrementing before returning makes 1 the first revision given out. With two stores made in
    // turn, they hold 1 and 2, and a change to the first then gives it 3, not 2.
    return ++revisions;
}
} // namespace

ParameterStore::ParameterStore() : revision (nextRevision()) {}

void ParameterStore::touch() noexcept
{
    revision = nextRevision();
}

void ParameterStore::registerParameters (const AutomationOwner& owner,
                                         const std::vector<ParameterDefinition>& definitions)
{
    if (owner.id.isEmpty())
        return;

    // The revision moves once per call, even if the list is empty or holds nothing but empty keys.
    // That can cost a needless rebuild but never hides a change.
    touch();
    // The owner's entry is created by operator[] only after a key has passed the check, so a batch
    // without usable keys adds no empty owner. If a key occurs twice in the batch, the later
    // definition stays.
    for (const auto& definition : definitions)
        if (definition.key.isNotEmpty())
            definitionsByOwner[owner.id].insert_or_assign (definition.key, definition);
}

std::vector<ParameterDefinition> ParameterStore::getParameters (const AutomationOwner& owner) const
{
    std::vector<ParameterDefinition> result;
    const auto entry = definitionsByOwner.find (owner.id);
    if (entry == definitionsByOwner.end())
        return result;

    result.reserve (entry->second.size());
    for (const auto& [key, definition] : entry->second)
        result.push_back (definition);
    return result;
}

std::vector<ParameterDefinition> ParameterStore::getTrackParameters (const juce::String& trackId) const
{
    return getParameters ({AutomationOwnerType::track, trackId});
}

std::optional<ParameterDefinition> ParameterStore::findParameter (const ParameterId& id) const
{
    if (! id.isValid())
        return std::nullopt;

    // The owner type is dropped here, so ids that differ in nothing but their type find the same
    // definition.
    return findTrackParameter (id.ownerId, id.key);
}

std::optional<ParameterDefinition> ParameterStore::findTrackParameter (const juce::String& trackId,
                                                                       const juce::String& key) const
{
    if (const auto* definition = findTrackParameterDefinition (trackId, key))
        return *definition;
    return std::nullopt;
}

const ParameterDefinition* ParameterStore::findTrackParameterDefinition (const juce::String& trackId,
                                                                         const juce::String& key) const
{
    // Owners are told apart by id alone, so a track's parameter is any owner's.
    const auto entry = definitionsByOwner.find (trackId);
    if (entry == definitionsByOwner.end())
        return nullptr;

    const auto found = entry->second.find (key);
    return found != entry->second.end() ? &found->second : nullptr;
}

void ParameterStore::removeParameters (const AutomationOwner& owner)
{
    if (owner.id.isEmpty())
        return;

    // Touched without looking the owner up, so removing an unknown owner also gives a new
    // revision.
    touch();
    definitionsByOwner.erase (owner.id);
}

void ParameterStore::removeParameter (const AutomationOwner& owner, const juce::String& key)
{
    if (owner.id.isEmpty() || key.isEmpty())
        return;

    const auto entry = definitionsByOwner.find (owner.id);
    if (entry == definitionsByOwner.end())
        return;

    touch();
    entry->second.erase (key);
    // Erasing a key from the inner map leaves the outer iterator valid, so it can still be used to
    // drop the emptied owner.
    if (entry->second.empty())
        definitionsByOwner.erase (entry);
}

void ParameterStore::updateParameterLabel (const AutomationOwner& owner, const juce::String& key,
                                           const juce::String& label)
{
    if (owner.id.isEmpty() || key.isEmpty())
        return;

    const auto entry = definitionsByOwner.find (owner.id);
    if (entry == definitionsByOwner.end())
        return;

    const auto found = entry->second.find (key);
    if (found != entry->second.end())
    {
        // Reached only for a stored definition; a label for an unknown key keeps the revision.
        // Setting the same label again still changes it.
        touch();
        found->second.displayName = label;
    }
}
