#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <unordered_set>

class Edit;
class Track;
class TrackHierarchy;

// Checks that keep the signal flow of an edit free of loops. A track's signal goes to its
// output when it has one, otherwise to its parent folder; a group folder feeds the master.
// A chain of such steps that comes back to a track it already passed would make the graph
// builder recurse forever and the graph feed itself, so no such state may enter the edit.
// Message thread only.

namespace trackRouting
{
/** Whether giving the track this output would make its signal come back to it, following
    outputs and, for tracks without one, the edit's parent folders. Also true when the
    chain from the output runs into a loop of its own. False for a null output. */
bool wouldOutputCreateCycle (const Track& track, const Track* newOutput);

/** Whether a track joining the edit under the parent folder (null at the root) would make
    its signal come back to it: its first step is its output, or the parent without one,
    and every later step is taken as wouldOutputCreateCycle takes it. Only what the new
    track reaches is walked, so a loop the edit already holds elsewhere goes unnoticed:
    for edits known to hold none. */
bool wouldAttachedTrackCreateCycle (const Track& track, const Track* parentFolder);

/** Whether the edit, with the hierarchy as its folder structure, the removed ids taken
    out and the added track (may be null) put in, holds a track whose signal comes back to
    it. Outputs to removed tracks count as none (the deletion clears them); a track listed
    under several folders is checked against each of them. */
bool hierarchyHasRoutingCycle (const Edit& edit, const TrackHierarchy& hierarchy,
                               const std::unordered_set<juce::String>& removedTrackIds,
                               const std::shared_ptr<Track>& addedTrack);
} // namespace trackRouting
