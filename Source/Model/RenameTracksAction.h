#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class Edit;

/** One row of a rename: the track and the name asked for it. */
struct RenameTrackParams
{
    juce::String trackId; ///< the track to rename
    juce::String newName; ///< the requested name, untrimmed; empty keeps the current name as the base
};

/** Renames tracks in one step while keeping every track name of the edit unique. Only the
    tracks' names change: no parameter label, automation lane or state node, and no undo.

    Message thread only.
*/
class RenameTracksAction
{
public:
    /** Gives each listed track the trimmed requested name (or, when that is empty, its
        current name) made unique against every other track of the edit and against the
        names given earlier in the same call. A name requested by several rows is handed
        out with a suffix to each of them, never bare. Rows for unknown tracks, and rows
        whose requested and current names are both empty, are skipped. */
    static void run (Edit& edit, const std::vector<RenameTrackParams>& params);
};
