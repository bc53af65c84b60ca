#pragma once

#include "Editing/TimelineClipboardPayload.h"

#include <juce_core/juce_core.h>

#include <vector>

class Edit;

/** Picks where a payload lands: from the first selected visible track on, one track per
    entry in display order, selected or not, each of the entry's kind.

    Stateless. Message thread only.
*/
class TimelineClipboardPastePlanner
{
public:
    /** One destination id per entry of the payload's contents, in the same order; empty
        when the payload is invalid, nothing is selected, the entries mix kinds, a taken
        track is of another kind, or too few visible tracks follow the first selected one. */
    std::vector<juce::String> resolveDestinationTrackIds (const Edit& edit, const TimelineClipboardPayload& payload,
                                                          const std::vector<juce::String>& selectedTrackIds) const;
};
