#pragma once

#include <cstdint>
#include <optional>

/** The running time-selection gesture: where it started, where the pointer is, and what a
    later Shift-click anchors to. A plain value. Message thread only. */
class SelectionRangeState
{
public:
    void setSelecting (bool value) noexcept { selecting = value; }
    bool isSelecting() const noexcept { return selecting; }
    /** The release commits even without movement (set by a Shift-click). */
    void setForceCommit (bool value) noexcept { forceCommit = value; }
    bool shouldForceCommit() const noexcept { return forceCommit; }
    void setSelectionComponentWidth (int width) noexcept { selectionComponentWidth = width; }
    int getSelectionComponentWidth() const noexcept { return selectionComponentWidth; }
    void setAnchorSample (std::optional<int64_t> s) noexcept { anchorSample = s; }
    std::optional<int64_t> getAnchorSample() const noexcept { return anchorSample; }
    void setHoverSample (std::optional<int64_t> s) noexcept { hoverSample = s; }
    std::optional<int64_t> getHoverSample() const noexcept { return hoverSample; }
    void setLastAnchorSample (std::optional<int64_t> s) noexcept { lastAnchorSample = s; }
    std::optional<int64_t> getLastAnchorSample() const noexcept { return lastAnchorSample; }
    void setSelectionMouseX (std::optional<float> x) noexcept { selectionMouseX = x; }
    std::optional<float> getSelectionMouseX() const noexcept { return selectionMouseX; }

    void reset() noexcept { *this = SelectionRangeState(); }

private:
    bool selecting = false;
    bool forceCommit = false;
    int selectionComponentWidth = 0;
    std::optional<int64_t> anchorSample;
    std::optional<int64_t> hoverSample;
    std::optional<int64_t> lastAnchorSample;
    std::optional<float> selectionMouseX;
};
