#pragma once

#include <cstdint>

class AudioTrack;
class Edit;
class SelectionManager;

/** Turns a double click on a lane into a time selection between cuts: the fade under the
    click, else the region between the nearest clip edges around it; with extend, a
    committed time selection grows to the nearest cuts instead.

    Message thread only. Each call is linear in the track's clips plus the edit's clips (for
    the timeline end). The edit and the selection manager outlive it.
*/
class TrackContentSelectionController
{
public:
    TrackContentSelectionController (const Edit& edit, SelectionManager& selectionManager);

    /** extendSelectionToNearestCut when extend is set and a time selection exists, else
        selectRegionBetweenCuts. */
    void handleDoubleClick (const AudioTrack& track, int64_t sample, bool extend) const;
    /** [min(previous cut or 0, start), max(next cut or timeline end, end)]; nothing without a
        time selection. */
    void extendSelectionToNearestCut (const AudioTrack& track, int64_t sample) const;
    /** The fade-in or fade-out under the sample, else the clip edges nearest around it within
        [0, timeline end]. */
    void selectRegionBetweenCuts (const AudioTrack& track, int64_t sample) const;

private:
    void applyRange (int64_t start, int64_t end) const;

    const Edit& edit;
    SelectionManager& selectionManager;
};
