#pragma once

#include "Automation/ParameterDefinition.h"
#include "Automation/ParameterId.h"
#include "Automation/Utf8TextOrder.h"
#include "Model/TrackIdHash.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

/** The definitions of every automatable parameter of the edit, track and plug-in alike, by
    owner id and key. The owner type takes no part in the lookup: tracks and plug-in
    instances are told apart by their ids, which are distinct uuids. Definitions come back
    in key order.

    Message thread only; the render thread works on copies. */
class ParameterStore
{
public:
    ParameterStore();

    /** Stores each definition under its key for the owner, replacing whatever was stored
        under that key. Definitions with an empty key are skipped; nothing for an empty
        owner id. */
    void registerParameters (const AutomationOwner& owner, const std::vector<ParameterDefinition>& definitions);

    /** The owner's definitions in key order; empty for an unknown owner id. */
    std::vector<ParameterDefinition> getParameters (const AutomationOwner& owner) const;

    /** The definitions of the track's parameters in key order. */
    std::vector<ParameterDefinition> getTrackParameters (const juce::String& trackId) const;

    /** Calls visit (const ParameterDefinition&) for each definition of the owner id in key
        order, copying none; nothing for an unknown owner id. The store must not change
        during the visit. */
    template <typename Visit>
    void forEachParameterOf (const juce::String& ownerId, Visit&& visit) const
    {
        const auto entry = definitionsByOwner.find (ownerId);
        if (entry != definitionsByOwner.end())
            for (const auto& [key, definition] : entry->second)
                visit (definition);
    }

    /** The definition of the parameter, found by owner id and key; empty for an invalid id,
        an unknown owner id or an unknown key. */
    std::optional<ParameterDefinition> findParameter (const ParameterId& id) const;

    /** The definition of the track's parameter with that key. */
    std::optional<ParameterDefinition> findTrackParameter (const juce::String& trackId, const juce::String& key) const;

    /** The same without copying it: the stored definition, valid until the store next
        changes; null when there is none. */
    const ParameterDefinition* findTrackParameterDefinition (const juce::String& trackId, const juce::String& key) const;

    /** Drops every definition of the owner. Nothing for an empty owner id. */
    void removeParameters (const AutomationOwner& owner);

    /** Drops one definition; an owner left without definitions is dropped too. Nothing when
        the owner id or the key is empty or unknown. */
    void removeParameter (const AutomationOwner& owner, const juce::String& key);

    /** Replaces the display name of a stored definition. Nothing when the owner id or the
        key is empty or unknown. */
    void updateParameterLabel (const AutomationOwner& owner, const juce::String& key, const juce::String& label);

    /** A number that changes with every call that may change a definition (register,
        remove, relabel), and that no other store in the process ever gives: equal
        revisions mean the same definitions. Lets a graph build keep what it made from
        definitions that have not changed. */
    uint64_t getRevision() const noexcept { return revision; }

private:
    //==============================================================================
    // Owners by a hash of their id's bytes: a graph build looks one up per parameter. An
    // owner's keys in byte order, the order the definitions are listed in.
    std::unordered_map<juce::String, std::map<juce::String, ParameterDefinition, Utf8TextOrder>, TrackIdHash>
        definitionsByOwner;
    uint64_t revision;

    /** Marks a possible change: a revision no store of the process has had. */
    void touch() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterStore)
};
