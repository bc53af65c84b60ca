#pragma once

#include <optional>

// Turns vertical mouse movement into a normalised value with a chosen sensitivity; can
// re-anchor in mid-drag so a change of sensitivity does not make the value jump. A value
// type; any thread.

class VerticalVirtualDragRuler
{
public:
    struct Bounds
    {
        float top = 0.0f;
        float bottom = 0.0f;
    };

    /** Starts at y with the value (clamped to 0..1). Stays inactive unless bottom > top and
        the sensitivity is positive and finite. */
    void begin (float y, float value, Bounds bounds, float sensitivity);

    /** Re-anchors an active ruler at y with the value and a new sensitivity, keeping the
        bounds; an invalid sensitivity makes it inactive. */
    void reanchor (float y, float value, float sensitivity);

    /** The value at y: moving up raises it, a drag over the full height changes it by the
        sensitivity; clamped to 0..1. Nothing while inactive. */
    std::optional<float> dragTo (float y) const;

    void end() noexcept { active = false; }
    bool isActive() const noexcept { return active; }

private:
    static bool isUsableSensitivity (float sensitivity);

    bool active = false;
    float anchorY = 0.0f;
    float anchorValue = 0.0f;
    Bounds bounds;
    float sensitivity = 1.0f;
};
