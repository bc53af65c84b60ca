#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

class Edit;
class SelectionManager;

/** Turns a drag on the track headers into a move in the track hierarchy. The dragged tracks
    are the selected ones of the grabbed track's container (or the grabbed track alone); they
    land between two headers of the hovered track's container (an insertion line) or at the
    end of a folder whose header's middle half is hovered (a highlighted folder). The root
    takes only group folders. A release commits only what the preview shows: with no preview
    on screen the drop changes nothing. y is in panel coordinates throughout.

    A preview update is O(visible tracks + container size). Message thread only. */
class TrackHeaderReorderController
{
public:
    using HeaderBounds = std::function<std::optional<juce::Rectangle<int>> (const juce::String&)>;

    TrackHeaderReorderController (Edit& edit, SelectionManager& selectionManager, HeaderBounds headerBounds,
                                  std::function<void (int)> showInsertionLine, std::function<void()> hideInsertionLine,
                                  std::function<void (juce::Rectangle<int>)> showFolderHighlight,
                                  std::function<void()> hideFolderHighlight);

    /** Nothing for an empty id or a track without hierarchy info. */
    void startDrag (const juce::String& trackId, int y);
    /** Nothing while idle. */
    void updateDrag (int y);
    /** Moves the tracks where the shown preview says; a drop without a preview is a cancel.
        Nothing while idle. */
    void finishDrag();
    /** Hides the previews and forgets the drag. */
    void cancelDrag();

    void rebuildPreview (int y);
    void clearAllPreview();

    /** The folder's children, or the root order for an empty parent. */
    std::vector<juce::String> resolveSiblingOrderForParent (const std::optional<juce::String>& parentId) const;
    /** Every dragged track is a group folder (true for none). */
    bool canMoveSelectionToRoot() const;
    /** The first id whose header band contains y. */
    std::optional<juce::String> resolveTrackIdAtY (const std::vector<juce::String>& visibleIds, int y) const;
    static std::optional<int> findTrackIndexInContainer (const std::vector<juce::String>& order, const juce::String& id);
    /** Whether putting the moving ids at index (counted without them) changes the order. */
    static bool wouldChangeContainerOrder (const std::vector<juce::String>& order, const std::vector<juce::String>& moving,
                                           int index);

    //==============================================================================
    bool isDragging() const noexcept { return dragging; }
    bool isPreviewShown() const noexcept { return previewShown; }
    const std::vector<juce::String>& getDraggedIds() const noexcept { return draggedIds; }
    const std::optional<juce::String>& getTargetParentId() const noexcept { return targetParentId; }
    int getTargetIndex() const noexcept { return targetIndex; }

private:
    //==============================================================================
    bool isDragged (const juce::String& id) const;

    Edit& edit;
    SelectionManager& selectionManager;
    HeaderBounds headerBounds;
    std::function<void (int)> showInsertionLine;
    std::function<void()> hideInsertionLine;
    std::function<void (juce::Rectangle<int>)> showFolderHighlight;
    std::function<void()> hideFolderHighlight;

    bool dragging = false;
    /** A line or highlight is on screen: the only state in which a drop commits. */
    bool previewShown = false;
    std::optional<juce::String> sourceParentId;
    std::optional<juce::String> targetParentId;
    std::vector<juce::String> draggedIds;
    int targetIndex = 0;

    JUCE_DECLARE_NON_COPYABLE (TrackHeaderReorderController)
};

/** The reorder previews drawn over the headers: an insertion line and a folder highlight.
    Covers the whole panel and never takes the mouse. Message thread only. */
class TrackHeaderReorderOverlay : public juce::Component
{
public:
    TrackHeaderReorderOverlay();

    void setInsertionLineY (int y);
    /** Repaints only when the line was shown. */
    void clearInsertionLine();
    void setFolderHighlightBounds (juce::Rectangle<int> bounds);
    /** Repaints only when the highlight was shown. */
    void clearFolderHighlight();

    std::optional<int> getInsertionLineY() const { return lineShown ? std::optional<int> (lineY) : std::nullopt; }
    std::optional<juce::Rectangle<int>> getFolderHighlightBounds() const
    {
        return highlightShown ? std::optional<juce::Rectangle<int>> (highlightBounds) : std::nullopt;
    }

    bool hitTest (int, int) override { return false; }
    void paint (juce::Graphics& g) override;

private:
    void repaintWithLog (const char* function);

    int lineY = 0;
    bool lineShown = false;
    juce::Rectangle<int> highlightBounds;
    bool highlightShown = false;
};
