#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <optional>

class Edit;
class Track;

/** Translates y pixels of the track area to display indices of the visible tracks and
    back. The visible tracks are stacked from y = 0 in display order, each as tall as its
    integer height; -1 means no track. Holds only the edit: built per mouse event or paint,
    it always reflects the current order and heights.

    Message thread only.
*/
class TrackLayoutMapper
{
public:
    explicit TrackLayoutMapper (const Edit& edit) : edit (edit) {}

    int getTrackCount() const;
    /** The index whose band holds y; -1 above, below or without tracks. */
    int getTrackIndexAtY (int y) const;
    /** As getTrackIndexAtY, clamped into the list: 0 above, the last index below; -1 only
        without visible tracks. */
    int getClampedTrackIndexAtY (int y) const;
    std::optional<int> getTrackIndexForId (const juce::String& trackId) const;
    std::shared_ptr<Track> getTrackAtIndex (int index) const;
    /** (0, band top, width, integer height); all zero for a bad index or width. */
    juce::Rectangle<int> getTrackBoundsAtIndex (int index, int width) const;

private:
    const Edit& edit;
};
