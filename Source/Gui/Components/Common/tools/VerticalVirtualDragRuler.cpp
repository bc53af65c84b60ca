/*
 * Measures a drag from a stored anchor: begin and reanchor save a position with its value, and
 * dragTo computes from that pair without changing it, so successive calls add up no rounding
 * error.
 */
#include "Gui/Components/Common/tools/VerticalVirtualDragRuler.h"

#include <algorithm>
#include <cmath>

bool VerticalVirtualDragRuler::isUsableSensitivity (float s) { return std::isfinite (s) && s > 0.0f; }

void VerticalVirtualDragRuler::begin (float y, float value, Bounds newBounds, float newSensitivity)
{
    // A refused begin also ends a drag already in progress.
    active = newBounds.bottom > newBounds.top && isUsableSensitivity (newSensitivity);
    if (! active)
        return;
    anchorY = y;
    anchorValue = std::clamp (value, 0.0f, 1.0f);
    bounds = newBounds;
    sensitivity = newSensitivity;
}

void VerticalVirtualDragRuler::reanchor (float y, float value, float newSensitivity)
{
    if (! active)
        return;
    if (! (bounds.bottom > bounds.top) || ! isUsableSensitivity (newSensitivity))
    {
        active = false;
        return;
    }
    anchorY = y;
    anchorValue = std::clamp (value, 0.0f, 1.0f);
    sensitivity = newSensitivity;
}

std::optional<float> VerticalVirtualDragRuler::dragTo (float y) const
{
    if (! active || bounds.bottom <= bounds.top)
        return std::nullopt;
    // With bounds 0 to 200, sensitivity 0.5 and anchor 0.4 at y 100, y 60 gives 0.4 + 0.5 * 40 /
    // 200 = 0.5.
    const float value = anchorValue + sensitivity * (anchorY - y) / (bounds.bottom - bounds.top);
    return std::clamp (value, 0.0f, 1.0f);
}
