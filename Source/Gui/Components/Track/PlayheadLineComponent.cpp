/*
 * Shows, moves and hides a one-pixel vertical line, repainting single columns when it moves. The
 * setter records the column and the shown flag, then marks the old and new columns dirty; painting
 * reads that same state and draws nothing unless both are set.
 */
#include "Gui/Components/Track/PlayheadLineComponent.h"

#include "Debug/PaintProbe.h"

#include <algorithm>

namespace
{
const juce::Colour playheadLineColour (0xffd7a256);
}

PlayheadLineComponent::PlayheadLineComponent()
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

void PlayheadLineComponent::setLineVisual (int x, bool visible)
{
    if (! visible)
    {
        if (isVisible() || shown || lineX.has_value())
        {
            const auto oldX = lineX;
            shown = false;
            lineX.reset();
            // Repainted before hiding: a hidden component passes no repaint on.
            if (oldX.has_value())
            {
                const juce::Rectangle<int> column (*oldX, 0, 1, getHeight());
                debug::repaint::log ("PlayheadLineComponent", *this, column, __FILE__, __LINE__, __func__);
                repaint (column);
            }
            setVisible (false);
        }
        return;
    }

    // Without a height there is no column to repaint, so the earlier state is kept and a later
    // call can place the line.
    if (getHeight() < 1)
        return;

    // Width 100 allows columns 0 to 99; width 0 still gives std::clamp a valid range, 0 to 0.
    x = std::clamp (x, 0, std::max (1, getWidth()) - 1);
    if (lineX == x && isVisible() && shown)
        return;

    // Two separate columns, not their union: a jump across the view repaints 2 px, not the
    // span between them. Kept in place: a tick allocates nothing.
    const juce::Rectangle<int> newColumn (x, 0, 1, getHeight());
    const auto oldColumn = lineX.has_value() ? juce::Rectangle<int> (*lineX, 0, 1, getHeight()) : juce::Rectangle<int>();
    // Hiding empties lineX, so the next show has no old column to repaint. This must be worked out
    // before lineX takes the new value.
    const bool moved = lineX.has_value() && *lineX != x;

    lineX = x;
    shown = true;
    setVisible (true);

    if (debug::isRepaintLogEnabled())
        debug::repaint::write ("PlayheadLineComponent lineX=" + juce::String (x) + " dirtyBounds="
                               + (moved ? oldColumn.getUnion (newColumn) : newColumn).toString());
    if (moved)
    {
        debug::repaint::log ("PlayheadLineComponent", *this, oldColumn, __FILE__, __LINE__, __func__);
        repaint (oldColumn);
    }
    debug::repaint::log ("PlayheadLineComponent", *this, newColumn, __FILE__, __LINE__, __func__);
    repaint (newColumn);
}

void PlayheadLineComponent::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("PlayheadLineComponent", *this, g);
    if (! shown || ! lineX.has_value())
        return;
    g.setColour (playheadLineColour);
    g.fillRect (*lineX, 0, 1, getHeight());
}
