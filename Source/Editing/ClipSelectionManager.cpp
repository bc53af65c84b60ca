#include "Editing/ClipSelectionManager.h"

#include "Model/Edit.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

juce::String toString (ClipSelectionChangeSource source)
{
    switch (source)
    {
        case ClipSelectionChangeSource::timeSelection: return "timeSelection";
        case ClipSelectionChangeSource::clipClick: return "clipClick";
        case ClipSelectionChangeSource::undoRedo: return "undoRedo";
        case ClipSelectionChangeSource::unknown: break;
    }
    return "unknown";
}

juce::String ClipSelectionDelta::keyOf (const EditState::SelectedClipEntry& entry)
{
    const auto flag = [] (bool on) { return on ? "1" : "0"; };
    return entry.trackId + "::" + entry.clipId + "::" + flag (entry.clipSelected) + flag (entry.fadeInSelected)
           + flag (entry.fadeOutSelected);
}

juce::String ClipSelectionDelta::keyOf (const EditState::SelectedCrossfade& crossfade)
{
    return crossfade.trackId + "::" + crossfade.crossfadeId;
}

namespace
{
/** The entries of `from` whose keys `other` lacks. */
template <typename Entry>
std::vector<Entry> entriesMissingFrom (const std::vector<Entry>& from, const std::vector<Entry>& other)
{
    std::unordered_set<juce::String> otherKeys;
    for (const auto& entry : other)
        otherKeys.insert (ClipSelectionDelta::keyOf (entry));

    std::unordered_map<juce::String, Entry> missing;
    for (const auto& entry : from)
        if (otherKeys.count (ClipSelectionDelta::keyOf (entry)) == 0)
            missing.emplace (ClipSelectionDelta::keyOf (entry), entry);

    std::vector<Entry> result;
    for (auto& [key, entry] : missing)
        result.push_back (std::move (entry));
    return result;
}

/** Current entries minus the removed keys plus the added entries not present yet. */
template <typename Entry>
std::vector<Entry> appliedEntries (const std::vector<Entry>& current, const std::vector<Entry>& removed,
                                   const std::vector<Entry>& added)
{
    std::unordered_map<juce::String, Entry> byKey;
    for (const auto& entry : current)
        byKey.emplace (ClipSelectionDelta::keyOf (entry), entry);
    for (const auto& entry : removed)
        byKey.erase (ClipSelectionDelta::keyOf (entry));
    for (const auto& entry : added)
        byKey.emplace (ClipSelectionDelta::keyOf (entry), entry);

    std::vector<Entry> result;
    for (auto& [key, entry] : byKey)
        result.push_back (std::move (entry));
    return result;
}
} // namespace

void ClipSelectionManager::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

ClipSelectionManager::Lists ClipSelectionManager::readLists() const
{
    return {edit.getEditState().getSelectedClipEntries(), edit.getEditState().getSelectedCrossfades()};
}

ClipSelectionDelta ClipSelectionManager::buildDelta (const Lists& before, const Lists& after,
                                                     ClipSelectionMutationContext context)
{
    ClipSelectionDelta delta;
    delta.source = context.source;
    delta.operationId = context.operationId != 0 ? context.operationId : nextOperationId++;
    delta.addedClips = entriesMissingFrom (after.clips, before.clips);
    delta.removedClips = entriesMissingFrom (before.clips, after.clips);
    delta.addedCrossfades = entriesMissingFrom (after.crossfades, before.crossfades);
    delta.removedCrossfades = entriesMissingFrom (before.crossfades, after.crossfades);

    const auto addTrack = [&delta] (const juce::String& id)
    {
        if (id.isNotEmpty() && std::find (delta.impactedTrackIds.begin(), delta.impactedTrackIds.end(), id)
                                   == delta.impactedTrackIds.end())
            delta.impactedTrackIds.push_back (id);
    };
    for (const auto* list : {&delta.addedClips, &delta.removedClips})
        for (const auto& entry : *list)
            addTrack (entry.trackId);
    for (const auto* list : {&delta.addedCrossfades, &delta.removedCrossfades})
        for (const auto& entry : *list)
            addTrack (entry.trackId);
    return delta;
}

void ClipSelectionManager::mutate (ClipSelectionMutationContext context, const std::function<void (EditState&)>& change)
{
    const auto before = readLists();
    change (edit.getEditState());
    const auto delta = buildDelta (before, readLists(), context);
    if (! delta.isEmpty())
        listeners.call ([&delta] (Listener& l) { l.clipSelectionChanged (delta); });
}

//==============================================================================
std::vector<EditState::SelectedClipEntry> ClipSelectionManager::getSelectedClipEntries() const
{
    return edit.getEditState().getSelectedClipEntries();
}

std::vector<EditState::SelectedClip> ClipSelectionManager::getSelectedClips() const
{
    return edit.getEditState().getSelectedClips();
}

std::vector<EditState::SelectedCrossfade> ClipSelectionManager::getSelectedCrossfades() const
{
    return edit.getEditState().getSelectedCrossfades();
}

std::vector<EditState::SelectedObject> ClipSelectionManager::getSelectedObjects() const
{
    return edit.getEditState().getSelectedObjects();
}

bool ClipSelectionManager::isFacetSelected (const juce::String& clipId, const juce::String& trackId,
                                            EditState::SelectedClipFacet facet) const
{
    return edit.getEditState().isClipFacetSelected (clipId, trackId, facet);
}

bool ClipSelectionManager::isCrossfadeSelected (const juce::String& crossfadeId, const juce::String& trackId) const
{
    return edit.getEditState().isCrossfadeSelected (crossfadeId, trackId);
}

//==============================================================================
void ClipSelectionManager::selectOnlyFacet (const juce::String& clipId, const juce::String& trackId,
                                            EditState::SelectedClipFacet facet)
{
    mutate ({},
            [&] (EditState& state)
            {
                state.clearSelectedClips();
                state.setClipFacetSelected (clipId, trackId, facet, true);
            });
}

void ClipSelectionManager::toggleFacet (const juce::String& clipId, const juce::String& trackId,
                                        EditState::SelectedClipFacet facet)
{
    mutate ({},
            [&] (EditState& state)
            { state.setClipFacetSelected (clipId, trackId, facet, ! state.isClipFacetSelected (clipId, trackId, facet)); });
}

void ClipSelectionManager::setSelectedClipEntries (const std::vector<EditState::SelectedClipEntry>& entries,
                                                   ClipSelectionMutationContext context)
{
    mutate (context, [&] (EditState& state) { state.setSelectedClipEntries (entries); });
}

void ClipSelectionManager::setSelectedClips (const std::vector<EditState::SelectedClip>& clips,
                                             ClipSelectionMutationContext context)
{
    mutate (context, [&] (EditState& state) { state.setSelectedClips (clips); });
}

void ClipSelectionManager::setSelectedCrossfades (const std::vector<EditState::SelectedCrossfade>& crossfades,
                                                  ClipSelectionMutationContext context)
{
    mutate (context, [&] (EditState& state) { state.setSelectedCrossfades (crossfades); });
}

void ClipSelectionManager::addSelectedClip (const EditState::SelectedClip& clip, ClipSelectionMutationContext context)
{
    mutate (context, [&] (EditState& state) { state.addSelectedClip (clip); });
}

void ClipSelectionManager::removeSelectedClip (const juce::String& clipId, ClipSelectionMutationContext context)
{
    mutate (context, [&] (EditState& state) { state.removeSelectedClip (clipId); });
}

void ClipSelectionManager::clearSelectedClips (ClipSelectionMutationContext context)
{
    mutate (context, [] (EditState& state) { state.clearSelectedClips(); });
}

void ClipSelectionManager::clearSelectedCrossfades (ClipSelectionMutationContext context)
{
    mutate (context, [] (EditState& state) { state.clearSelectedCrossfades(); });
}

void ClipSelectionManager::selectOnlyCrossfade (const juce::String& crossfadeId, const juce::String& trackId,
                                                ClipSelectionMutationContext context)
{
    mutate (context,
            [&] (EditState& state)
            {
                state.clearSelectedClips();
                state.addSelectedCrossfade ({crossfadeId, trackId});
            });
}

void ClipSelectionManager::toggleCrossfadeSelection (const juce::String& crossfadeId, const juce::String& trackId,
                                                     ClipSelectionMutationContext context)
{
    mutate (context,
            [&] (EditState& state)
            {
                if (state.isCrossfadeSelected (crossfadeId, trackId))
                    state.removeSelectedCrossfade (crossfadeId, trackId);
                else
                    state.addSelectedCrossfade ({crossfadeId, trackId});
            });
}

void ClipSelectionManager::applySelectionDelta (const ClipSelectionDelta& delta, ClipSelectionMutationContext context)
{
    if (delta.isEmpty())
        return;

    mutate (context,
            [&] (EditState& state)
            {
                const auto current = readLists();
                state.setSelectedClipEntries (appliedEntries (current.clips, delta.removedClips, delta.addedClips));
                state.setSelectedCrossfades (
                    appliedEntries (current.crossfades, delta.removedCrossfades, delta.addedCrossfades));
            });
}
