#pragma once

#include "Editing/SelectionManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

class Edit;

/** Scrolls the tracks viewport vertically so that the selected tracks come into view: after
    a change of the selected track ids, a change of the track hierarchy, or a request (the
    main window asks after track commands). The work runs once per burst, asynchronously,
    so the content has its new layout by then. A selection notification that leaves the
    selected ids as they were (a time selection change) scrolls nothing.

    The viewport moves as little as needed: up so that the selection's top touches the
    view's top, or down so that its bottom touches the view's bottom (a selection taller
    than the view then shows its bottom).

    Message thread only. */
class TrackSelectionVisibilityController : private SelectionManager::Listener,
                                           private juce::ValueTree::Listener,
                                           private juce::AsyncUpdater
{
public:
    /** All four must outlive the controller. */
    TrackSelectionVisibilityController (Edit& edit, SelectionManager& selection, juce::Viewport& viewport,
                                        juce::Component& content);
    ~TrackSelectionVisibilityController() override;

    /** Brings the selected tracks into view on the next message loop turn. */
    void requestEnsureVisible() { triggerAsyncUpdate(); }

    /** Scrolls now when a selected visible track lies partly or wholly outside the view. */
    void ensureSelectedTracksVisibleIfNeeded();

    /** From the top of the first to the bottom of the last selected visible track, in the
        content's coordinates (tracks stacked from y 0 in display order); empty when no
        selected track is visible. Linear in the visible tracks. */
    std::optional<juce::Range<int>> getSelectedTrackVerticalRangeInViewportContent() const;

private:
    //==============================================================================
    void trackSelectionChanged() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void handleAsyncUpdate() override { ensureSelectedTracksVisibleIfNeeded(); }

    Edit& edit;
    SelectionManager& selection;
    juce::Viewport& viewport;
    juce::Component& content;
    juce::ValueTree stateRoot;
    std::vector<juce::String> lastSelectedTrackIds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackSelectionVisibilityController)
};
