/*
 * Turns level functions into sampled polylines and paints them inside a rounded clip shape. A
 * single fade is first cut to its visible range, then sampled, then passed to one shared routine
 * that fills the area above the curve, strokes the curve and adds the outline last. The fade-in
 * and fade-out painters differ only in the slope used for an empty shape and the corner their
 * stroke starts from. The crossfade takes no range: it samples two whole curves and fills the full
 * shape behind them.
 */
#include "Gui/Components/Common/ui/FadeShapePainter.h"

#include "Gui/Components/Common/ui/ClipRoundedRect.h"

namespace
{
/** The visible part of a fade, or nothing to draw. */
bool fadePainterRange (const juce::Rectangle<float>& area, float tStart, float tEnd, float& a, float& b)
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return false;
    a = juce::jlimit (0.0f, 1.0f, tStart);
    // An end before the clamped start collapses onto it, which the last test rejects. A range of
    // 0.25 to 1.5 becomes 0.25 to 1, while 1.2 to 1.5 collapses to 1 and draws nothing.
    b = tEnd < a ? a : juce::jmin (tEnd, 1.0f);
    return a < b;
}

/** Shared by both fades: the veil above the curve, the curve from the given corner, the
    outline. */
void paintFadeVeilAndCurve (juce::Graphics& g, const juce::Rectangle<float>& area,
                            const juce::Array<juce::Point<float>>& points, bool curveFromRightCorner,
                            const FadeShapePainter::Style& style)
{
    juce::Path veil;
    veil.startNewSubPath (area.getTopLeft());
    veil.lineTo (area.getTopRight());
    // The points run left to right, so they are walked backwards from the top right corner;
    // forwards, the polygon would cross itself.
    for (int i = points.size() - 1; i >= 0; --i)
        veil.lineTo (points.getReference (i));
    veil.closeSubPath();

    const auto clipShape = ClipRoundedRect::create (area, style.cornerRadius, true, true);
    if (style.fillColour.getAlpha() > 0)
    {
        // The clip must end with this block, because the outline is centred on the area's edge and
        // its outer half would be cut off.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (clipShape);
        g.setColour (style.fillColour);
        g.fillPath (veil);
    }

    juce::Path curve;
    // Starting in the corner adds a vertical stroke wherever the curve does not reach the top
    // there. A fade-in cut off at level 0.5 gets a line down the right edge to half height; one
    // that ends at level 1 gets none.
    if (curveFromRightCorner)
    {
        curve.startNewSubPath (area.getTopRight());
        for (int i = points.size() - 1; i >= 0; --i)
            curve.lineTo (points.getReference (i));
    }
    else
    {
        curve.startNewSubPath (area.getTopLeft());
        for (const auto& point : points)
            curve.lineTo (point);
    }
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (clipShape);
        g.setColour (style.curveColour);
        g.strokePath (curve, juce::PathStrokeType (style.curveThickness));
    }

    g.setColour (style.outlineColour);
    g.drawRoundedRectangle (area, style.cornerRadius, style.outlineThickness);
}
} // namespace

float FadeShapePainter::levelToY (const juce::Rectangle<float>& area, float level)
{
    // With y 10 and height 40, level 0.25 lands at y 40.
    return area.getY() + area.getHeight() - juce::jlimit (0.0f, 1.0f, level) * area.getHeight();
}

juce::Array<juce::Point<float>> FadeShapePainter::samplePoints (const juce::Rectangle<float>& area, const Shape& shape,
                                                                float t0, float t1, int pointCount, bool fallingWhenEmpty)
{
    // At least two samples keep the divisor n - 1 below from being zero.
    const int n = pointCount < 3 ? 2 : pointCount;
    juce::Array<juce::Point<float>> points;
    points.ensureStorageAllocated (n);
    for (int i = 0; i < n; ++i)
    {
        // u places the sample across the area and t picks it from the fade, so a partial range is
        // stretched to the full width. From t0 0.5 to t1 1, the middle of three samples sits at
        // half width and shows t 0.75.
        const float u = (float) i / (float) (n - 1);
        const float t = t0 + (t1 - t0) * u;
        const float level = shape ? shape (t) : (fallingWhenEmpty ? 1.0f - t : t);
        points.add ({ area.getX() + area.getWidth() * u, levelToY (area, level) });
    }
    return points;
}

void FadeInShapePainter::paint (juce::Graphics& g, const juce::Rectangle<float>& area, const Shape& shape, float tStart,
                                float tEnd, const Style& style) const
{
    float a = 0.0f, b = 0.0f;
    if (! fadePainterRange (area, tStart, tEnd, a, b))
        return;
    // An empty shape rises here, and the stroke starts at the top right, where a rising fade is
    // highest.
    paintFadeVeilAndCurve (g, area, samplePoints (area, shape, a, b, style.pointCount, false), true, style);
}

void FadeOutShapePainter::paint (juce::Graphics& g, const juce::Rectangle<float>& area, const Shape& shape,
                                 float tStart, float tEnd, const Style& style) const
{
    float a = 0.0f, b = 0.0f;
    if (! fadePainterRange (area, tStart, tEnd, a, b))
        return;
    // Mirrors the fade-in: an empty shape falls, and the stroke starts at the top left.
    paintFadeVeilAndCurve (g, area, samplePoints (area, shape, a, b, style.pointCount, true), false, style);
}

void CrossfadeShapePainter::paint (juce::Graphics& g, const juce::Rectangle<float>& area,
                                   const FadeShapePainter::Shape& shapeA, const FadeShapePainter::Shape& shapeB,
                                   const FadeShapePainter::Style& style) const
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    const auto pointsA = FadeShapePainter::samplePoints (area, shapeA, 0.0f, 1.0f, style.pointCount, false);
    const auto pointsB = FadeShapePainter::samplePoints (area, shapeB, 0.0f, 1.0f, style.pointCount, false);
    if (pointsA.isEmpty() || pointsB.isEmpty())
        return;

    const auto clipShape = ClipRoundedRect::create (area, style.cornerRadius, true, true);
    if (style.fillColour.getAlpha() > 0)
    {
        // Filling the rounded path directly needs no clip, unlike the veil of a single fade.
        g.setColour (style.fillColour);
        g.fillPath (clipShape);
    }

    // Curve A is joined to the top left corner and curve B to the top right, each with a vertical
    // stroke if its end there lies below level 1.
    juce::Path curveA;
    curveA.startNewSubPath (area.getTopLeft());
    for (const auto& point : pointsA)
        curveA.lineTo (point);

    juce::Path curveB;
    curveB.startNewSubPath (area.getTopRight());
    for (int i = pointsB.size() - 1; i >= 0; --i)
        curveB.lineTo (pointsB.getReference (i));

    {
        // One clip serves both strokes and is lifted before the outline is drawn.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (clipShape);
        g.setColour (style.curveColour);
        g.strokePath (curveA, juce::PathStrokeType (style.curveThickness));
        g.strokePath (curveB, juce::PathStrokeType (style.curveThickness));
    }

    g.setColour (style.outlineColour);
    g.drawRoundedRectangle (area, style.cornerRadius, style.outlineThickness);
}
