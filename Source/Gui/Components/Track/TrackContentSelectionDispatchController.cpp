#include "Gui/Components/Track/TrackContentSelectionDispatchController.h"

#include <utility>

namespace
{
juce::String joinTrackIds (const std::vector<juce::String>& ids)
{
    juce::String text;
    for (size_t i = 0; i < ids.size(); ++i)
        text << (i > 0 ? ", " : "") << ids[i];
    return text;
}
} // namespace

TrackContentSelectionDispatchController::TrackContentSelectionDispatchController (
    ClipSelectionManager& clipSelectionManagerToUse, DispatchCallback dispatchToUse)
    : clipSelectionManager (clipSelectionManagerToUse), dispatch (std::move (dispatchToUse))
{
    clipSelectionManager.addListener (this);
}

TrackContentSelectionDispatchController::~TrackContentSelectionDispatchController()
{
    clipSelectionManager.removeListener (this);
}

void TrackContentSelectionDispatchController::clipSelectionChanged (const ClipSelectionDelta& delta)
{
    juce::Logger::writeToLog ("[TrackContentSelectionDispatchController] source=" + describeSource (delta.source)
                              + " operationId=" + juce::String (delta.operationId)
                              + " +clips=" + describeClipEntries (delta.addedClips)
                              + " -clips=" + describeClipEntries (delta.removedClips)
                              + " +crossfades=" + describeCrossfades (delta.addedCrossfades)
                              + " -crossfades=" + describeCrossfades (delta.removedCrossfades)
                              + " impactedTracks=[" + joinTrackIds (delta.impactedTrackIds) + "]");

    if (! dispatch)
        return;

    for (const auto& [trackId, piece] : splitPerTrack (delta))
        if (trackId.isNotEmpty() && ! piece.isEmpty())
            dispatch (trackId, piece);
}

//==============================================================================
juce::String TrackContentSelectionDispatchController::describeSource (ClipSelectionChangeSource source)
{
    return toString (source);
}

juce::String TrackContentSelectionDispatchController::describeClipEntries (
    const std::vector<EditState::SelectedClipEntry>& entries)
{
    const auto flag = [] (bool on) { return on ? "1" : "0"; };
    juce::String text ("[");
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        if (i > 0)
            text << ", ";
        text << entry.trackId << "::" << entry.clipId << "(clip=" << flag (entry.clipSelected)
             << ",fadeIn=" << flag (entry.fadeInSelected) << ",fadeOut=" << flag (entry.fadeOutSelected) << ")";
    }
    return text + "]";
}

juce::String TrackContentSelectionDispatchController::describeCrossfades (
    const std::vector<EditState::SelectedCrossfade>& crossfades)
{
    juce::String text ("[");
    for (size_t i = 0; i < crossfades.size(); ++i)
    {
        if (i > 0)
            text << ", ";
        text << ClipSelectionDelta::keyOf (crossfades[i]);
    }
    return text + "]";
}

TrackContentSelectionDispatchController::PerTrackDeltas TrackContentSelectionDispatchController::splitPerTrack (
    const ClipSelectionDelta& delta)
{
    PerTrackDeltas pieces;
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
