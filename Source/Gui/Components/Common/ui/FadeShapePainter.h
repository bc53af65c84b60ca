#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Painters for the shape of a fade over a clip and for the two curves of a crossfade. They
// know nothing of clips or fade types: a shape is a function from a position t in 0..1 along
// the fade to a level in 0..1 (clamped when drawn; level 1 at the top of the area, 0 at the
// bottom). Nothing is cached between paints. Message thread.

class FadeShapePainter
{
public:
    /** A level for a position along the fade; empty means the straight line. */
    using Shape = std::function<float (float)>;

    struct Style
    {
        juce::Colour fillColour;      ///< the veil (crossfade: the whole rounded area); transparent fills nothing
        juce::Colour outlineColour;   ///< the rounded outline
        juce::Colour curveColour;     ///< the curve stroke(s)
        float cornerRadius = 0.0f;    ///< rounding of the clip shape and the outline, px
        float outlineThickness = 1.0f; ///< px
        float curveThickness = 1.0f;  ///< px
        int pointCount = 2;           ///< samples along a curve; below 3 means 2
    };

    virtual ~FadeShapePainter() = default;

    /** Draws the part [tStart, tEnd] of the fade stretched over the area. Nothing (not even
        the outline) for an empty area or when tEnd does not lie beyond tStart after clamping. */
    virtual void paint (juce::Graphics& g, const juce::Rectangle<float>& area, const Shape& shape, float tStart,
                        float tEnd, const Style& style) const = 0;

    //==============================================================================
    // Shared by the painters.

    /** The y of a level in the area: level 1 at the top, 0 at the bottom, clamped. */
    static float levelToY (const juce::Rectangle<float>& area, float level);

    /** pointCount samples of the shape between t0 and t1, stretched over the area's width. */
    static juce::Array<juce::Point<float>> samplePoints (const juce::Rectangle<float>& area, const Shape& shape,
                                                         float t0, float t1, int pointCount, bool fallingWhenEmpty);
};

/** The veil above a rising curve. */
class FadeInShapePainter : public FadeShapePainter
{
public:
    void paint (juce::Graphics& g, const juce::Rectangle<float>& area, const Shape& shape, float tStart, float tEnd,
                const Style& style) const override;
};

/** The veil above a falling curve. */
class FadeOutShapePainter : public FadeShapePainter
{
public:
    void paint (juce::Graphics& g, const juce::Rectangle<float>& area, const Shape& shape, float tStart, float tEnd,
                const Style& style) const override;
};

/** The two curves of a crossfade across the whole area. */
class CrossfadeShapePainter
{
public:
    void paint (juce::Graphics& g, const juce::Rectangle<float>& area, const FadeShapePainter::Shape& shapeA,
                const FadeShapePainter::Shape& shapeB, const FadeShapePainter::Style& style) const;
};
