/*
 * Turns one selection change into a log line and then into callbacks per track. The constructor
 * subscribes to the clip selection manager and the destructor unsubscribes, so changes arrive
 * between the two. The handler writes its line first, then splits the delta into pieces keyed by
 * track id and passes them to the callback. The text helpers append to a stream owned by the
 * caller, and the static describe functions wrap the same helpers, so their text matches the
 * log's.
 */
#include "Gui/Components/Track/TrackContentSelectionDispatchController.h"

#include "Debug/DiagnosticLog.h"

#include <utility>

namespace
{
// The lists can hold thousands of entries (a range drawn over a whole session): the text
// grows in a stream, since appending to a juce::String copies it each time.

void writeClipEntries (juce::MemoryOutputStream& out, const std::vector<EditState::SelectedClipEntry>& entries)
{
    const auto flag = [] (bool on) { return on ? "1" : "0"; };
    out << "[";
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        // The separator goes before an entry, not after it, so a list of one has no comma and an
        // empty list comes out as "[]".
        if (i > 0)
            out << ", ";
        out << entry.trackId << "::" << entry.clipId << "(clip=" << flag (entry.clipSelected)
            << ",fadeIn=" << flag (entry.fadeInSelected) << ",fadeOut=" << flag (entry.fadeOutSelected) << ")";
    }
    out << "]";
}

void writeCrossfades (juce::MemoryOutputStream& out, const std::vector<EditState::SelectedCrossfade>& crossfades)
{
    out << "[";
    for (size_t i = 0; i < crossfades.size(); ++i)
        out << (i > 0 ? ", " : "") << crossfades[i].trackId << "::" << crossfades[i].crossfadeId;
    out << "]";
}
} // namespace

TrackContentSelectionDispatchController::TrackContentSelectionDispatchController (
    ClipSelectionManager& clipSelectionManagerToUse, DispatchCallback dispatchToUse)
    : clipSelectionManager (clipSelectionManagerToUse), dispatch (std::move (dispatchToUse))
{
    // Subscribes last, when the callback is already in place for the first notification.
    clipSelectionManager.addListener (this);
}

TrackContentSelectionDispatchController::~TrackContentSelectionDispatchController()
{
    // Without this the manager would call a destroyed listener, so the manager must still exist
    // when this runs.
    clipSelectionManager.removeListener (this);
}

void TrackContentSelectionDispatchController::clipSelectionChanged (const ClipSelectionDelta& delta)
{
    juce::MemoryOutputStream line;
    line << "[TrackContentSelectionDispatchController] source=" << describeSource (delta.source)
         << " operationId=" << juce::String (delta.operationId) << " +clips=";
    writeClipEntries (line, delta.addedClips);
    line << " -clips=";
    writeClipEntries (line, delta.removedClips);
    line << " +crossfades=";
    writeCrossfades (line, delta.addedCrossfades);
    line << " -crossfades=";
    writeCrossfades (line, delta.removedCrossfades);
    line << " impactedTracks=[";
    for (size_t i = 0; i < delta.impactedTrackIds.size(); ++i)
        line << (i > 0 ? ", " : "") << delta.impactedTrackIds[i];
    line << "]";
    debug::writeDiagnostic (line.toString());

    // An empty std::function throws when called. The test comes after the log line, so the change
    // is recorded even without a callback.
    if (! dispatch)
        return;

    // The loop runs over copies of the delta's entries, so a callback that changes the selection
    // does not disturb the pieces still to be sent.
    for (const auto& [trackId, piece] : splitPerTrack (delta))
        if (trackId.isNotEmpty() && ! piece.isEmpty())
            dispatch (trackId, piece);
}

//==============================================================================
juce::String TrackContentSelectionDispatchController::describeSource (ClipSelectionChangeSource source)
{
    return toString (source);
}

juce::String
TrackContentSelectionDispatchController::describeClipEntries (const std::vector<EditState::SelectedClipEntry>& entries)
{
    juce::MemoryOutputStream text;
    writeClipEntries (text, entries);
    return text.toString();
}

juce::String TrackContentSelectionDispatchController::describeCrossfades (
    const std::vector<EditState::SelectedCrossfade>& crossfades)
{
    juce::MemoryOutputStream text;
    writeCrossfades (text, crossfades);
    return text.toString();
}

TrackContentSelectionDispatchController::PerTrackDeltas
TrackContentSelectionDispatchController::splitPerTrack (const ClipSelectionDelta& delta)
{
    PerTrackDeltas pieces;
    // The list argument is a pointer to a member, so one lambda can fill the four vectors. The map
    // creates an empty piece at a track's first entry: added clips on T1 and T2 and a removed clip
    // on T1 give two pieces, with T1's holding one added and one removed clip.
    const auto distribute = [&pieces] (const auto& from, auto list)
    {
        for (const auto& entry : from)
            if (entry.trackId.isNotEmpty())
                (pieces[entry.trackId].*list).push_back (entry);
    };
    distribute (delta.addedClips, &TrackClipSelectionDelta::addedClips);
    distribute (delta.removedClips, &TrackClipSelectionDelta::removedClips);
    distribute (delta.addedCrossfades, &TrackClipSelectionDelta::addedCrossfades);
    distribute (delta.removedCrossfades, &TrackClipSelectionDelta::removedCrossfades);
    return pieces;
}
