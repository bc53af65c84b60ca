#pragma once

#include "Editing/ClipSelectionDelta.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

class Edit;

/** The one entry through which the user interface changes the selection of clips, their
    fades and crossfades. The selection lives in the edit state (without undo); the manager
    reports each change as a ClipSelectionDelta, to its listeners, only when something
    really changed. A change without an explicit operation id takes the next automatic id
    (1, 2, 3, ...) even when it turns out empty.

    Message thread only; listeners are called synchronously inside the mutator.
*/
class ClipSelectionManager
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void clipSelectionChanged (const ClipSelectionDelta& delta) = 0;
    };

    explicit ClipSelectionManager (Edit& edit) : edit (edit) {}

    void addListener (Listener* listener);
    void removeListener (Listener* listener) { listeners.remove (listener); }

    //==============================================================================
    std::vector<EditState::SelectedClipEntry> getSelectedClipEntries() const;
    std::vector<EditState::SelectedClip> getSelectedClips() const;
    std::vector<EditState::SelectedCrossfade> getSelectedCrossfades() const;
    std::vector<EditState::SelectedObject> getSelectedObjects() const;
    bool isFacetSelected (const juce::String& clipId, const juce::String& trackId,
                          EditState::SelectedClipFacet facet) const;
    bool isCrossfadeSelected (const juce::String& crossfadeId, const juce::String& trackId) const;

    //==============================================================================
    /** Clears every clip entry and crossfade, then selects this one facet. */
    void selectOnlyFacet (const juce::String& clipId, const juce::String& trackId, EditState::SelectedClipFacet facet);
    void toggleFacet (const juce::String& clipId, const juce::String& trackId, EditState::SelectedClipFacet facet);
    /** The clip entries become these; crossfades stay. */
    void setSelectedClipEntries (const std::vector<EditState::SelectedClipEntry>& entries,
                                 ClipSelectionMutationContext context = {});
    void setSelectedClips (const std::vector<EditState::SelectedClip>& clips, ClipSelectionMutationContext context = {});
    /** The crossfade selection becomes these; clip entries stay. */
    void setSelectedCrossfades (const std::vector<EditState::SelectedCrossfade>& crossfades,
                                ClipSelectionMutationContext context = {});
    void addSelectedClip (const EditState::SelectedClip& clip, ClipSelectionMutationContext context = {});
    /** Removes the clip's entries on every track. */
    void removeSelectedClip (const juce::String& clipId, ClipSelectionMutationContext context = {});
    /** Removes every clip entry and every crossfade. */
    void clearSelectedClips (ClipSelectionMutationContext context = {});
    void clearSelectedCrossfades (ClipSelectionMutationContext context = {});
    void selectOnlyCrossfade (const juce::String& crossfadeId, const juce::String& trackId,
                              ClipSelectionMutationContext context = {});
    void toggleCrossfadeSelection (const juce::String& crossfadeId, const juce::String& trackId,
                                   ClipSelectionMutationContext context = {});
    /** Applies a delta: removes its removed keys, adds its added entries not present yet,
        and reports only what really changed. An empty delta does nothing and takes no id. */
    void applySelectionDelta (const ClipSelectionDelta& delta, ClipSelectionMutationContext context = {});

private:
    //==============================================================================
    struct Lists
    {
        std::vector<EditState::SelectedClipEntry> clips;
        std::vector<EditState::SelectedCrossfade> crossfades;
    };

    Lists readLists() const;
    /** Before, change, after, delta, emit: the steps every mutator shares. */
    void mutate (ClipSelectionMutationContext context, const std::function<void (EditState&)>& change);
    ClipSelectionDelta buildDelta (const Lists& before, const Lists& after, ClipSelectionMutationContext context);

    Edit& edit;
    juce::ListenerList<Listener> listeners;
    uint64_t nextOperationId = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipSelectionManager)
};
