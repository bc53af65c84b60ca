/*
 * Maps each id to the first child that carries it, so a lookup needs no scan of the parent tree.
 * The constructor fills the map, then the listener callbacks either patch it or mark it stale.
 * Only find pays for a stale map, so a burst of changes costs one rebuild.
 */
#include "Model/TrackStateIndex.h"

TrackStateIndex::TrackStateIndex (juce::ValueTree parentToIndex, juce::Identifier property)
    : parent (std::move (parentToIndex)), idProperty (std::move (property))
{
    rebuild();
    // ValueTree listeners belong to the handle they were added to, so the destructor must remove
    // this one from the same member.
    parent.addListener (this);
}

TrackStateIndex::~TrackStateIndex()
{
    parent.removeListener (this);
}

juce::ValueTree TrackStateIndex::find (const juce::String& id) const
{
    if (id.isEmpty())
        return {};
    if (stale)
        rebuild();
    const auto found = firstById.find (id);
    return found != firstById.end() ? found->second : juce::ValueTree();
}

void TrackStateIndex::rebuild() const
{
    firstById.clear();
    hasRepeatedIds = false;
    for (const auto& child : parent)
    {
        const auto id = child.getProperty (idProperty).toString();
        // emplace keeps an existing entry: for ids A, B, A the first A stays indexed and the
        // second only sets the flag.
        if (id.isNotEmpty() && ! firstById.emplace (id, child).second)
            hasRepeatedIds = true;
    }
    stale = false;
}

//==============================================================================
void TrackStateIndex::valueTreeChildAdded (juce::ValueTree& changedParent, juce::ValueTree& child)
{
    if (stale || changedParent != parent)
        return;
    const auto id = child.getProperty (idProperty).toString();
    if (id.isEmpty())
        return;
    // A repeated id: whether the new child comes before the indexed one needs its position.
    if (! firstById.emplace (id, child).second)
        stale = true;
}

void TrackStateIndex::valueTreeChildRemoved (juce::ValueTree& changedParent, juce::ValueTree& child, int)
{
    if (stale || changedParent != parent)
        return;
    if (hasRepeatedIds)
    {
        stale = true;
        return;
    }
    // The removed child still has its properties, so its id can be read here.
    const auto found = firstById.find (child.getProperty (idProperty).toString());
    if (found != firstById.end() && found->second == child)
        firstById.erase (found);
}

void TrackStateIndex::valueTreeChildOrderChanged (juce::ValueTree& changedParent, int, int)
{
    if (changedParent == parent && hasRepeatedIds)
        stale = true;
}

void TrackStateIndex::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Listeners hear every node below the parent; only a child's id matters here.
    if (property == idProperty && tree.getParent() == parent)
        stale = true;
}
