/*
 * Draws the tracker's paint counts as red cell outlines. Each tick replaces the stored snapshot
 * and requests a repaint; painting only reads the snapshot, so repaints between ticks show the
 * same counts.
 */
#include "Debug/Tools/DebugHotspotPaintOverlay.h"

#include "Debug/DebugTimerBinding.h"

DebugHotspotPaintOverlay::DebugHotspotPaintOverlay (EditState& editState)
{
    setInterceptsMouseClicks (false, false);
    timerBinding = std::make_unique<DebugTimerBinding> (
        editState, "DebugHotspotPaintOverlay",
        DebugTimerBinding::switching (*this, 2000),
        true);
}

DebugHotspotPaintOverlay::~DebugHotspotPaintOverlay()
{
    stopTimer();
}

float DebugHotspotPaintOverlay::getStrokeThicknessForCount (int count) const
{
    if (count <= 2)
        return 0.0f;
    // Rises evenly from 1 at count 3 to 4 at count 20, then jumps to 5 at 21.
    if (count <= 20)
        return 1.0f + (float) (count - 3) * 3.0f / 17.0f;
    if (count <= 40)
        return 5.0f;
    return 8.0f;
}

void DebugHotspotPaintOverlay::timerCallback()
{
    snapshot = DebugHotspotPaintTracker::get().flush();
    repaint();
}

void DebugHotspotPaintOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::transparentBlack);
    g.setColour (juce::Colour (0xffff0000));
    for (const auto& cell : snapshot.cells)
    {
        const auto local = getLocalArea (nullptr, cell.bounds).toFloat();
        if (local.isEmpty())
            continue;
        const float t = getStrokeThicknessForCount (cell.count);
        if (t <= 0.0f)
            continue;
        // Inset by half the stroke on each side: a 16 px cell at count 30 has t = 5 and an outline
        // 11 px wide.
        const juce::Rectangle<float> outline (local.getX() + t / 2, local.getY() + t / 2, local.getWidth() - t,
                                              local.getHeight() - t);
        // A cell no larger than its stroke has no outline left to draw.
        if (outline.getWidth() <= 0.0f || outline.getHeight() <= 0.0f)
            continue;
        g.drawRect (outline, t);
    }
}
