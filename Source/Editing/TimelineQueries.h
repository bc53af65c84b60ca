#pragma once

#include <cstdint>
#include <optional>

class AudioTrack;
class Edit;

/** Where things begin or end on the timeline, for the cursor's cut-to-cut steps and the
    lanes' double-click. A cut is the timeline start or end, a clip start or end, optionally
    the inner edge of a fade, a crossfade start or end, or a video shot boundary.

    All functions only read. Message thread only. Each is linear in the track's clips and
    crossfades plus the edit's shots; getTimelineEndSample is linear in all clips of the edit.
*/
namespace TimelineQueries
{
/** The latest clip end over all audio tracks; 0 for an edit without clips (or whose clips
    all end before 0). Callers pass it as the timeline end below. */
int64_t getTimelineEndSample (const Edit& edit);

/** The greatest cut strictly before the position (0 and the timeline end count), or empty. */
std::optional<int64_t> findPreviousCutOnTrack (const Edit& edit, const AudioTrack& track, int64_t position,
                                               int64_t timelineEnd, bool includeFadeEdges);

/** The smallest cut strictly after the position; the timeline end only when nothing else
    lies after it (so a shot boundary beyond the end wins), or empty. */
std::optional<int64_t> findNextCutOnTrack (const Edit& edit, const AudioTrack& track, int64_t position,
                                           int64_t timelineEnd, bool includeFadeEdges);
} // namespace TimelineQueries
