#pragma once

#include "Editing/SelectionManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

class Edit;

/** Shows the time selection over the lanes: while a time range exists it darkens
    everything outside the selection rectangle (the rows of the selected tracks across the
    range) and draws the range's two edges as one-pixel accent lines. It takes no mouse
    events: presses fall through to the lanes and the time-range gesture below.

    The selected rows come from a provider (the panel's span of the selected tracks' lanes,
    in this component's coordinates), so the overlay knows nothing of lane layout. It
    repaints on every selection notification; the owner repaints it when the stored range
    changes.

    Message thread only. */
class TrackContentTimeSelectionOverlay : public juce::Component, private SelectionManager::Listener
{
public:
    /** The vertical span (top, bottom) of the selected tracks' lanes; empty when none has one. */
    using SelectedRowsProvider = std::function<std::optional<juce::Range<float>>()>;

    /** The edit and the selection manager must outlive the overlay; the provider may be empty. */
    TrackContentTimeSelectionOverlay (Edit& edit, SelectionManager& selection, SelectedRowsProvider selectedRows);
    ~TrackContentTimeSelectionOverlay() override;

    void paint (juce::Graphics& g) override;

private:
    //==============================================================================
    void trackSelectionChanged() override { repaint(); }

    Edit& edit;
    SelectionManager& selection;
    SelectedRowsProvider selectedRows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackContentTimeSelectionOverlay)
};
