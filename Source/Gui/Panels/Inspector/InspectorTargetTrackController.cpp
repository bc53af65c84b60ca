/*
 * Works out which tracks the inspector targets and reports when that set changes. Selection
 * changes, lock toggles and pruning all end in refreshScope, which resolves the ids against the
 * edit, stores the result and then calls onScopeChanged. The lock has no flag of its own here: a
 * non-empty lockedTrackIds is what makes the next resolve a locked one.
 */
#include "Gui/Panels/Inspector/InspectorTargetTrackController.h"

#include "Model/Edit.h"
#include "Model/Track.h"

#include <algorithm>

TargetTrackScope TargetTrackScopeResolver::resolve (const Edit& edit, const std::vector<juce::String>& selected,
                                                    bool locked, const std::vector<juce::String>& lockedIds) const
{
    TargetTrackScope result;
    result.isLocked = locked;

    // Keeps the order of the source list and drops ids the edit no longer has; while locked, the
    // selection is not looked at.
    for (const auto& id : locked ? lockedIds : selected)
        if (TrackLookup::findTrackById (edit, id) != nullptr)
            result.trackIds.push_back (id);

    return result;
}

//==============================================================================
InspectorTargetTrackController::InspectorTargetTrackController (Edit& e, SelectionManager& s) : edit (e), selection (s)
{
    selection.addListener (this);
    refreshScope();
}

InspectorTargetTrackController::~InspectorTargetTrackController()
{
    selection.removeListener (this);
}

void InspectorTargetTrackController::trackSelectionChanged()
{
    refreshScope();
}

void InspectorTargetTrackController::pruneDeletedTracks()
{
    // Only a deletion: a lock left empty keeps waiting for the next selection change or
    // toggle, which return to the selection.
    const bool anyGone =
        std::any_of (scope.trackIds.begin(), scope.trackIds.end(),
                     [this] (const juce::String& id) { return TrackLookup::findTrackById (edit, id) == nullptr; });
    if (anyGone)
        refreshScope();
}

void InspectorTargetTrackController::refreshScope()
{
    const auto old = scope;
    scope = resolver.resolve (edit, selection.getSelectedTrackIds(), ! lockedTrackIds.empty(), lockedTrackIds);

    // The pruned ids become the new lock. If A was the only locked track and is deleted, this
    // scope is still locked but empty, lockedTrackIds is empty too, and the next refresh follows
    // the selection.
    if (scope.isLocked)
        lockedTrackIds = scope.trackIds;
    else
        lockedTrackIds.clear();

    if (old != scope && onScopeChanged)
        onScopeChanged();
}

void InspectorTargetTrackController::toggleLock()
{
    if (scope.isLocked)
        lockedTrackIds.clear();
    else if (scope.trackIds.empty())
        return;
    else
        lockedTrackIds = scope.trackIds;

    refreshScope();
}

std::vector<std::shared_ptr<Track>> InspectorTargetTrackController::getTargetTracks() const
{
    std::vector<std::shared_ptr<Track>> tracks;

    // Looked up anew on each call, so the result can be shorter than trackIds when a track was
    // deleted since the last refresh.
    for (const auto& id : scope.trackIds)
        if (auto track = TrackLookup::findTrackById (edit, id))
            tracks.push_back (std::move (track));

    return tracks;
}

std::shared_ptr<Track> InspectorTargetTrackController::findTrackById (const juce::String& id) const
{
    return TrackLookup::findTrackById (edit, id);
}

juce::String InspectorTargetTrackController::getTargetTrackNamesText() const
{
    juce::StringArray names;

    for (const auto& track : getTargetTracks())
        names.add (track->getName());

    return names.isEmpty() ? juce::String ("No tracks") : names.joinIntoString (", ");
}
