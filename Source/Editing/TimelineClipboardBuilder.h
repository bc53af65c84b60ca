#pragma once

#include "Editing/TimelineClipboardPayload.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

class Edit;

/** What a track's clipboard content can be, read from how the track is shown: its
    automation lane gives Automation, its waveform gives Content, anything else None. */
enum class ClipboardTrackKind
{
    None = 0,      ///< shown in a way the clipboard cannot copy from or paste onto
    Content = 1,   ///< shown as "content" with the content type "waveform"
    Automation = 2 ///< shown as "automation"
};

/** The clipboard kind of the track with the id (a track without an entry of its own in the
    edit state reads as content). Message thread only. */
ClipboardTrackKind resolveClipboardTrackKind (const Edit& edit, const juce::String& trackId);

/** Cuts the clips of the selected tracks to a time range, as clipboard fragments. Only
    audio clips are copied: a selection over tracks shown as automation, or mixing the two
    kinds, gives nothing.

    Stateless. Message thread only. Cost: linear in the clips and crossfades of the source
    tracks.
*/
class TimelineClipboardBuilder
{
public:
    /** The payload of the range on the given tracks (taken in visible display order);
        empty when the range has no length or no tracks, the kinds mix or are automation,
        or no clip lies inside the range. A fade is carried only when it lies wholly inside
        its fragment, a crossfade only when it and both its clips lie inside the range. */
    std::optional<TimelineClipboardPayload> build (const Edit& edit, const TimelineClipboardRange& range,
                                                   const std::vector<juce::String>& trackIds) const;
};
