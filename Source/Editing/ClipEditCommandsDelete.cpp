// ClipEditCommands: deleting what is selected on the timeline.

#include "Editing/ClipEditCommands.h"

#include "Editing/ClipRangeActions.h"
#include "Editing/FadeCrossfadeActions.h"
#include "Editing/RemoveClipFadeAction.h"
#include "Editing/SelectionManager.h"
#include "Model/EditState.h"

#include <algorithm>
#include <unordered_map>

namespace
{
using IdsByTrack = std::unordered_map<juce::String, std::vector<juce::String>>;

// Keeps the order of first use, which the unordered map of ids by track cannot give.
void appendOnce (std::vector<juce::String>& list, const juce::String& id)
{
    if (std::find (list.begin(), list.end(), id) == list.end())
        list.push_back (id);
}

/** The selected entries grouped for deletion; track lists keep the order of first use. */
struct SelectedEntryDeletePayload
{
    // Holds the clip ids for the tracks in clipTrackIds; the two are filled together.
    IdsByTrack clipIdsByTrack;
    std::vector<juce::String> clipTrackIds;
    std::vector<juce::String> fadeTrackIds;
    std::vector<RemoveClipFadeAction::FadeRemoval> fadeRemovals;

    // An entry with the clip and its fade-in selected yields one clip deletion and no fade
    // removal. An entry with just both fades selected yields two removals, sides 0 and 1, and one
    // track id.
    static SelectedEntryDeletePayload from (const std::vector<EditState::SelectedClipEntry>& entries)
    {
        SelectedEntryDeletePayload payload;
        for (const auto& entry : entries)
        {
            // Otherwise the map access below would create a group under an empty track id.
            if (entry.clipId.isEmpty() || entry.trackId.isEmpty())
                continue;

            // A selected clip goes whole: its fades go with it.
            if (entry.clipSelected)
            {
                appendOnce (payload.clipIdsByTrack[entry.trackId], entry.clipId);
                appendOnce (payload.clipTrackIds, entry.trackId);
                continue;
            }
            if (entry.fadeInSelected)
                payload.addFadeRemoval (entry, 0);
            if (entry.fadeOutSelected)
                payload.addFadeRemoval (entry, 1);
        }
        return payload;
    }

private:
    // Side 0 is the fade-in, 1 the fade-out. The removal itself holds no track, so the track id is
    // recorded beside it.
    void addFadeRemoval (const EditState::SelectedClipEntry& entry, int side)
    {
        fadeRemovals.push_back ({entry.clipId, side});
        appendOnce (fadeTrackIds, entry.trackId);
    }
};
} // namespace

bool ClipEditCommands::deleteClipsInSelection (Edit::TransactionMode mode)
{
    auto& state = edit.getEditState();
    auto& undoManager = edit.getUndoManager();
    // In JoinTransaction mode no transaction is begun here, so the caller must have opened one.
    // The result of perform is dropped.
    const auto performInMode = [&] (const juce::String& name, juce::UndoableAction* action)
    {
        if (mode == Edit::TransactionMode::NewTransaction)
            undoManager.beginNewTransaction (name);
        undoManager.perform (action);
    };

    // A time selection wins: selected clips, fades and crossfades are then not deleted as objects,
    // only deselected along with the range.
    if (const auto range = state.getSelectionRange())
    {
        auto tracks = selection.getSelectedContentViewTrackIds();
        // Returns before the clearing below, so both selections survive.
        if (tracks.empty())
            return false;

        performInMode ("Delete Clips", new DeleteClipsAction (edit, std::move (tracks), range->start, range->end));
        state.clearSelectedClips();
        state.clearSelectionRange();
        return true;
    }

    // Grouped before the first action runs, so that what is deleted does not depend on what
    // earlier actions change.
    auto payload = SelectedEntryDeletePayload::from (state.getSelectedClipEntries());

    IdsByTrack crossfadeIdsByTrack;
    std::vector<juce::String> crossfadeTrackIds;
    for (const auto& crossfade : state.getSelectedCrossfades())
    {
        if (crossfade.crossfadeId.isEmpty() || crossfade.trackId.isEmpty())
            continue;
        crossfadeIdsByTrack[crossfade.trackId].push_back (crossfade.crossfadeId);
        appendOnce (crossfadeTrackIds, crossfade.trackId);
    }

    // Crossfades first: deleting their clips first would leave nothing to find them by.
    bool performed = false;
    // With NewTransaction, a selected crossfade and a selected clip become two undo steps, and
    // undoing once restores the clip.
    if (! crossfadeTrackIds.empty())
    {
        performInMode ("Delete Crossfades", new DeleteSelectedCrossfadesAction (edit, std::move (crossfadeTrackIds),
                                                                                std::move (crossfadeIdsByTrack)));
        performed = true;
    }
    if (! payload.clipTrackIds.empty())
    {
        performInMode ("Delete Clips", new DeleteClipsAction (edit, std::move (payload.clipTrackIds),
                                                              std::move (payload.clipIdsByTrack)));
        performed = true;
    }
    // Both lists are filled by addFadeRemoval, so they are empty or non-empty together.
    if (! payload.fadeRemovals.empty() && ! payload.fadeTrackIds.empty())
    {
        performInMode ("Delete Fades", new RemoveClipFadeAction (edit, std::move (payload.fadeTrackIds),
                                                                 std::move (payload.fadeRemovals)));
        performed = true;
    }

    // The flag records that an action was handed over, not that it succeeded.
    if (performed)
        state.clearSelectedClips();
    return performed;
}
