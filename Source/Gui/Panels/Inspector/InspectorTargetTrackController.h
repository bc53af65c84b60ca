#pragma once

#include "Editing/SelectionManager.h"
#include "Gui/Panels/Inspector/TargetTrackScope.h"

#include <functional>
#include <memory>

class Edit;
class Track;

/** Keeps the inspector's target scope current: it follows the selection until locked, then
    keeps the frozen tracks (pruning deleted ones) until unlocked.

    Message thread only. The edit and the selection manager outlive it.
*/
class InspectorTargetTrackController : private SelectionManager::Listener
{
public:
    /** Called after the scope changed; set by the owner. */
    std::function<void()> onScopeChanged;

    /** Registers with the selection and resolves the scope once (calling nothing). */
    InspectorTargetTrackController (Edit& edit, SelectionManager& selection);
    ~InspectorTargetTrackController() override;

    /** Locks the current targets, or releases the lock; nothing without targets to lock. */
    void toggleLock();

    /** When a track of the scope was deleted, resolves the scope again as a selection change
        does: the track leaves it, a locked scope too (which stays locked, however few tracks
        remain). Otherwise nothing. */
    void pruneDeletedTracks();

    const TargetTrackScope& getScope() const noexcept { return scope; }
    std::vector<juce::String> getTargetTrackIds() const { return scope.trackIds; }

    /** The tracks of the scope that still exist, in scope order. */
    std::vector<std::shared_ptr<Track>> getTargetTracks() const;

    std::shared_ptr<Track> findTrackById (const juce::String& id) const;

    /** The target tracks' names joined by ", ", or "No tracks". */
    juce::String getTargetTrackNamesText() const;

private:
    //==============================================================================
    void trackSelectionChanged() override;
    void refreshScope();

    Edit& edit;
    SelectionManager& selection;
    TargetTrackScopeResolver resolver;
    TargetTrackScope scope;
    std::vector<juce::String> lockedTrackIds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InspectorTargetTrackController)
};
