#pragma once

#include <juce_core/juce_core.h>

#include <unordered_set>
#include <vector>

/** The set of selected track ids and the track anchors of the selection gesture. Ordered
    operations take the visible track ids in display order; ids that are selected but not
    visible are kept and simply not reported.

    Message thread only.
*/
class TrackSelectionState
{
public:
    /** The lowest and highest display index of a selected visible track; -1 for none. */
    struct TrackRange
    {
        int first = -1;
        int last = -1;
    };

    /** The set becomes exactly these ids. True when it changed. */
    bool replace (const std::vector<juce::String>& ids);
    bool isSelected (const juce::String& id) const { return selected.count (id) > 0; }
    /** True when the id was not selected yet. */
    bool add (const juce::String& id) { return selected.insert (id).second; }
    /** Removes a selected id, adds an unselected one. */
    void toggle (const juce::String& id);

    /** The selected ids in visible order. Linear in the visible tracks. */
    std::vector<juce::String> getOrdered (const std::vector<juce::String>& visible) const;
    TrackRange getRange (const std::vector<juce::String>& visible) const;

    /** The set becomes the visible tracks from min(a, b) to max(a, b); nothing for a
        negative index. True when the set changed. */
    bool applyRange (const std::vector<juce::String>& visible, int a, int b);
    /** Extends from the anchor track to the index (replacing the set); nothing without an
        anchor or when the index is the one last applied. True when the set changed. */
    bool updateGestureRange (const std::vector<juce::String>& visible, int index);
    /** Shift-click on a track header. True when the set changed. */
    bool extendToTrack (const std::vector<juce::String>& visible, const juce::String& id);

    /** Ends a gesture's track anchors; the last anchor stays for a later Shift-click. */
    void clearTrackAnchors() noexcept { anchorTrackIndex = hoverTrackIndex = -1; }

    int anchorTrackIndex = -1;
    int hoverTrackIndex = -1;
    int lastAnchorTrackIndex = -1;

private:
    std::unordered_set<juce::String> selected;
};
