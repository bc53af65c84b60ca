/*
 * Maps clipboard entries to destination tracks, all or nothing. It settles the one kind the
 * entries share, finds the first selected id in display order, then takes consecutive visible
 * tracks from there as long as each resolves to that kind.
 */
#include "Editing/TimelineClipboardPastePlanner.h"

#include "Editing/TimelineClipboardBuilder.h"
#include "Model/Edit.h"
#include "Model/TrackDisplayController.h"

#include <unordered_set>

std::vector<juce::String>
TimelineClipboardPastePlanner::resolveDestinationTrackIds (const Edit& edit, const TimelineClipboardPayload& payload,
                                                           const std::vector<juce::String>& selectedTrackIds) const
{
    if (! payload.isValid() || selectedTrackIds.empty())
        return {};

    auto kind = ClipboardTrackKind::None;
    for (const auto& entry : payload.contents)
    {
        const auto entryKind =
            entry.payload.index() == 0 ? ClipboardTrackKind::Content : ClipboardTrackKind::Automation;
        if (kind != ClipboardTrackKind::None && entryKind != kind)
            return {};
        kind = entryKind;
    }

    std::unordered_set<juce::String> selected;
    for (const auto& id : selectedTrackIds)
        if (id.isNotEmpty())
            selected.insert (id);

    const auto visible = edit.getTrackDisplayController().getVisibleTrackIdsInOrder();
    size_t index = 0;
    // The topmost selected visible track decides: with A, B, C and D visible, C and B selected and
    // two entries, the result is B and C. Without a visible selected track, index runs to the end
    // and the size check returns empty.
    while (index < visible.size() && selected.count (visible[index]) == 0)
        ++index;

    std::vector<juce::String> destinations;
    for (; index < visible.size() && destinations.size() < payload.contents.size(); ++index)
    {
        if (resolveClipboardTrackKind (edit, visible[index]) != kind)
            return {};
        destinations.push_back (visible[index]);
    }

    if (destinations.size() < payload.contents.size())
        return {};
    return destinations;
}
