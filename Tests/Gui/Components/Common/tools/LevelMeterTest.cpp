/*
 * Checks a level meter's width, its fall and hold over time, its clip light, its repaint requests
 * and its painted pixels. Levels take two steps: a snapshot of linear peaks is handed over, and
 * the next tickBallistics call turns it into displayed levels, advancing time by the seconds
 * passed in. The tests therefore need no clock and can step to just before or after a limit.
 */
#include "Gui/Components/Common/tools/LevelMeter.h"

#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Zero has no logarithm, so silence is given as -100 dB, below the levels the tests compare.
float levelDb (float linear) { return linear > 0.0f ? 20.0f * std::log10 (linear) : -100.0f; }

MeteringLevelSnapshot snapshotOf (std::initializer_list<float> peaks)
{
    MeteringLevelSnapshot snapshot;
    snapshot.channelCount = (int) peaks.size();
    int i = 0;
    for (float p : peaks)
        snapshot.peak[(size_t) i++] = p;
    return snapshot;
}

/** A visible meter whose repaint requests are counted. */
struct CountedMeter
{
    // Setting the bounds and visibility can itself ask for a repaint, so the count is cleared
    // last. The meter takes ownership of the counter, and the raw pointer is good as long as the
    // meter lives.
    explicit CountedMeter (int channels) : meter (channels)
    {
        meter.setBounds (0, 0, 22, 100);
        meter.setVisible (true);
        counter = new guitest::RepaintCounter (meter);
        meter.setCachedComponentImage (counter);
        counter->count = 0;
    }
    LevelMeter meter;
    guitest::RepaintCounter* counter;
};
} // namespace

TEST (LevelMeter, PreferredWidthFollowsTheActiveChannels)
{
    struct Case
    {
        int channels, width;
    };
    // A bar is 10 px wide with 2 px between bars: 8 channels need 8 * 10 + 7 * 2 = 94. Counts of 0
    // and 9 fall back to the width of one bar.
    for (const auto c : { Case { 0, 10 }, Case { 1, 10 }, Case { 2, 22 }, Case { 8, 94 }, Case { 9, 10 } })
    {
        LevelMeter meter (c.channels);
        EXPECT_EQ (meter.getPreferredWidth(), c.width) << c.channels;
    }
    EXPECT_EQ (LevelMeter::getPreferredWidthForChannels (0), 10);
    EXPECT_EQ (LevelMeter::getPreferredWidthForChannels (3), 34);

    LevelMeter meter (2);
    meter.setFixedChannelCount (9);
    EXPECT_EQ (meter.getFixedChannelCountChecked(), 1);
    EXPECT_EQ (meter.getPreferredWidth(), 10);
    meter.setFixedChannelCount (0); // ignored
    EXPECT_EQ (meter.getFixedChannelCountChecked(), 1);
    meter.setFixedChannelCount (4);
    EXPECT_EQ (meter.getPreferredWidth(), 46);
}

TEST (LevelMeter, ReleaseAndHoldBallistics)
{
    LevelMeter meter (2);
    const float dt = 1.0f / 30.0f;
    meter.setMeterLevelSnapshot (snapshotOf ({ 1.0f, 0.5f }));
    meter.tickBallistics (dt);
    // A rise is shown at once, after a single tick; just the fall is slowed.
    EXPECT_FLOAT_EQ (meter.getDisplayedLevel (0), 1.0f);
    EXPECT_NEAR (levelDb (meter.getDisplayedLevel (1)), -6.0206f, 1.0e-3f);

    // Silence: the bar falls 50/30 dB per tick; the hold stays for 600 ms, then falls 1 dB
    // per tick, never below the bar.
    meter.setMeterLevelSnapshot (snapshotOf ({ 0.0f, 0.0f }));
    float elapsedMs = 0.0f;
    for (int tick = 1; tick <= 30; ++tick)
    {
        meter.tickBallistics (dt);
        elapsedMs += dt * 1000.0f;
        EXPECT_NEAR (levelDb (meter.getDisplayedLevel (0)), -50.0f / 30.0f * (float) tick, 0.11f) << tick;
        const float holdDb = levelDb (meter.getHoldLevel (0));
        // 600 ms are 18 ticks of 33.3 ms. The small margin keeps tick 18 on the waiting side when
        // the summed floats come out slightly above 600.
        if (elapsedMs <= 600.0f + 0.01f)
        {
            EXPECT_NEAR (holdDb, 0.0f, 0.11f) << tick;
        }
        EXPECT_GE (holdDb + 0.11f, levelDb (meter.getDisplayedLevel (0))) << tick;
    }
    // The hold has been falling for about 12 ticks after its 18 ticks of waiting.
    EXPECT_NEAR (levelDb (meter.getHoldLevel (0)), -12.0f, 1.2f);
}

// The light needs a peak of 1.0 or more; 0.999 must leave it off throughout. After the peak, 49
// ticks of 0.1 s reach 4.9 s and one more turns the light off.
TEST (LevelMeter, ClipFlagLastsFiveSecondsAfterAFullScalePeak)
{
    struct Case
    {
        float peak;
        bool clips;
    };
    for (const auto c : { Case { 1.0f, true }, Case { 1.7f, true }, Case { 0.999f, false } })
    {
        LevelMeter meter (1);
        meter.setMeterLevelSnapshot (snapshotOf ({ c.peak }));
        meter.tickBallistics (0.01f);
        EXPECT_EQ (meter.isClipOn (0), c.clips) << c.peak;
        meter.setMeterLevelSnapshot (snapshotOf ({ 0.0f }));
        for (int i = 0; i < 49; ++i)
            meter.tickBallistics (0.1f);
        EXPECT_EQ (meter.isClipOn (0), c.clips) << c.peak; // 4.9 s
        meter.tickBallistics (0.1f);
        EXPECT_FALSE (meter.isClipOn (0)) << c.peak; // 5.0 s
    }
}

TEST (LevelMeter, NegativePeaksAndSlotsBeyondTheCountDecayLikeSilence)
{
    LevelMeter meter (1);
    // The snapshot carries two channels but the meter shows one, so the 0.9 in the second slot
    // must not appear.
    meter.setMeterLevelSnapshot (snapshotOf ({ 0.5f, 0.9f }));
    meter.tickBallistics (0.01f);
    EXPECT_GT (meter.getDisplayedLevel (0), 0.0f);
    EXPECT_EQ (meter.getDisplayedLevel (1), 0.0f); // beyond the active count

    LevelMeter silent (1), negative (1);
    for (auto* m : { &silent, &negative })
    {
        m->setMeterLevelSnapshot (snapshotOf ({ 0.5f }));
        m->tickBallistics (0.01f);
    }
    silent.setMeterLevelSnapshot (snapshotOf ({ 0.0f }));
    negative.setMeterLevelSnapshot (snapshotOf ({ -1.0f }));
    // 20 ticks of 0.05 s make one second, which covers both the 600 ms the hold waits and part of
    // its fall. The comparison is exact because a negative peak has to take the same path as zero.
    for (int i = 0; i < 20; ++i)
    {
        silent.tickBallistics (0.05f);
        negative.tickBallistics (0.05f);
        EXPECT_EQ (silent.getDisplayedLevel (0), negative.getDisplayedLevel (0));
        EXPECT_EQ (silent.getHoldLevel (0), negative.getHoldLevel (0));
    }
}

TEST (LevelMeter, RepaintsOnlyOnAVisibleChange)
{
    CountedMeter counted (2);
    auto& meter = counted.meter;
    meter.setMeterLevelSnapshot (snapshotOf ({ 0.5f, 0.5f }));
    EXPECT_EQ (counted.counter->count, 0); // feeding does not repaint
    meter.tickBallistics (0.01f);
    EXPECT_EQ (counted.counter->count, 1);

    // A tick of zero seconds still takes in the new snapshot but lets nothing decay, so a repaint
    // here could come from the input alone. 0.5005 against 0.5 is about 0.009 dB.
    meter.tickBallistics (0.0f); // unchanged input, no time
    meter.setMeterLevelSnapshot (snapshotOf ({ 0.5005f, 0.5f })); // under 0.1 dB
    meter.tickBallistics (0.0f);
    EXPECT_EQ (counted.counter->count, 1);

    meter.tickBallistics (-1.0f); // does nothing at all
    meter.setMeterLevelSnapshot (snapshotOf ({ 0.6f, 0.5f }));
    meter.tickBallistics (-1.0f);
    EXPECT_EQ (counted.counter->count, 1);
    // Still 0.5: a negative time step does not even take over the waiting 0.6.
    EXPECT_NEAR (meter.getDisplayedLevel (0), 0.5f, 1.0e-6f);

    meter.clearDisplayedLevels();
    EXPECT_EQ (counted.counter->count, 2);
    EXPECT_EQ (meter.getDisplayedLevel (0), 0.0f);
    EXPECT_EQ (meter.getHoldLevel (0), 0.0f);
}

TEST (LevelMeter, PaintsLitBarsWithTheGradientAndATooNarrowMeterOnlyItsBackground)
{
    LevelMeter meter (2);
    meter.setBounds (0, 0, 30, 100);
    meter.setMeterLevelSnapshot (snapshotOf ({ 1.0f, 0.0f }));
    meter.tickBallistics (0.01f);
    const auto image = guitest::paintIntoImage (meter);
    // Bars start at x0 = (30 - 22) / 2 = 4. Bar 0 is lit to the top: green near the bottom,
    // red near the top; bar 1 is unlit.
    EXPECT_TRUE (guitest::pixelNear (image, 9, 80, juce::Colour (0xff40a02b), 3));
    EXPECT_GT (image.getPixelAt (9, 12).getRed(), 200);
    EXPECT_TRUE (guitest::pixelNear (image, 21, 50, juce::Colour (0xff1a171c), 3));
    EXPECT_TRUE (guitest::pixelNear (image, 1, 50, juce::Colour (0xff252129), 0));

    // Two bars need 22 px, so at 20 px no bar is drawn and the whole row keeps the background
    // colour.
    meter.setSize (20, 100);
    const auto narrow = guitest::paintIntoImage (meter);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ (narrow.getPixelAt (x, 80), juce::Colour (0xff252129)) << x;
}

TEST (LevelMeter, TheClipRingAndTheReferenceTickLieWhollyInside)
{
    LevelMeter meter (2);
    meter.setBounds (0, 0, 30, 100);
    meter.setMeterLevelSnapshot (snapshotOf ({ 1.0f, 0.0f }));
    meter.tickBallistics (0.01f);
    meter.setMeterLevelSnapshot (snapshotOf ({ 0.0f, 0.0f }));
    // At 50 dB per second, 2.5 s take the bar down 125 dB, while the clip light has half of its
    // five seconds left. The ring can then be checked against an unlit bar.
    meter.tickBallistics (2.5f); // the level has fallen away; the clip light stays on
    const auto image = guitest::paintIntoImage (meter);

    // Bar 0 spans x 4 to 14: the ring is the 2 px band just inside it, on every side.
    const auto ring = juce::Colour (0xff1a171c).overlaidWith (juce::Colour (0xffe64553).withAlpha (0.8f));
    EXPECT_TRUE (guitest::pixelNear (image, 9, 1, ring, 3)) << "top";
    EXPECT_TRUE (guitest::pixelNear (image, 9, 98, ring, 3)) << "bottom";
    EXPECT_TRUE (guitest::pixelNear (image, 5, 50, ring, 3)) << "left";
    EXPECT_TRUE (guitest::pixelNear (image, 12, 50, ring, 3)) << "right";
    EXPECT_LT (image.getPixelAt (3, 50).getRed(), 0x40) << "no ring outside the bar";
    EXPECT_TRUE (guitest::pixelNear (image, 9, 50, juce::Colour (0xff1a171c), 0)) << "unlit inside";

    // Bar 1 (x 16 to 26) is not clipped: its reference tick covers row 5 alone.
    EXPECT_TRUE (guitest::pixelNear (image, 21, 5, juce::Colour (0xff8e8694)));
    EXPECT_TRUE (guitest::pixelNear (image, 21, 4, juce::Colour (0xff1a171c)));
    EXPECT_TRUE (guitest::pixelNear (image, 21, 6, juce::Colour (0xff1a171c)));
}
