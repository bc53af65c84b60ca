/*
 * Keeps the selected track ids as an unordered set and derives order and ranges from the visible
 * list passed to each call. Gesture and Shift-click extension both work out two end indices and go
 * through applyRange, which replaces the whole set via replace. Indices refer to the list passed
 * in, so the anchors only make sense while that order holds.
 */
#include "Editing/TrackSelectionState.h"

#include <algorithm>

bool TrackSelectionState::replace (const std::vector<juce::String>& ids)
{
    std::unordered_set<juce::String> next (ids.begin(), ids.end());
    // Equal sizes with every new id already selected mean equal sets, so no reverse check is
    // needed; repeated ids were collapsed by the set.
    bool changed = next.size() != selected.size();
    for (const auto& id : next)
        if (! changed && selected.count (id) == 0)
            changed = true;
    if (changed)
        selected = std::move (next);
    return changed;
}

void TrackSelectionState::toggle (const juce::String& id)
{
    if (selected.erase (id) == 0)
        selected.insert (id);
}

std::vector<juce::String> TrackSelectionState::getOrdered (const std::vector<juce::String>& visible) const
{
    std::vector<juce::String> ordered;
    for (const auto& id : visible)
        if (selected.count (id) > 0)
            ordered.push_back (id);
    return ordered;
}

TrackSelectionState::TrackRange TrackSelectionState::getRange (const std::vector<juce::String>& visible) const
{
    TrackRange range;
    for (int i = 0; i < (int) visible.size(); ++i)
    {
        if (selected.count (visible[(size_t) i]) == 0)
            continue;
        // Gaps are not reported: with tracks 1 and 4 selected the range is 1 to 4.
        if (range.first < 0)
            range.first = i;
        range.last = i;
    }
    return range;
}

bool TrackSelectionState::applyRange (const std::vector<juce::String>& visible, int a, int b)
{
    if (a < 0 || b < 0)
        return false;
    std::vector<juce::String> ids;
    // Indices past the end are cut off; if both lie there, the list is empty and the selection is
    // cleared.
    for (int i = std::min (a, b); i <= std::max (a, b) && i < (int) visible.size(); ++i)
        ids.push_back (visible[(size_t) i]);
    return replace (ids);
}

bool TrackSelectionState::updateGestureRange (const std::vector<juce::String>& visible, int index)
{
    if (index < 0 || anchorTrackIndex < 0 || index == hoverTrackIndex)
        return false;
    // Stored even if the set turns out unchanged, so further moves over the same track return
    // early.
    hoverTrackIndex = index;
    return applyRange (visible, std::min (anchorTrackIndex, index), std::max (anchorTrackIndex, index));
}

bool TrackSelectionState::extendToTrack (const std::vector<juce::String>& visible, const juce::String& id)
{
    if (visible.empty())
        return false;

    int clicked = -1;
    for (int i = 0; i < (int) visible.size(); ++i)
        if (visible[(size_t) i] == id)
            clicked = i;
    if (clicked < 0)
        return false;

    const auto [first, last] = getRange (visible);
    if (first < 0)
        return replace ({id});
    // Outside the block the far end stays: with 2 to 5 selected, a click on 7 gives 2 to 7 and a
    // click on 0 gives 0 to 5.
    if (clicked < first || clicked > last)
        return applyRange (visible, std::min (clicked, first), std::max (clicked, last));

    // Inside the block: the click moves the nearer end.
    const int mid = first + (last - first) / 2;
    // With 2 to 6 selected mid is 4: a click on 5 gives 2 to 5, while a click on 4 itself moves
    // the first end and gives 4 to 6.
    return clicked > mid ? applyRange (visible, first, clicked) : applyRange (visible, clicked, last);
}
