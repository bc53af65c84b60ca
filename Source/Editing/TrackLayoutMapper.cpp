#include "Editing/TrackLayoutMapper.h"

#include "Model/Edit.h"
#include "Model/TrackDisplayController.h"

// The display controller already computes the bands on every call from the current
// heights; the mapper is the editing layer's name for it.

int TrackLayoutMapper::getTrackCount() const
{
    return (int) edit.getTrackDisplayController().getVisibleTrackIdsInOrder().size();
}

int TrackLayoutMapper::getTrackIndexAtY (int y) const
{
    return edit.getTrackDisplayController().getDisplayIndexAtY (y);
}

int TrackLayoutMapper::getClampedTrackIndexAtY (int y) const
{
    return edit.getTrackDisplayController().getClampedDisplayIndexAtY (y);
}

std::optional<int> TrackLayoutMapper::getTrackIndexForId (const juce::String& trackId) const
{
    return edit.getTrackDisplayController().getDisplayIndexForTrackId (trackId);
}

std::shared_ptr<Track> TrackLayoutMapper::getTrackAtIndex (int index) const
{
    return edit.getTrackDisplayController().getTrackAtDisplayIndex (index);
}

juce::Rectangle<int> TrackLayoutMapper::getTrackBoundsAtIndex (int index, int width) const
{
    if (index < 0 || width <= 0)
        return {};
    return edit.getTrackDisplayController().getTrackBoundsAtDisplayIndex (index, width);
}
