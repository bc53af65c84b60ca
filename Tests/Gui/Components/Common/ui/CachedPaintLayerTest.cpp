#include "Gui/Components/Common/ui/CachedPaintLayer.h"

#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** A layer that counts its paints and fills a 10 px square in its top-left corner. */
struct CountingLayer : CachedPaintLayer
{
    using CachedPaintLayer::CachedPaintLayer;
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.setColour (juce::Colours::red);
        g.fillRect (0, 0, 10, 10);
    }
    int paints = 0;
};

struct Parent : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::blue); }
};

/** Paints the parent (and so the layer within it) into an image at the scale. */
juce::Image paintParent (juce::Component& parent, float scale = 1.0f)
{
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
    CountingLayer logical { CachedPaintLayer::CacheOpacity::transparent, CachedPaintLayer::CacheScaleMode::logical };
    logical.setBounds (0, 0, 100, 20);
    parent.addAndMakeVisible (logical);
    paintParent (parent, 2.0f);
    EXPECT_EQ (logical.getCachedBitmapBounds(), juce::Rectangle<int> (0, 0, 100, 20));
}

TEST_F (CachedPaintLayerTest, AnEmptyLayerHoldsNoImageAndRendersWhenItGrows)
{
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
    EXPECT_FALSE (layer.isOpaque());
    CountingLayer opaque { CachedPaintLayer::CacheOpacity::opaque, CachedPaintLayer::CacheScaleMode::physical };
    EXPECT_TRUE (opaque.isOpaque());
    EXPECT_EQ (opaque.getCacheOpacity(), CachedPaintLayer::CacheOpacity::opaque);
    EXPECT_EQ (opaque.getCacheScaleMode(), CachedPaintLayer::CacheScaleMode::physical);
}

} // namespace
