/*
 * Scrolls a viewport vertically so that the selected tracks come into view. Changed track ids and
 * hierarchy revisions only trigger an async update, so a burst of changes collapses into one. The
 * scroll step adds up row heights to find the selected span and moves the view only if part of it
 * lies outside.
 */
#include "Gui/Components/Track/TrackSelectionVisibilityController.h"

#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/Track.h"
#include "Model/TrackDisplayController.h"

#include <algorithm>

TrackSelectionVisibilityController::TrackSelectionVisibilityController (Edit& editToWatch,
                                                                        SelectionManager& selectionToWatch,
                                                                        juce::Viewport& viewportToScroll,
                                                                        juce::Component& viewportContent)
    : edit (editToWatch), selection (selectionToWatch), viewport (viewportToScroll), content (viewportContent),
      stateRoot (editToWatch.getEditState().getRoot())
{
    selection.addListener (this);
    stateRoot.addListener (this);
    // Takes the present selection as known, so a notification that repeats it causes no scroll.
    lastSelectedTrackIds = selection.getSelectedTrackIds();
}

TrackSelectionVisibilityController::~TrackSelectionVisibilityController()
{
    cancelPendingUpdate();
    stateRoot.removeListener (this);
    selection.removeListener (this);
}

void TrackSelectionVisibilityController::trackSelectionChanged()
{
    auto ids = selection.getSelectedTrackIds();
    if (ids == lastSelectedTrackIds)
        return;
    lastSelectedTrackIds = std::move (ids);
    triggerAsyncUpdate();
}

void TrackSelectionVisibilityController::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // A hierarchy change can move the selected rows although their ids stay the same.
    if (property == EditState::kTrackHierarchyRevisionId)
        triggerAsyncUpdate();
}

std::optional<juce::Range<int>>
TrackSelectionVisibilityController::getSelectedTrackVerticalRangeInViewportContent() const
{
    std::optional<juce::Range<int>> range;
    int y = 0;
    // Positions are summed from the top, so this order and these heights must match the rows in
    // the content. With heights 40, 60 and 20 and the first and third selected, the range is 0 to
    // 120, including the unselected row between.
    for (const auto& track : edit.getTrackDisplayController().getVisibleTracksInOrder())
    {
        if (track == nullptr)
            continue;
        const auto height = std::max (1, (int) track->getHeight());
        if (selection.isSelected (track->getId()))
            range = range.has_value() ? range->getUnionWith ({y, y + height}) : juce::Range<int> (y, y + height);
        y += height;
    }
    return range;
}

void TrackSelectionVisibilityController::ensureSelectedTracksVisibleIfNeeded()
{
    const auto range = getSelectedTrackVerticalRangeInViewportContent();
    if (! range.has_value())
        return;

    const auto viewY = viewport.getViewPositionY();
    const auto viewHeight = viewport.getViewHeight();
    if (range->getStart() >= viewY && range->getEnd() <= viewY + viewHeight)
        return;

    // A start above the view wins; otherwise the range's end is aligned with the view's bottom.
    // With the view at 100 to 300, a range of 280 to 340 gives 340 - 200 = 140.
    const auto wanted = range->getStart() < viewY ? range->getStart() : range->getEnd() - viewHeight;
    // The inner max keeps the upper limit at 0 when the content is shorter than the view.
    const auto newY = std::clamp (wanted, 0, std::max (0, content.getHeight() - viewHeight));
    viewport.setViewPosition (viewport.getViewPositionX(), newY);
}
