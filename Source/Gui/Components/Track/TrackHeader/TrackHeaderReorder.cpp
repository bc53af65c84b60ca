/*
 * Works out where dragged tracks would land, previews the place and makes the move on release.
 * startDrag fixes the dragged ids, and each updateDrag runs rebuildPreview, which turns y into a
 * target container and index and then shows a line or a highlight, or clears both. finishDrag
 * passes that same target to the track lifecycle service, but only if previewShown is set. The
 * overlay at the end just keeps and paints the last line and highlight it was given.
 */
#include "Gui/Components/Track/TrackHeader/TrackHeaderReorder.h"

#include "Debug/PaintProbe.h"
#include "Editing/SelectionManager.h"
#include "Model/Edit.h"
#include "Model/Track.h"
#include "Model/TrackDisplayController.h"
#include "Model/TrackHierarchyController.h"
#include "Model/TrackLifecycleService.h"

#include <algorithm>

TrackHeaderReorderController::TrackHeaderReorderController (Edit& e, SelectionManager& selection, HeaderBounds bounds,
                                                            std::function<void (int)> showLine,
                                                            std::function<void()> hideLine,
                                                            std::function<void (juce::Rectangle<int>)> showHighlight,
                                                            std::function<void()> hideHighlight)
    : edit (e), selectionManager (selection), headerBounds (std::move (bounds)), showInsertionLine (std::move (showLine)),
      hideInsertionLine (std::move (hideLine)), showFolderHighlight (std::move (showHighlight)),
      hideFolderHighlight (std::move (hideHighlight))
{
}

bool TrackHeaderReorderController::isDragged (const juce::String& id) const
{
    return std::find (draggedIds.begin(), draggedIds.end(), id) != draggedIds.end();
}

void TrackHeaderReorderController::startDrag (const juce::String& trackId, int y)
{
    if (trackId.isEmpty())
        return;
    const auto* info = edit.getEditState().getTrackHierarchyTrackInfo (trackId);
    if (info == nullptr)
        return;

    // Grabbing a header outside the selection drags that track alone and leaves the selection as
    // it is.
    std::vector<juce::String> candidates;
    if (selectionManager.isSelected (trackId))
        candidates = selectionManager.getSelectedTrackIds();
    if (candidates.empty())
        candidates = {trackId};

    const auto parent = info->parentFolderTrackId;
    const auto order = resolveSiblingOrderForParent (parent);
    if (order.empty())
        return;

    // Walking the container's order, not the selection, puts the ids in display order and leaves
    // out selected tracks of other containers. With the order A B C D and a selection of D, B and
    // a track from elsewhere, the result is B D.
    draggedIds.clear();
    for (const auto& id : order)
        if (std::find (candidates.begin(), candidates.end(), id) != candidates.end())
            draggedIds.push_back (id);
    // Covers a container order that does not list the grabbed track.
    if (draggedIds.empty())
        draggedIds = {trackId};

    sourceParentId = targetParentId = parent;
    targetIndex = 0;
    dragging = true;
    // At the press the pointer is normally on a dragged header, for which rebuildPreview shows
    // nothing, so a click without movement moves no track.
    rebuildPreview (y);
}

void TrackHeaderReorderController::updateDrag (int y)
{
    if (dragging)
        rebuildPreview (y);
}

void TrackHeaderReorderController::finishDrag()
{
    if (! dragging)
        return;
    // The flag is read first because clearAllPreview() resets it. The ids, target parent and index
    // survive that call, and cancelDrag() may forget them only after the move has used them.
    const auto commit = previewShown;
    clearAllPreview();
    if (commit)
        edit.getTrackLifecycleService().moveTracksToContainer (draggedIds, targetParentId, targetIndex);
    cancelDrag();
}

void TrackHeaderReorderController::cancelDrag()
{
    clearAllPreview();
    dragging = false;
    sourceParentId.reset();
    targetParentId.reset();
    draggedIds.clear();
    targetIndex = 0;
}

void TrackHeaderReorderController::clearAllPreview()
{
    // The callbacks may be empty, and calling an empty std::function throws, hence the checks here
    // and in rebuildPreview().
    if (hideInsertionLine)
        hideInsertionLine();
    if (hideFolderHighlight)
        hideFolderHighlight();
    previewShown = false;
}

void TrackHeaderReorderController::rebuildPreview (int y)
{
    // The preview is worked out afresh for each y. The members may already hold a half-built
    // target when a return is taken below, so each early return clears the preview and with it the
    // permission to commit.
    const auto hoveredId = resolveTrackIdAtY (edit.getTrackDisplayController().getVisibleTrackIdsInOrder(), y);
    const auto* info = hoveredId ? edit.getEditState().getTrackHierarchyTrackInfo (*hoveredId) : nullptr;
    const auto bounds = hoveredId && headerBounds ? headerBounds (*hoveredId) : std::nullopt;
    if (info == nullptr || ! bounds.has_value())
        return clearAllPreview();

    targetParentId = info->parentFolderTrackId;
    if (! targetParentId.has_value() && ! canMoveSelectionToRoot())
        return clearAllPreview();

    const auto rel = y - bounds->getY();
    const auto h = bounds->getHeight();
    // The middle half of a folder header means "into the folder": at a height of 60 that is 15 to
    // 45, both included. A dragged folder is excluded, so it cannot become its own target.
    const auto intoFolder = info->isFolder && ! isDragged (*hoveredId) && (int) (h * 0.25) <= rel && rel <= (int) (h * 0.75);

    if (intoFolder)
    {
        targetParentId = *hoveredId;
        const auto children = resolveSiblingOrderForParent (targetParentId);
        // The index counts children that are not being dragged, which places the tracks at the
        // end. A folder holding A B C with B dragged gives 2.
        targetIndex = (int) std::count_if (children.begin(), children.end(), [this] (const auto& id) { return ! isDragged (id); });
    }
    else
    {
        // Indexes are counted without the dragged tracks, as wouldChangeContainerOrder() expects.
        // With A B C D, A dragged and the pointer on the lower half of C, the rest is B C D, C has
        // index 1 and the target is 2, giving B C A D.
        auto remaining = resolveSiblingOrderForParent (targetParentId);
        remaining.erase (std::remove_if (remaining.begin(), remaining.end(), [this] (const auto& id) { return isDragged (id); }),
                         remaining.end());
        const auto index = findTrackIndexInContainer (remaining, *hoveredId);
        // The pointer is on a dragged header, which has no place among the remaining tracks.
        if (! index.has_value())
            return clearAllPreview();
        targetIndex = *index + (rel > h / 2 ? 1 : 0);
    }

    const auto order = resolveSiblingOrderForParent (targetParentId);
    std::vector<juce::String> moving;
    for (const auto& id : order)
        if (isDragged (id))
            moving.push_back (id);
    // Another container lists none of the dragged ids, so the full set stands in as what would be
    // inserted.
    if (moving.empty())
        moving = draggedIds;

    // A drop that changes nothing gets no preview. With A B C, B dragged and the pointer on the
    // lower half of A, the target index is 1 and the order stays A B C.
    const auto changes = wouldChangeContainerOrder (order, moving, targetIndex) || targetParentId != sourceParentId;
    if (! changes)
        return clearAllPreview();

    if (intoFolder)
    {
        // The other preview is hidden first, so a line and a highlight are not shown together.
        if (hideInsertionLine)
            hideInsertionLine();
        if (showFolderHighlight)
            showFolderHighlight (*bounds);
    }
    else
    {
        if (hideFolderHighlight)
            hideFolderHighlight();
        // The same half test chose the index, so line and drop agree. For a header at y 100 with
        // height 60, y 140 puts the line at 160 and y 130, the exact middle, puts it at 100.
        if (showInsertionLine)
            showInsertionLine (rel > h / 2 ? bounds->getBottom() : bounds->getY());
    }
    previewShown = true;
}

std::vector<juce::String> TrackHeaderReorderController::resolveSiblingOrderForParent (
    const std::optional<juce::String>& parentId) const
{
    const auto& hierarchy = edit.getTrackHierarchyController();
    return parentId.has_value() ? hierarchy.getChildrenTrackIds (*parentId) : hierarchy.getRootTrackIds();
}

bool TrackHeaderReorderController::canMoveSelectionToRoot() const
{
    const auto& tracks = edit.getTrackMap();
    // An id missing from the map, or mapped to a null track, counts as no folder, so a single one
    // keeps the whole set out of the root.
    return std::all_of (draggedIds.begin(), draggedIds.end(), [&tracks] (const auto& id) {
        const auto it = tracks.find (id);
        return it != tracks.end() && it->second != nullptr && it->second->getType() == TrackType::GroupFolder;
    });
}

std::optional<juce::String> TrackHeaderReorderController::resolveTrackIdAtY (const std::vector<juce::String>& visibleIds,
                                                                               int y) const
{
    if (! headerBounds)
        return std::nullopt;
    for (const auto& id : visibleIds)
    {
        const auto bounds = headerBounds (id);
        // The lower edge is excluded, so for headers at 40 to 100 and 100 to 160 a y of 100
        // belongs to the second. A header without width still counts if it starts at x 0.
        if (bounds.has_value() && bounds->getY() <= y && y < bounds->getBottom()
            && (bounds->getWidth() > 0 || bounds->getX() == 0))
            return id;
    }
    return std::nullopt;
}

std::optional<int> TrackHeaderReorderController::findTrackIndexInContainer (const std::vector<juce::String>& order,
                                                                            const juce::String& id)
{
    const auto it = std::find (order.begin(), order.end(), id);
    return it == order.end() ? std::nullopt : std::optional<int> ((int) std::distance (order.begin(), it));
}

bool TrackHeaderReorderController::wouldChangeContainerOrder (const std::vector<juce::String>& order,
                                                              const std::vector<juce::String>& moving, int index)
{
    auto result = order;
    result.erase (std::remove_if (result.begin(), result.end(),
                                  [&moving] (const auto& id) { return std::find (moving.begin(), moving.end(), id) != moving.end(); }),
                  result.end());
    // The clamp keeps the insert position inside the shortened list; an index past the end
    // appends. For A B C with A moving, index 0 rebuilds A B C and returns false, while index 2
    // gives B C A and returns true.
    index = std::clamp (index, 0, (int) result.size());
    result.insert (result.begin() + index, moving.begin(), moving.end());
    return result != order;
}

//==============================================================================
TrackHeaderReorderOverlay::TrackHeaderReorderOverlay() { setInterceptsMouseClicks (false, false); }

void TrackHeaderReorderOverlay::repaintWithLog (const char* function)
{
    debug::repaint::log ("TrackHeaderReorderOverlay", *this, getLocalBounds(), __FILE__, __LINE__, function);
    repaint();
}

void TrackHeaderReorderOverlay::setInsertionLineY (int y)
{
    lineY = y;
    lineShown = true;
    repaintWithLog (__func__);
}

void TrackHeaderReorderOverlay::clearInsertionLine()
{
    // clearAllPreview() calls this on every drag step without a target, so the check saves a
    // repaint of the whole overlay each time.
    if (! lineShown)
        return;
    lineShown = false;
    repaintWithLog (__func__);
}

void TrackHeaderReorderOverlay::setFolderHighlightBounds (juce::Rectangle<int> bounds)
{
    // The bounds stay stored after a clear; highlightShown alone tells whether they count.
    highlightBounds = bounds;
    highlightShown = true;
    repaintWithLog (__func__);
}

void TrackHeaderReorderOverlay::clearFolderHighlight()
{
    if (! highlightShown)
        return;
    highlightShown = false;
    repaintWithLog (__func__);
}

void TrackHeaderReorderOverlay::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("TrackHeaderReorderOverlay", *this, g);
    const juce::Colour accent {0xffd7a256};
    if (highlightShown)
    {
        const auto b = highlightBounds.toFloat();
        g.setColour (accent.withAlpha (0.15f));
        g.fillRoundedRectangle (b.getX() + 2.0f, b.getY() + 2.0f, std::max (b.getWidth() - 4.0f, 0.0f),
                                std::max (b.getHeight() - 4.0f, 0.0f), 6.0f);
        g.setColour (accent.withAlpha (0.9f));
        // The outline is inset half a pixel more than the fill, so its one pixel stroke ends flush
        // with it: at a width of 200 both span 2 to 198. The lower limits stop tiny bounds from
        // giving negative sizes.
        g.drawRoundedRectangle (b.getX() + 2.5f, b.getY() + 2.5f, std::max (b.getWidth() - 5.0f, 0.0f),
                                std::max (b.getHeight() - 5.0f, 0.0f), 6.0f, 1.0f);
    }
    if (lineShown)
    {
        g.setColour (accent.withAlpha (0.9f));
        // The half pixel centres the line on pixel row lineY instead of on its upper edge.
        g.drawLine (0.0f, (float) lineY + 0.5f, (float) getWidth(), (float) lineY + 0.5f, 2.0f);
    }
}
