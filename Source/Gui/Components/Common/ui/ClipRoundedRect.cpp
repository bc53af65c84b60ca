/*
 * Builds two shapes from the same rectangle and corner flags: a closed one for filling and
 * clipping, and an outline that leaves square sides open. Stroking goes through the outline, so a
 * side that is not rounded gets no vertical line.
 */
#include "Gui/Components/Common/ui/ClipRoundedRect.h"

namespace
{
// Control-point distance that makes a cubic Bézier a close quarter circle.
constexpr float clipCornerKappa = 0.5522847f;
} // namespace

juce::Path ClipRoundedRect::create (const juce::Rectangle<float>& r, float radius, bool roundLeft, bool roundRight)
{
    juce::Path path;
    path.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), radius, radius, roundLeft, roundRight,
                              roundLeft, roundRight);
    return path;
}

juce::Path ClipRoundedRect::createOutline (const juce::Rectangle<float>& r, float radius, bool roundLeft, bool roundRight)
{
    juce::Path path;
    if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
        return path;

    // Two corners share each rounded side, so the radius may not pass half of it: 100 x 10 with
    // radius 8 gives c = 5 and k about 2.76, and the straight part between the corners shrinks to
    // nothing.
    const float c = juce::jmin (radius, r.getWidth() / 2.0f, r.getHeight() / 2.0f);
    const float k = c * clipCornerKappa;
    const float left = r.getX(), right = r.getRight(), top = r.getY(), bottom = r.getBottom();

    if (roundLeft && roundRight)
    {
        path.addRoundedRectangle (r, c);
    }
    else if (roundRight)
    {
        path.startNewSubPath (left, top);
        path.lineTo (right - c, top);
        path.cubicTo (right - c + k, top, right, top + c - k, right, top + c);
        path.lineTo (right, bottom - c);
        path.cubicTo (right, bottom - c + k, right - c + k, bottom, right - c, bottom);
        path.lineTo (left, bottom);
    }
    else if (roundLeft)
    {
        // Mirror image of the case above: the path starts and ends on the right, and is not
        // closed, so that edge stays undrawn.
        path.startNewSubPath (right, top);
        path.lineTo (left + c, top);
        path.cubicTo (left + c - k, top, left, top + c - k, left, top + c);
        path.lineTo (left, bottom - c);
        path.cubicTo (left, bottom - c + k, left + c - k, bottom, left + c, bottom);
        path.lineTo (right, bottom);
    }
    else
    {
        // Two separate sub-paths, since a single one would join the edges with a line.
        path.startNewSubPath (left, top);
        path.lineTo (right, top);
        path.startNewSubPath (left, bottom);
        path.lineTo (right, bottom);
    }
    return path;
}

void ClipRoundedRect::stroke (juce::Graphics& g, const juce::Rectangle<float>& r, float radius, bool roundLeft,
                              bool roundRight, float thickness)
{
    if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
        return;
    g.strokePath (createOutline (r, radius, roundLeft, roundRight), juce::PathStrokeType (thickness));
}
