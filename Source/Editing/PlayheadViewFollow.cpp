#include "Editing/PlayheadViewFollow.h"

#include "Model/Edit.h"
#include "Model/EditState.h"

#include <algorithm>

namespace
{
struct FollowedView
{
    int64_t start = 0;
    int64_t end = 0;
    int64_t length = 0;
};

FollowedView readFollowedView (const EditState& state)
{
    const auto start = state.getViewStartSample();
    const auto end = state.getViewEndSample();
    return {start, end, end - start};
}
} // namespace

void PlayheadViewFollow::followRightEdge (int64_t position)
{
    const auto [start, end, length] = readFollowedView (edit.getEditState());
    if (length < 1 || (position >= start && position <= end))
        return;

    const auto newStart = std::max<int64_t> (0, position - (int64_t) ((double) length * 0.1));
    edit.getEditState().setViewRange (newStart, newStart + length);
}

void PlayheadViewFollow::followBothEdges (int64_t position)
{
    const auto [start, end, length] = readFollowedView (edit.getEditState());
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
    const auto [start, end, length] = readFollowedView (edit.getEditState());
    if (length < 1)
        return;

    if (start + deltaSamples < 0)
        edit.getEditState().setViewRange (0, length);
    else
        edit.getEditState().setViewRange (start + deltaSamples, end + deltaSamples);
}
