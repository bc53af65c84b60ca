#pragma once

#include <cstdint>

class Edit;

/** Moves the edit's horizontal view to keep a position in sight: a page jump for the
    playhead, a small nudge at the edges for a dragged cursor. Writes the view without
    undo, and only when it has to move.

    Message thread only.
*/
class PlayheadViewFollow
{
public:
    explicit PlayheadViewFollow (Edit& edit) : edit (edit) {}

    /** Page follow: a position outside the view puts it a tenth of the view from the left
        edge (the start never below 0). */
    void followRightEdge (int64_t position);

    /** Edge nudge: within 2 samples of an edge, shifts the view by 1 % of its length (at
        least 1 sample) towards that edge. */
    void followBothEdges (int64_t position);

    /** Moves the view by delta, keeping its length; a start below 0 becomes 0. */
    void shiftViewBy (int64_t deltaSamples);

private:
    Edit& edit;
};
