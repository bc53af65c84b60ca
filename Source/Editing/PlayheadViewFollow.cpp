#include "Editing/PlayheadViewFollow.h"

#include "Model/Edit.h"
#include "Model/EditState.h"

#include <algorithm>

void PlayheadViewFollow::followRightEdge (int64_t position)
{
    auto& state = edit.getEditState();
    const auto start = state.getViewStartSample();
    const auto end = state.getViewEndSample();
    const auto length = end - start;
    if (length < 1 || (position >= start && position <= end))
        return;

    const auto newStart = std::max<int64_t> (0, position - (int64_t) ((double) length * 0.1));
    state.setViewRange (newStart, newStart + length);
}

void PlayheadViewFollow::followBothEdges (int64_t position)
{
    auto& state = edit.getEditState();
    const auto start = state.getViewStartSample();
    const auto end = state.getViewEndSample();
    const auto length = end - start;
    if (length < 1)
        return;

    // The mappers clamp the pointer to the view, so in practice this fires when the pointer
    // is held at or past an edge: each drag event scrolls by 1 % of the view.
    const auto step = std::max<int64_t> (1, length / 100);
    if (position > end - 2)
        shiftViewBy (step);
    else if (position < start + 2)
        shiftViewBy (-step);
}

void PlayheadViewFollow::shiftViewBy (int64_t deltaSamples)
{
    auto& state = edit.getEditState();
    const auto start = state.getViewStartSample();
    const auto end = state.getViewEndSample();
    const auto length = end - start;
    if (length < 1)
        return;

    if (start + deltaSamples < 0)
        state.setViewRange (0, length);
    else
        state.setViewRange (start + deltaSamples, end + deltaSamples);
}
