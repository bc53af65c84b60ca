/*
 * Works out window positions from bounds, a frame and the displays' user areas, without touching
 * any window or shared state. The frame is added to the bounds, the resulting outer rectangle is
 * compared with the areas, and the frame is taken off again before a moved position is returned. A
 * window being shown gets its area by overlap or distance, while a frame change looks for an area
 * that held the old outer rectangle whole.
 */
#include "Platform/Windows/WindowFrameRule.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace platform::windowframe
{
namespace
{
    /** The bounds moved only as far as their frame needs to lie in the area; the right and
        bottom first, then the left and top: of a frame larger than the area, the title bar is
        what must stay in reach. */
    juce::Rectangle<int> movedInto (juce::Rectangle<int> area, juce::Rectangle<int> bounds, const Frame& frame)
    {
        const auto outer = frame.addedTo (bounds);
        if (area.contains (outer))
            return bounds;
        // With an area from 0 to 1000, an outer left of 900 and a width of 300, min gives 700 and
        // max keeps it. A width of 1200 gives -200, which max lifts to 0.
        const auto x = std::max (area.getX(), std::min (outer.getX(), area.getRight() - outer.getWidth()));
        const auto y = std::max (area.getY(), std::min (outer.getY(), area.getBottom() - outer.getHeight()));
        return frame.subtractedFrom (outer.withPosition (x, y));
    }
} // namespace

juce::Rectangle<int> userAreaOf (juce::Rectangle<int> outer, const std::vector<juce::Rectangle<int>>& userAreas)
{
    if (userAreas.empty())
        return outer;
    const auto overlap = [&outer] (juce::Rectangle<int> area)
    {
        const auto common = area.getIntersection (outer);
        // Widened before multiplying, so that large areas cannot overflow an int.
        return (int64_t) common.getWidth() * common.getHeight();
    };
    // On equal overlaps the area listed first wins.
    const auto most = std::max_element (userAreas.begin(), userAreas.end(),
                                        [&] (auto a, auto b) { return overlap (a) < overlap (b); });
    if (overlap (*most) > 0)
        return *most;
    // Off every display (a display gone, a frame of no size): the one it is nearest to.
    const auto distance = [&outer] (juce::Rectangle<int> area)
    {
        // Zero where the spans meet on this axis, otherwise the gap: an outer right edge of -50
        // against an area starting at 0 gives 50.
        const auto dx = std::max ({0, area.getX() - outer.getRight(), outer.getX() - area.getRight()});
        const auto dy = std::max ({0, area.getY() - outer.getBottom(), outer.getY() - area.getBottom()});
        return (int64_t) dx * dx + (int64_t) dy * dy;
    };
    return *std::min_element (userAreas.begin(), userAreas.end(),
                              [&] (auto a, auto b) { return distance (a) < distance (b); });
}

juce::Rectangle<int> keptInUserArea (juce::Rectangle<int> bounds, const Frame& frame,
                                     const std::vector<juce::Rectangle<int>>& userAreas, WindowManagerState state)
{
    if (state.sizedByTheWindowManager() || userAreas.empty())
        return bounds;
    return movedInto (userAreaOf (frame.addedTo (bounds), userAreas), bounds, frame);
}

juce::Rectangle<int> afterAFrameChange (juce::Rectangle<int> bounds, const Frame& frame,
                                        const BeforeAFrameChange& before,
                                        const std::vector<juce::Rectangle<int>>& userAreas, WindowManagerState state)
{
    if (state.sizedByTheWindowManager() || before.state.sizedByTheWindowManager())
        return bounds;
    const auto outer = frame.addedTo (bounds);
    // The old position is inferred, not remembered: the old frame's size at the new frame's top
    // left.
    const juce::Rectangle<int> outerBefore (outer.getX(), outer.getY(),
                                            bounds.getWidth() + before.frame.getLeftAndRight(),
                                            bounds.getHeight() + before.frame.getTopAndBottom());
    const auto lay = std::find_if (userAreas.begin(), userAreas.end(),
                                   [&outerBefore] (juce::Rectangle<int> area) { return area.contains (outerBefore); });
    if (lay == userAreas.end())
        return bounds;
    return movedInto (*lay, bounds, frame);
}

juce::Rectangle<int> filling (juce::Rectangle<int> area, const Frame& frame)
{
    const auto filled = frame.subtractedFrom (area);
    // An area no larger than the frame would leave a zero or negative size.
    return filled.withSize (std::max (1, filled.getWidth()), std::max (1, filled.getHeight()));
}
} // namespace platform::windowframe
