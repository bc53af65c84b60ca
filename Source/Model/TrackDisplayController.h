#pragma once

#include "Model/TrackIdHash.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class Edit;
class Track;

/** The visible tracks as the user interface stacks them top to bottom: display order,
    display index by track id, and the vertical band of each track given by the tracks'
    current heights (stacked from y = 0 without gaps).

    The list follows the infos the hierarchy controller publishes: it is rebuilt whenever
    the edit state's "trackHierarchyRevision" changes, or updated in place when the infos
    changed in place (a track added). A height change alone needs no rebuild because bands
    are computed on every call.

    Message thread only.
*/
class TrackDisplayController : private juce::ValueTree::Listener
{
public:
    /** Builds the list, then listens to the edit state tree. */
    explicit TrackDisplayController (Edit& edit);
    ~TrackDisplayController() override;

    /** Rereads the published infos (or, without any, the edit's hierarchy order). */
    void rebuildCache();

    //==============================================================================
    /** The visible tracks in display order. */
    const std::vector<std::shared_ptr<Track>>& getVisibleTracksInOrder() const noexcept { return visibleTracks; }
    /** The ids of the visible tracks in display order. */
    std::vector<juce::String> getVisibleTrackIdsInOrder() const;
    /** The id at that index; empty when out of range. */
    std::optional<juce::String> getTrackIdAtDisplayIndex (int displayIndex) const;
    /** The track at that index; null when out of range. */
    std::shared_ptr<Track> getTrackAtDisplayIndex (int displayIndex) const;
    /** The display index of a visible track; empty for a hidden or unknown track. */
    std::optional<int> getDisplayIndexForTrackId (const juce::String& trackId) const;

    //==============================================================================
    /** The index whose band contains y, or -1 (above, below or no tracks). */
    int getDisplayIndexAtY (int y) const;
    /** As getDisplayIndexAtY but clamped into the list; -1 only when the list is empty. */
    int getClampedDisplayIndexAtY (int y) const;
    /** The band of the track at that index with the given width; empty when there is none. */
    juce::Rectangle<int> getTrackBoundsAtDisplayIndex (int displayIndex, int width) const;
    /** The height of all bands together: the bottom of the last visible track. Linear in the
        visible tracks. */
    int64_t getTotalBandHeight() const;

private:
    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    /** Applies the edit state's last in-place change of the infos when the list was built from
        the revision just before it, one track per info; false when a rebuild is needed. */
    bool applyLastInfoSplice();

    Edit& edit;
    juce::ValueTree stateRoot;
    std::vector<std::shared_ptr<Track>> visibleTracks;
    std::unordered_map<juce::String, int, TrackIdHash> displayIndexById;
    int builtRevision = -1; ///< the hierarchy revision the list describes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackDisplayController)
};
