/*
 * Runs an edit function over a set of audio tracks once and afterwards undoes and redoes it from
 * recorded content. The first perform records clip and crossfade changes through
 * recordTrackChanges and channel formats through a TrackFormatRecorder; hasAfterSnapshots then
 * switches later performs to restoring. Undo and redo share restore, which puts content back
 * before formats. The free functions below find tracks by id and restore changes or snapshots in
 * two passes, so that a refusal comes before the first write.
 */
#include "Editing/TracksUndoableAction.h"

#include "Debug/DiagnosticLog.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"

#include <algorithm>
#include <limits>
#include <type_traits>

// Each constructor fills only one of the two function members; perform uses whichever is set and
// fails if the one given was empty.
TracksUndoableAction::TracksUndoableAction (Edit& editToUse, std::vector<juce::String> ids, VoidEditFunction function)
    : edit (editToUse), trackIds (std::move (ids)), voidEdit (std::move (function))
{
}

TracksUndoableAction::TracksUndoableAction (Edit& editToUse, std::vector<juce::String> ids, BoolEditFunction function)
    : edit (editToUse), trackIds (std::move (ids)), boolEdit (std::move (function))
{
}

TracksUndoableAction::~TracksUndoableAction() = default;

bool TracksUndoableAction::perform()
{
    if (voidEdit == nullptr && boolEdit == nullptr)
        return false;

    // Set only by a first run that changed something, so from then on perform means redo and the
    // edit function is not called again.
    if (hasAfterSnapshots)
        return restore (false, "redo");

    const auto tracks = findAudioTracks (edit, makeTrackIdSet (trackIds));
    // The formats must be watched before the edit runs, since finish compares against what was
    // there at this point.
    TrackFormatRecorder formats (edit);
    for (const auto* track : tracks)
        formats.watch (*track);

    // The void form is adapted to the bool form by reporting true for each track it ran on, so it
    // counts as a change whenever at least one track matched.
    auto [recorded, changed] = recordTrackChanges (tracks,
                                                   [this] (AudioTrack& track)
                                                   {
                                                       if (boolEdit != nullptr)
                                                           return boolEdit (track);
                                                       voidEdit (track);
                                                       return true;
                                                   });
    auto recordedFormats = formats.finish();
    // A format that changed took parameters with it: that step must be undoable whatever
    // the edit reported.
    changed = changed || ! recordedFormats.empty();
    if (changed)
    {
        changes = std::move (recorded);
        formatChanges = std::move (recordedFormats);
        hasAfterSnapshots = true;
        // Measured once: the undo manager asks again when it drops the step and must be
        // told the same size.
        sizeInBytes = getSnapshotBytes();
        return true;
    }

    debug::writeDiagnostic (
        juce::CharPointer_UTF8 ("[TracksUndoableAction] perform had no impact \xe2\x80\x94 lambda returned false or no matching track"));
    // hasAfterSnapshots stays false on this path, so undo refuses and another perform would run
    // the edit function again.
    changes.clear();
    formatChanges.clear();
    return false;
}

bool TracksUndoableAction::undo()
{
    if (! hasAfterSnapshots)
    {
        juce::Logger::writeToLog ("[TracksUndoableAction] undo called with no before-snapshot");
        return false;
    }
    return restore (true, "undo");
}

bool TracksUndoableAction::restore (bool toBefore, const juce::String& what)
{
    juce::String reason;
    // The undo manager decides the return value on a refusal, and the formats below are then left
    // alone.
    if (! restoreChanges (edit, changes, toBefore, what, &reason))
        return edit.getUndoManager().refuse (reason);

    // Only once the content is back: a refused restore changes nothing at all.
    for (auto& change : formatChanges)
        change.restore (edit, toBefore);
    return true;
}

int TracksUndoableAction::getSizeInUnits()
{
    // The undo manager sums sizes in an int; capping each step keeps the sum of a history
    // bound far below 2 GB from overflowing while one huge step waits to be dropped.
    constexpr size_t largest = (size_t) std::numeric_limits<int>::max() / 8;
    // The cap is 268435455, so eight capped steps sum to 2147483640, still within an int. The
    // lower bound of 1 also covers a call before the first successful perform, when sizeInBytes is
    // 0.
    return (int) std::min (std::max<size_t> (sizeInBytes, 1), largest);
}

size_t TracksUndoableAction::getSnapshotBytes() const
{
    // The action object itself is counted, so the result is above zero even with no changes held.
    size_t bytes = sizeof (*this);
    for (const auto& change : changes)
        bytes += estimateChangeBytes (change);
    for (const auto& change : formatChanges)
        bytes += change.estimateBytes();
    return bytes;
}

std::pair<std::vector<AudioTrackContentChange>, bool> recordTrackChanges (const std::vector<AudioTrack*>& tracks,
                                                                          const std::function<bool (AudioTrack&)>& edit)
{
    std::vector<AudioTrackContentChange> changes;
    bool changed = false;
    for (auto* track : tracks)
    {
        // Must be constructed before the edit runs, because it captures the state that the change
        // is measured against.
        AudioTrackContentRecorder recorder (*track);
        // Every matching track is visited, whatever the ones before reported.
        changed = edit (*track) || changed;
        auto change = recorder.finish();
        // Tracks whose content ended up the same are left out, yet the flag may still be true: a
        // void edit that alters nothing yields an empty list and true.
        if (change.changesAnything())
            changes.push_back (std::move (change));
    }
    return {std::move (changes), changed};
}

namespace
{
/** Puts each item (a change or a snapshot) back onto its track, all or nothing: every track's
    content is rebuilt and checked (prepare) before any is changed (apply), so that a refusal
    leaves the whole edit as it was. A missing track is skipped. */
template <typename Item, typename Prepare, typename Apply>
bool restoreAllOrNothing (Edit& edit, const std::vector<Item>& items, const juce::String& what, juce::String* refusal,
                          Prepare&& prepare, Apply&& apply)
{
    using Prepared = typename std::invoke_result_t<Prepare, AudioTrack&, const Item&, juce::String&>::value_type;
    // Filled completely by the first loop before the second one writes. Each item is prepared
    // against the track's present content, so a list should hold at most one item per track.
    std::vector<std::pair<AudioTrack*, Prepared>> restores;
    restores.reserve (items.size());
    for (const auto& item : items)
    {
        // An empty id is treated like a missing track and never looked up.
        auto* track = item.trackId.isNotEmpty() ? findAudioTrack (edit, item.trackId) : nullptr;
        if (track == nullptr)
            continue; // a deleted track: the others are still restored

        juce::String reason;
        auto prepared = prepare (*track, item, reason);
        if (! prepared.has_value())
        {
            juce::Logger::writeToLog ("[TracksUndoableAction] " + what + " refused for track " + item.trackId + ": " +
                                      reason + "; nothing was changed");
            if (refusal != nullptr)
                *refusal = "track \"" + track->getName() + "\" cannot be restored (" + reason + ")";
            // Leaving here drops everything prepared so far, and no track has been touched yet.
            return false;
        }
        restores.emplace_back (track, std::move (*prepared));
    }

    // This pass has no way to refuse; whatever can fail has to be detected in prepare. With every
    // track missing, the loop is empty and the result is still true.
    for (auto& [track, prepared] : restores)
        apply (*track, std::move (prepared));
    return true;
}
} // namespace

bool restoreChanges (Edit& edit, const std::vector<AudioTrackContentChange>& changes, bool toBefore,
                     const juce::String& what, juce::String* refusal)
{
    // The direction matters only while preparing; a prepared change already holds what to write,
    // so apply needs no toBefore.
    return restoreAllOrNothing (
        edit, changes, what, refusal,
        [toBefore] (AudioTrack& track, const AudioTrackContentChange& change, juce::String& reason)
        { return prepareTrackChange (track, change, toBefore, reason); },
        [] (AudioTrack& track, PreparedTrackChange prepared) { applyPreparedChange (track, std::move (prepared)); });
}

//==============================================================================
std::unordered_set<juce::String> makeTrackIdSet (const std::vector<juce::String>& trackIds)
{
    // Repeated ids collapse here, which is why an edit runs once per track however often its id
    // was listed.
    return {trackIds.begin(), trackIds.end()};
}

// Walks the edit's tracks rather than the ids, which gives track order and at most one entry per
// track; unknown ids and tracks that are not audio tracks drop out silently. The pointers do not
// own the tracks.
std::vector<AudioTrack*> findAudioTracks (const Edit& edit, const std::unordered_set<juce::String>& ids)
{
    std::vector<AudioTrack*> found;
    if (ids.empty())
        return found;
    for (const auto& track : edit.getTracks())
        if (track != nullptr && ids.count (track->getId()) > 0)
            if (auto* audio = dynamic_cast<AudioTrack*> (track.get()))
                found.push_back (audio);
    return found;
}

AudioTrack* findAudioTrack (const Edit& edit, const juce::String& trackId)
{
    // The cast turns both an unknown id and a track of another kind into null, so callers need a
    // single check.
    return dynamic_cast<AudioTrack*> (TrackLookup::findTrackById (edit, trackId).get());
}

// The result can be shorter than the id list, so match snapshots to tracks by their trackId, not
// by position.
std::vector<AudioTrackContentSnapshot> snapshotTracks (const Edit& edit, const std::vector<juce::String>& trackIds)
{
    std::vector<AudioTrackContentSnapshot> snapshots;
    for (const auto* track : findAudioTracks (edit, makeTrackIdSet (trackIds)))
        snapshots.push_back (serializeAudioTrackContent (*track));
    return snapshots;
}

bool restoreSnapshots (Edit& edit, const std::vector<AudioTrackContentSnapshot>& snapshots, const juce::String& what,
                       juce::String* refusal)
{
    // Unlike a recorded change, a snapshot has no before and after: it replaces the track's whole
    // content, clips and crossfades in one call.
    return restoreAllOrNothing (
        edit, snapshots, what, refusal,
        [] (AudioTrack& track, const AudioTrackContentSnapshot& snapshot, juce::String& reason)
        { return prepareAudioTrackRestore (track, snapshot, reason); },
        [] (AudioTrack& track, RestoredTrackContent content)
        { track.replaceContent (std::move (content.clips), std::move (content.crossfades)); });
}
