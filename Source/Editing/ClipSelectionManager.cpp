/*
 * Changes the selection of clips, fades and crossfades held in the edit state and tells listeners
 * what differs afterwards. Most mutators hand a small change function to mutate, which copies the
 * lists, runs the change, copies them again and compares the two by string key.
 * applySelectionDelta takes another path: applySelectionChanges returns what it changed, so
 * nothing is compared here. Both paths end in finishDelta, which fills in source, operation id and
 * impacted tracks and advances the shared id counter. Listeners run after the state has changed,
 * so a getter called from one returns the new selection.
 */
#include "Editing/ClipSelectionManager.h"

#include "Model/Edit.h"
#include "Model/EditStateSelectionChanges.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

juce::String toString (ClipSelectionChangeSource source)
{
    // There is no default label, so a compiler that checks enum switches can point out a source
    // added later but not named here. A value outside the enum drops out of the switch and also
    // becomes "unknown".
    switch (source)
    {
        case ClipSelectionChangeSource::timeSelection: return "timeSelection";
        case ClipSelectionChangeSource::clipClick: return "clipClick";
        case ClipSelectionChangeSource::undoRedo: return "undoRedo";
        case ClipSelectionChangeSource::unknown: break;
    }
    return "unknown";
}

// The facets are part of the key, so the same clip with other facets counts as a different entry.
// Adding the fade-in to a selected clip turns T1::C7::100 into T1::C7::110, which a comparison
// sees as one entry removed and one added.
juce::String ClipSelectionDelta::keyOf (const EditState::SelectedClipEntry& entry)
{
    const auto flag = [] (bool on) { return on ? "1" : "0"; };
    // The chain starts with a juce::String, so each + appends text. The flags are plain character
    // pointers and could not be added to each other on their own.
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
    // Hashing the keys of the other list first keeps the cost near the sum of both lengths instead
    // of their product, which matters for selections of thousands of entries.
    std::unordered_set<juce::String> otherKeys;
    for (const auto& entry : other)
        otherKeys.insert (ClipSelectionDelta::keyOf (entry));

    // A key that occurs twice in `from` is kept once, with the first entry winning, because
    // emplace leaves an existing key alone. The map has no defined order, so neither does the
    // result.
    std::unordered_map<juce::String, Entry> missing;
    for (const auto& entry : from)
        if (otherKeys.count (ClipSelectionDelta::keyOf (entry)) == 0)
            missing.emplace (ClipSelectionDelta::keyOf (entry), entry);

    std::vector<Entry> result;
    for (auto& [key, entry] : missing)
        result.push_back (std::move (entry));
    return result;
}

/** Source, operation id (the next automatic one when the context gives none) and the
    impacted tracks of a delta whose lists are set. */
void finishDelta (ClipSelectionDelta& delta, ClipSelectionMutationContext context, uint64_t& nextOperationId)
{
    delta.source = context.source;
    // An explicit id leaves the counter untouched. With the counter at 5, a context id of 0
    // reports 5 and moves the counter to 6, while a context id of 42 reports 42 and leaves it at
    // 5.
    delta.operationId = context.operationId != 0 ? context.operationId : nextOperationId++;

    // Skips empty ids and ids already listed. The linear search keeps the order of first
    // appearance, which a hash set would lose.
    const auto addTrack = [&delta] (const juce::String& id)
    {
        if (id.isNotEmpty() && std::find (delta.impactedTrackIds.begin(), delta.impactedTrackIds.end(), id)
                                   == delta.impactedTrackIds.end())
            delta.impactedTrackIds.push_back (id);
    };
    // Added entries come before removed ones and clips before crossfades, which fixes the order in
    // which the tracks are first met.
    for (const auto* list : {&delta.addedClips, &delta.removedClips})
        for (const auto& entry : *list)
            addTrack (entry.trackId);
    for (const auto* list : {&delta.addedCrossfades, &delta.removedCrossfades})
        for (const auto& entry : *list)
            addTrack (entry.trackId);
}
} // namespace

void ClipSelectionManager::addListener (Listener* listener)
{
    // juce::ListenerList asserts on a null listener in debug builds, so null is dropped here
    // without effect.
    if (listener != nullptr)
        listeners.add (listener);
}

ClipSelectionManager::Lists ClipSelectionManager::readLists() const
{
    // Lists holds its vectors by value, so this snapshot stays as it is while the edit state
    // changes.
    return {edit.getEditState().getSelectedClipEntries(), edit.getEditState().getSelectedCrossfades()};
}

// Runs the same one-way comparison in both directions: what `after` has beyond `before` was added,
// what `before` has beyond `after` was removed. It is not const because finishDelta may use up an
// operation id, even for an empty result.
ClipSelectionDelta ClipSelectionManager::buildDelta (const Lists& before, const Lists& after,
                                                     ClipSelectionMutationContext context)
{
    ClipSelectionDelta delta;
    delta.addedClips = entriesMissingFrom (after.clips, before.clips);
    delta.removedClips = entriesMissingFrom (before.clips, after.clips);
    delta.addedCrossfades = entriesMissingFrom (after.crossfades, before.crossfades);
    delta.removedCrossfades = entriesMissingFrom (before.crossfades, after.crossfades);
    finishDelta (delta, context, nextOperationId);
    return delta;
}

void ClipSelectionManager::mutate (ClipSelectionMutationContext context, const std::function<void (EditState&)>& change)
{
    // Must be read before the change runs; taken later, both snapshots would match and listeners
    // would hear of nothing.
    const auto before = readLists();
    change (edit.getEditState());
    const auto delta = buildDelta (before, readLists(), context);
    // The calls are synchronous, so the local delta outlives them, but a listener that wants to
    // keep it has to copy it. A mutator called from inside a listener reports its own delta before
    // the remaining listeners receive this one.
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
    // The empty context means an unknown source and an automatic id. Clearing and selecting share
    // one change function, so listeners get a single delta and never see the empty selection in
    // between.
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
    // The current facet is read inside the change function, right before it is inverted, so the
    // toggle acts on the state that was just captured.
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
                // This clears crossfades along with the clip entries, so it has to come before the
                // add; the other way round the new crossfade would be lost.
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

    // Changed in place: a time-range drag applies a few entries at each step to a selection
    // that can hold thousands, which a read and rewrite of the whole selection would copy.
    auto changes = applySelectionChanges (edit.getEditState(), delta.removedClips, delta.addedClips,
                                          delta.removedCrossfades, delta.addedCrossfades);
    // The report is built from what was really changed, not from the requested delta. A requested
    // entry that was already present is thus not reported as added.
    ClipSelectionDelta applied;
    applied.addedClips = std::move (changes.addedClipEntries);
    applied.removedClips = std::move (changes.removedClipEntries);
    applied.addedCrossfades = std::move (changes.addedCrossfades);
    applied.removedCrossfades = std::move (changes.removedCrossfades);
    // The source and id come from the context; those stored in the incoming delta are ignored. An
    // automatic id is used up here even if nothing changed in the end.
    finishDelta (applied, context, nextOperationId);
    if (! applied.isEmpty())
        listeners.call ([&applied] (Listener& l) { l.clipSelectionChanged (applied); });
}
