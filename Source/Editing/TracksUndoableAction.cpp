#include "Editing/TracksUndoableAction.h"

#include "Debug/DiagnosticLog.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"

#include <algorithm>
#include <limits>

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

    if (hasAfterSnapshots)
        return restoreSnapshots (edit, afterSnapshots, "redo");

    beforeSnapshots = snapshotTracks (edit, trackIds);

    bool changed = false;
    for (auto* track : findAudioTracks (edit, makeTrackIdSet (trackIds)))
    {
        if (boolEdit != nullptr)
        {
            changed = boolEdit (*track) || changed;
        }
        else
        {
            voidEdit (*track);
            changed = true;
        }
    }

    if (changed)
    {
        afterSnapshots = snapshotTracks (edit, trackIds);
        hasAfterSnapshots = true;
        // Measured once: the undo manager asks again when it drops the step and must be
        // told the same size.
        sizeInBytes = getSnapshotBytes();
        return true;
    }

    debug::writeDiagnostic (
        juce::CharPointer_UTF8 ("[TracksUndoableAction] perform had no impact \xe2\x80\x94 lambda returned false or no matching track"));
    beforeSnapshots.clear();
    afterSnapshots.clear();
    return false;
}

bool TracksUndoableAction::undo()
{
    if (beforeSnapshots.empty())
    {
        juce::Logger::writeToLog ("[TracksUndoableAction] undo called with no before-snapshot");
        return false;
    }
    return restoreSnapshots (edit, beforeSnapshots, "undo");
}

int TracksUndoableAction::getSizeInUnits()
{
    // The undo manager sums sizes in an int; capping each step keeps the sum of a history
    // bound far below 2 GB from overflowing while one huge step waits to be dropped.
    constexpr size_t largest = (size_t) std::numeric_limits<int>::max() / 8;
    return (int) std::min (std::max<size_t> (sizeInBytes, 1), largest);
}

size_t TracksUndoableAction::getSnapshotBytes() const
{
    size_t bytes = sizeof (*this);
    for (const auto* list : {&beforeSnapshots, &afterSnapshots})
        for (const auto& snapshot : *list)
            bytes += estimateSnapshotBytes (snapshot);
    return bytes;
}

//==============================================================================
std::unordered_set<juce::String> makeTrackIdSet (const std::vector<juce::String>& trackIds)
{
    return {trackIds.begin(), trackIds.end()};
}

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
    return dynamic_cast<AudioTrack*> (TrackLookup::findTrackById (edit, trackId).get());
}

std::vector<AudioTrackContentSnapshot> snapshotTracks (const Edit& edit, const std::vector<juce::String>& trackIds)
{
    std::vector<AudioTrackContentSnapshot> snapshots;
    for (const auto* track : findAudioTracks (edit, makeTrackIdSet (trackIds)))
        snapshots.push_back (serializeAudioTrackContent (*track));
    return snapshots;
}

bool restoreSnapshots (Edit& edit, const std::vector<AudioTrackContentSnapshot>& snapshots, const juce::String& what)
{
    // Every track's content is rebuilt and checked before any is changed: a refusal leaves
    // the whole edit as it was.
    std::vector<std::pair<AudioTrack*, RestoredTrackContent>> restores;
    restores.reserve (snapshots.size());
    for (const auto& snapshot : snapshots)
    {
        auto* track = snapshot.trackId.isNotEmpty() ? findAudioTrack (edit, snapshot.trackId) : nullptr;
        if (track == nullptr)
            continue; // a deleted track: the others are still restored

        juce::String reason;
        auto content = prepareAudioTrackRestore (*track, snapshot, reason);
        if (! content.has_value())
        {
            juce::Logger::writeToLog ("[TracksUndoableAction] " + what + " refused for track " + snapshot.trackId
                                      + ": " + reason + "; nothing was changed");
            return false;
        }
        restores.emplace_back (track, std::move (*content));
    }

    for (auto& [track, content] : restores)
        track->replaceContent (std::move (content.clips), std::move (content.crossfades));
    return true;
}

size_t estimateSnapshotBytes (const AudioTrackContentSnapshot& snapshot)
{
    const auto textBytes = [] (const juce::String& s) { return s.getNumBytesAsUTF8() + 1; };
    size_t bytes = sizeof (snapshot) + textBytes (snapshot.trackId);
    for (const auto& clip : snapshot.clips)
        bytes += sizeof (clip) + textBytes (clip.trackId) + textBytes (clip.clipId) + textBytes (clip.audioFileId)
                 + textBytes (clip.audioFilePath) + textBytes (clip.name)
                 + clip.gainPoints.capacity() * sizeof (ClipGainPoint);
    for (const auto& crossfade : snapshot.crossfades)
        bytes += sizeof (crossfade) + textBytes (crossfade.id) + textBytes (crossfade.leftClipId)
                 + textBytes (crossfade.rightClipId);
    return bytes;
}
