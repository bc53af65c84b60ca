#pragma once

#include "Model/TrackIdHash.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <unordered_map>

/** Finds the child of a parent tree whose id property holds a given id, in constant time:
    the first such child in child order, as a scan would.

    It listens to the parent and keeps itself in step with every change of the children,
    made through any handle: added, removed or reordered children and changed ids (an undo
    included). Appending children with new ids, as an open does for every track, costs
    constant time each; any other change that could move the first child of an id (a
    repeated id, a changed id) makes the next lookup rebuild the index in one pass.

    Message thread only, like the tree. */
class TrackStateIndex final : private juce::ValueTree::Listener
{
public:
    TrackStateIndex (juce::ValueTree parent, juce::Identifier idProperty);
    ~TrackStateIndex() override;

    /** The first child whose id property equals the id; an invalid tree when none does. */
    juce::ValueTree find (const juce::String& id) const;

private:
    //==============================================================================
    void rebuild() const;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::ValueTree parent;
    juce::Identifier idProperty;
    mutable std::unordered_map<juce::String, juce::ValueTree, TrackIdHash> firstById;
    // Set when a change may have left firstById wrong; the next lookup rebuilds it.
    mutable bool stale = false;
    // Whether two children share an id: then a removal or a reorder can change which child
    // comes first, which only a rebuild can tell.
    mutable bool hasRepeatedIds = false;

    JUCE_DECLARE_NON_COPYABLE (TrackStateIndex)
};
