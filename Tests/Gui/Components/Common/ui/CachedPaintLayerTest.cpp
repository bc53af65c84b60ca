/*
 * Checks a component that renders itself once into a bitmap and then draws that bitmap until
 * something makes it stale. The first tests count how often the subclass paint runs while the
 * layer is repainted, released, resized or shown at another scale. The last one compares pixels: a
 * layer over a checkered parent must look exactly like a plain component that blends its whole
 * bitmap in one go. All painting goes into images through the parent, and the first paint renders
 * while later ones may reuse the result.
 */
#include "Gui/Components/Common/ui/CachedPaintLayer.h"

#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** A layer that counts its paints and fills a 10 px square in its top-left corner. */
struct CountingLayer : CachedPaintLayer
{
    using CachedPaintLayer::CachedPaintLayer;
    // Runs when the bitmap has to be rendered, not on each paint of the parent, so paints tells
    // whether the cache was used.
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.setColour (juce::Colours::red);
        g.fillRect (0, 0, 10, 10);
    }
    int paints = 0;
};

// Filled with opaque blue, so the transparent parts of the bitmap can be told from its red square.
struct Parent : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::blue); }
};

/** Paints the parent (and so the layer within it) into an image at the scale. */
juce::Image paintParent (juce::Component& parent, float scale = 1.0f)
{
    // The image grows with the scale and the transform enlarges the drawing to match, which is how
    // the layer gets to see a display scale: at 2 the 100 x 20 parent gives 200 x 40 pixels.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) parent.getWidth() * scale),
                       juce::roundToInt ((float) parent.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    parent.paintEntireComponent (g, false);
    return image;
}

struct CachedPaintLayerTest : ::testing::Test
{
    CachedPaintLayerTest()
    {
        parent.setBounds (0, 0, 100, 20);
        layer.setBounds (0, 0, 100, 20);
        parent.addAndMakeVisible (layer);
    }

    // Declared before the layer, so the layer is destroyed first and takes itself out of a parent
    // that still exists.
    Parent parent;
    CountingLayer layer { CachedPaintLayer::CacheOpacity::transparent, CachedPaintLayer::CacheScaleMode::physical };
};

TEST_F (CachedPaintLayerTest, TwoPaintsRunTheSubclassPaintOnce)
{
    paintParent (parent);
    const auto image = paintParent (parent);
    EXPECT_EQ (layer.paints, 1);
    // The bitmap is blitted where the subclass painted and shows the parent elsewhere.
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xffff0000));
    EXPECT_EQ (image.getPixelAt (50, 10), juce::Colour (0xff0000ff));
}

TEST_F (CachedPaintLayerTest, OnlyARepaintOfTheLayerItselfRendersAgain)
{
    paintParent (parent);
    // Repainting the parent leaves the child's bitmap valid. A repaint of the layer makes it
    // stale, even when it names just a 3 x 3 part.
    parent.repaint();
    paintParent (parent);
    EXPECT_EQ (layer.paints, 1);

    layer.repaint (2, 2, 3, 3);
    paintParent (parent);
    EXPECT_EQ (layer.paints, 2);
}

TEST_F (CachedPaintLayerTest, InvalidateDropsTheBitmapReleaseKeepsFromRepainting)
{
    paintParent (parent);
    EXPECT_EQ (layer.getCachedBitmapBounds(), juce::Rectangle<int> (0, 0, 100, 20));
    // Releasing and invalidating both drop the bitmap at once, seen as empty bounds, and the next
    // paint renders again: the count goes 1, 2, 3.
    layer.releaseCache();
    EXPECT_TRUE (layer.getCachedBitmapBounds().isEmpty());
    paintParent (parent);
    EXPECT_EQ (layer.paints, 2);

    layer.invalidateCache();
    EXPECT_TRUE (layer.getCachedBitmapBounds().isEmpty());
    paintParent (parent);
    EXPECT_EQ (layer.paints, 3);
}

TEST_F (CachedPaintLayerTest, PhysicalScaleSetsTheBitmapSize)
{
    const auto image = paintParent (parent, 2.0f);
    EXPECT_EQ (layer.getCachedBitmapBounds(), juce::Rectangle<int> (0, 0, 200, 40));
    // Drawn back at 100 x 20 logical pixels: the 10 px square covers 20 device pixels.
    EXPECT_EQ (image.getPixelAt (18, 18), juce::Colour (0xffff0000));
    EXPECT_EQ (image.getPixelAt (22, 22), juce::Colour (0xff0000ff));

    // Below scale 1 the bitmap keeps its logical size: 0.5 gives 100 x 20, not 50 x 10.
    paintParent (parent, 0.5f);
    EXPECT_EQ (layer.getCachedBitmapBounds(), juce::Rectangle<int> (0, 0, 100, 20));
}

TEST_F (CachedPaintLayerTest, AChangeOfDisplayScaleAloneRendersAgainAtTheNewScale)
{
    paintParent (parent, 1.0f);
    EXPECT_EQ (layer.paints, 1);
    // Moved to a screen of scale 2 without a resize: the bitmap follows.
    paintParent (parent, 2.0f);
    EXPECT_EQ (layer.paints, 2);
    EXPECT_EQ (layer.getCachedBitmapBounds(), juce::Rectangle<int> (0, 0, 200, 40));
    paintParent (parent, 2.0f);
    EXPECT_EQ (layer.paints, 2);
}

TEST_F (CachedPaintLayerTest, LogicalScaleIgnoresTheDisplay)
{
    // A second layer in the same parent. At scale 2 it keeps 100 x 20 pixels where the physical
    // mode would take 200 x 40.
    CountingLayer logical { CachedPaintLayer::CacheOpacity::transparent, CachedPaintLayer::CacheScaleMode::logical };
    logical.setBounds (0, 0, 100, 20);
    parent.addAndMakeVisible (logical);
    paintParent (parent, 2.0f);
    EXPECT_EQ (logical.getCachedBitmapBounds(), juce::Rectangle<int> (0, 0, 100, 20));
}

TEST_F (CachedPaintLayerTest, AnEmptyLayerHoldsNoImageAndRendersWhenItGrows)
{
    // With no width there is nothing to render, so paint must not run at all. Growing afterwards
    // has to bring up the first bitmap without a call to invalidate.
    layer.setSize (0, 20);
    paintParent (parent);
    EXPECT_EQ (layer.paints, 0);
    EXPECT_TRUE (layer.getCachedBitmapBounds().isEmpty());

    layer.setSize (100, 20);
    paintParent (parent);
    EXPECT_EQ (layer.paints, 1);
}

TEST_F (CachedPaintLayerTest, OpacityDecidesTheFormatAndTheOpaqueFlag)
{
    // The framework skips painting what lies behind an opaque component, so the flag may be set
    // only for the opaque mode; a transparent layer needs its parent drawn first.
    EXPECT_FALSE (layer.isOpaque());
    CountingLayer opaque { CachedPaintLayer::CacheOpacity::opaque, CachedPaintLayer::CacheScaleMode::physical };
    EXPECT_TRUE (opaque.isOpaque());
    EXPECT_EQ (opaque.getCacheOpacity(), CachedPaintLayer::CacheOpacity::opaque);
    EXPECT_EQ (opaque.getCacheScaleMode(), CachedPaintLayer::CacheScaleMode::physical);
}

/** Translucent shapes with anti-aliased edges, transparent gaps shorter and longer than a
    skipped run, and empty rows between them. */
void paintSparseShapes (juce::Graphics& g)
{
    g.setColour (juce::Colour (0x80ff8000));
    // Fractional edges give pixels of partial coverage, where a wrong blend shows most easily.
    g.fillRect (juce::Rectangle<float> (3.3f, 2.5f, 20.4f, 3.2f));
    g.setColour (juce::Colour (0xff20c040));
    // Seven dots 9 px apart and 2.5 px wide leave gaps of about 6.5 px. The next shape, at 150,
    // follows a gap of more than 60 px.
    for (int x = 30; x < 90; x += 9)
        g.fillEllipse ((float) x + 0.4f, 3.0f, 2.5f, 2.5f);
    g.setColour (juce::Colour (0x4000ffff));
    g.fillRect (juce::Rectangle<float> (150.2f, 1.7f, 12.0f, 3.0f));
    g.setColour (juce::Colour (0xc0e0e0ff));
    g.fillRoundedRectangle (juce::Rectangle<float> (5.0f, 11.5f, 190.0f, 7.0f), 3.0f);
    // Alpha 1 of 255 is almost invisible but not transparent: a blit that skipped it along with
    // the empty pixels would differ from the reference.
    g.setColour (juce::Colour (0x01000000));
    g.fillRect (197, 0, 1, 20);
}

/** What the layer drew before it skipped transparent areas: its whole bitmap blended at once. */
struct UncachedReference : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        // Never below 1, like the layer's own bitmap in physical mode, so both sides blend bitmaps
        // of the same size.
        const float scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
        juce::Image bitmap (juce::Image::ARGB, juce::roundToInt (scale * (float) getWidth()),
                            juce::roundToInt (scale * (float) getHeight()), true);
        {
            juce::Graphics into (bitmap);
            into.addTransform (juce::AffineTransform::scale (scale));
            paintSparseShapes (into);
        }
        // The alpha applies to the finished bitmap as a whole. Applied to each shape, overlapping
        // ones would blend differently.
        g.setOpacity (alpha);
        // Scales the bitmap back to logical size: at scale 2 it is 400 px wide and drawn at 200 /
        // 400 = 0.5.
        g.drawImageTransformed (bitmap, juce::AffineTransform::scale ((float) getWidth() / (float) bitmap.getWidth(),
                                                                      (float) getHeight() / (float) bitmap.getHeight()));
    }
    float alpha = 1.0f;
};

// Draws the same shapes as the reference, which leaves the way the bitmap is blended as the
// difference under test.
struct SparseLayer : CachedPaintLayer
{
    SparseLayer() : CachedPaintLayer (CacheOpacity::transparent, CacheScaleMode::physical) {}
    void paint (juce::Graphics& g) override { paintSparseShapes (g); }
};

/** A background that shows any pixel blended twice or not at all. */
struct CheckeredParent : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillCheckerBoard (getLocalBounds().toFloat(), 7.0f, 5.0f, juce::Colour (0xff304050), juce::Colour (0xffa09080));
    }
};

juce::Image paintClipped (juce::Component& parent, float scale, juce::Rectangle<int> clip)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) parent.getWidth() * scale),
                       juce::roundToInt ((float) parent.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    // Set after the transform, so the clip is in logical pixels and covers the same part at any
    // scale.
    g.reduceClipRegion (clip);
    parent.paintEntireComponent (g, false);
    return image;
}

TEST (CachedPaintLayerBlit, SkippingTransparentAreasLeavesEveryPixelAsTheWholeBitmapDoes)
{
    struct Case
    {
        float scale, alpha;
        juce::Rectangle<int> clip;
    };
    const Case cases[] = {
        { 1.0f, 1.0f, { 0, 0, 200, 20 } },   { 1.0f, 0.3f, { 0, 0, 200, 20 } }, { 1.0f, 1.0f, { 13, 3, 61, 11 } },
        { 2.0f, 1.0f, { 0, 0, 200, 20 } },   { 2.0f, 0.5f, { 28, 1, 130, 12 } }, { 3.0f, 1.0f, { 0, 0, 200, 20 } },
        { 1.5f, 1.0f, { 0, 0, 200, 20 } },   { 1.0f, 1.0f, { 100, 6, 40, 4 } }, // nothing painted there
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + " x, alpha " + juce::String (c.alpha) + ", clip " + c.clip.toString());
        CheckeredParent cachedParent, referenceParent;
        SparseLayer layer;
        UncachedReference reference;
        layer.setAlpha (c.alpha);
        // 0.3 * 255 is 76.5, which 8 bits cannot hold. Reading the stored value back gives both
        // sides the same alpha; using c.alpha here could make pixels differ by rounding alone.
        reference.alpha = layer.getAlpha(); // as stored: 8 bits
        for (auto [parent, child] : { std::pair<juce::Component*, juce::Component*> { &cachedParent, &layer },
                                      { &referenceParent, &reference } })
        {
            parent->setBounds (0, 0, 200, 20);
            child->setBounds (0, 0, 200, 20);
            parent->addAndMakeVisible (child);
        }

        paintClipped (cachedParent, c.scale, c.clip); // renders the bitmap
        const auto blitted = paintClipped (cachedParent, c.scale, c.clip);
        const auto expected = paintClipped (referenceParent, c.scale, c.clip);
        // Counts the mismatches instead of checking each pixel on its own, so a broken blit gives
        // one failure for the case. The comparison is exact, with no tolerance.
        int differing = 0;
        for (int y = 0; y < expected.getHeight(); ++y)
            for (int x = 0; x < expected.getWidth(); ++x)
                differing += blitted.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0);
    }
}

} // namespace
