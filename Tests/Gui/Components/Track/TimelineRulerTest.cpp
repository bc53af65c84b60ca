#include "Gui/Components/Track/TimelineRuler.h"

#include "Gui/GuiTestSupport.h"
#include "Model/Edit.h"
#include "Model/EditState.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** Counts the renders of the layer it is put in: a cached layer paints its children only
    when it renders its bitmap, never when it blits it. */
struct RulerRenderProbe : juce::Component
{
    RulerRenderProbe() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++renders; }
    int renders = 0;
};

struct TimelineRulerTest : ::testing::Test
{
    TimelineRulerTest()
    {
        state().setFrameRate (24.0f);
        state().setProjectSampleRate (48000.0);
        setRawSamplesPerPixel (100.0);
        state().setViewStartSampleF (0.0);
        ruler.setBounds (0, 0, 1440, 20);
        ruler.getLayer().addAndMakeVisible (probe);
        probe.setBounds (0, 0, 1, 1);
    }

    EditState& state() { return edit.getEditState(); }

    /** The zoom as a file could hold it: the setter keeps powers of two. */
    void setRawSamplesPerPixel (double value)
    {
        auto view = state().getRoot().getChildWithName ("VIEW");
        view.setProperty ("samplesPerPixel", value, nullptr);
    }

    std::vector<TimelineRulerCachedLayer::Mark> walk (float width)
    {
        std::vector<TimelineRulerCachedLayer::Mark> marks;
        TimelineRulerCachedLayer::walkMarks (ViewRangeMapper (edit, width), state().getProjectSampleRate(),
                                             state().getFrameRate(), width,
                                             [&] (const auto& mark) { marks.push_back (mark); });
        return marks;
    }

    static juce::StringArray labelTexts (const std::vector<TimelineRulerCachedLayer::Mark>& marks, double fps)
    {
        juce::StringArray texts;
        for (const auto& m : marks)
            if (m.labelled)
                texts.add (TimelineRulerCachedLayer::formatTimecode (m.seconds, fps));
        return texts;
    }

    Edit edit;
    TimelineRuler ruler {edit, 20};
    RulerRenderProbe probe;
};

TEST (TimelineRulerScale, StepAndLabelsFollowTheZoom)
{
    struct Case
    {
        double pixelsPerSecond;
        double fps;
        double step;
        double label;
        int ticksPerLabel;
    };
    const Case cases[] = {
        {480.0, 24.0, 1.0 / 24.0, 1.0, 24},  // one frame is 20 px
        {100.0, 24.0, 1.0 / 24.0, 1.0, 24},  // 4.2 px
        {50.0, 24.0, 2.0 / 24.0, 1.0, 12},   // one frame 2.1 px: two frames
        {100.0, 25.0, 1.0 / 25.0, 1.0, 25},
        {30.0, 24.0, 1.0, 10.0, 10},         // two frames 2.5 px: seconds
        {0.5, 24.0, 10.0, 60.0, 6},
        {0.2, 24.0, 60.0, 600.0, 10},
        {0.04, 24.0, 600.0, 3600.0, 6},
        {0.004, 24.0, 3600.0, 3600.0, 1},    // even 600 s closer than 3 px
        {1.0, 0.25, 4.0, 10.0, 3},           // one frame longer than a second
    };
    for (const auto& c : cases)
    {
        const auto scale = TimelineRulerCachedLayer::chooseScale (c.pixelsPerSecond, c.fps);
        EXPECT_DOUBLE_EQ (scale.stepSeconds, c.step) << c.pixelsPerSecond << " px/s at " << c.fps;
        EXPECT_DOUBLE_EQ (scale.labelIntervalSeconds, c.label) << c.pixelsPerSecond << " px/s at " << c.fps;
        EXPECT_EQ (scale.ticksPerLabel, c.ticksPerLabel) << c.pixelsPerSecond << " px/s at " << c.fps;
    }
}

TEST (TimelineRulerScale, TimecodeText)
{
    struct Case
    {
        double seconds;
        double fps;
        const char* text;
    };
    const Case cases[] = {{0.0, 24.0, "00:00:00:00"},      {1.5, 24.0, "00:00:01:12"},
                          {3723.0 + 23.0 / 24.0, 24.0, "01:02:03:23"}, {-2.0, 24.0, "00:00:00:00"},
                          {10.0 / 25.0, 25.0, "00:00:00:10"},  {36000.0, 30.0, "10:00:00:00"}};
    for (const auto& c : cases)
        EXPECT_EQ (TimelineRulerCachedLayer::formatTimecode (c.seconds, c.fps), c.text) << c.seconds;
}

TEST_F (TimelineRulerTest, OneFrameStepWithALabelEvery24Ticks)
{
    // 24 fps, 48 kHz, 100 samples per pixel: a frame is 20 px.
    const auto marks = walk (1440.0f);
    ASSERT_EQ (marks.size(), 72u); // 0 s to 3 s; the tick at 3 s is the right edge plus 0.5
    for (size_t i = 0; i < marks.size(); ++i)
    {
        EXPECT_FLOAT_EQ (marks[i].x, 20.0f * (float) i + 0.5f) << i;
        EXPECT_EQ (marks[i].labelled, i % 24 == 0) << i;
    }
    EXPECT_EQ (labelTexts (marks, 24.0), (juce::StringArray {"00:00:00:00", "00:00:01:00", "00:00:02:00"}));
}

TEST_F (TimelineRulerTest, LabelsCountFromTheFirstTickOfTheWalkWithoutTheStartTimecode)
{
    // The view starts half a second in: the walk starts on that frame, so labels fall on
    // frame 12 of each second, and the session start timecode is not added.
    ASSERT_TRUE (state().setSessionStartTimecode ("01:00:00:00"));
    state().setViewStartSampleF (24000.0);
    const auto marks = walk (1440.0f);
    EXPECT_EQ (labelTexts (marks, 24.0), (juce::StringArray {"00:00:00:12", "00:00:01:12", "00:00:02:12"}));
    ASSERT_FALSE (marks.empty());
    EXPECT_FLOAT_EQ (marks.front().x, 0.5f);

    // Off a frame boundary the first tick lies before the view: not drawn, still counted.
    state().setViewStartSampleF (1000.0);
    const auto shifted = walk (1440.0f);
    ASSERT_FALSE (shifted.empty());
    EXPECT_FLOAT_EQ (shifted.front().x, 10.5f); // frame 1 at sample 2000
    EXPECT_EQ (labelTexts (shifted, 24.0), (juce::StringArray {"00:00:01:00", "00:00:02:00", "00:00:03:00"}));
}

TEST_F (TimelineRulerTest, AVeryWideViewUsesHourTicksWithLabelsAtLeast60PxApart)
{
    // About 20800 s over 100 px: 600 s ticks would lie 2.9 px apart.
    setRawSamplesPerPixel (1.0e7);
    const auto marks = walk (100.0f);
    ASSERT_GE (marks.size(), 5u);
    float lastLabel = -60.0f;
    for (size_t i = 0; i < marks.size(); ++i)
    {
        EXPECT_NEAR (marks[i].seconds, 3600.0 * (double) i, 1e-6);
        // Every tick is a label candidate; it is one when 60 px from the last label.
        EXPECT_EQ (marks[i].labelled, marks[i].x - lastLabel >= 60.0f) << i;
        if (marks[i].labelled)
            lastLabel = marks[i].x;
    }
    EXPECT_TRUE (marks[0].labelled);
    EXPECT_FALSE (marks[1].labelled); // 17 px on
}

TEST_F (TimelineRulerTest, LabelsNeverCloserThan60Px)
{
    for (const double spp : {12.0, 25.0, 50.0, 100.0, 700.0, 5000.0, 40000.0, 262144.0})
    {
        setRawSamplesPerPixel (spp);
        float lastLabel = -1000.0f;
        for (const auto& mark : walk (1440.0f))
            if (mark.labelled)
            {
                EXPECT_GE (mark.x - lastLabel, 60.0f) << spp;
                lastLabel = mark.x;
            }
    }
}

TEST_F (TimelineRulerTest, NoFrameRateOrAnEmptyViewDrawsOnlyTheBackground)
{
    const auto background = juce::Colour (0xff0d0b0e);
    const auto countOther = [&]
    {
        ruler.getLayer().invalidateCache();
        const auto image = guitest::paintIntoImage (ruler);
        int other = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                other += image.getPixelAt (x, y) != background ? 1 : 0;
        return other;
    };

    const auto normal = guitest::paintIntoImage (ruler);
    EXPECT_TRUE (guitest::pixelNear (normal, 700, 19, juce::Colour (0xff2a262e))); // bottom edge
    EXPECT_TRUE (guitest::pixelNear (normal, 580, 18, juce::Colour (0xff8e8694))); // frame 29's tick
    EXPECT_TRUE (guitest::pixelNear (normal, 580, 5, background));                // above it
    EXPECT_TRUE (guitest::pixelNear (normal, 480, 5, juce::Colour (0xff8e8694))); // the 1 s label's line

    state().setFrameRate (0.0f);
    EXPECT_EQ (countOther(), 0) << "frame rate 0";
    state().setFrameRate (24.0f);
    setRawSamplesPerPixel (0.0);
    EXPECT_EQ (countOther(), 0) << "empty view";
}

TEST_F (TimelineRulerTest, OnlyTheViewZoomFrameRateAndStartTimecodeRenderTheLayerAgain)
{
    struct Case
    {
        const char* name;
        std::function<void (EditState&)> change;
        bool renders;
    };
    const Case cases[] = {
        {"view start", [] (EditState& s) { s.setViewStartSampleF (4800.0); }, true},
        {"zoom", [] (EditState& s) { s.setSamplesPerPixel (256.0); }, true},
        {"frame rate", [] (EditState& s) { s.setFrameRate (25.0f); }, true},
        {"start timecode", [] (EditState& s) { s.setSessionStartTimecode ("00:00:10:00"); }, true},
        {"cursor", [] (EditState& s) { s.setCursorSample (96000); }, false},
        {"view width", [] (EditState& s) { s.setViewWidthPixels (900.0f); }, false},
        {"timeline height", [] (EditState& s) { s.setTimelineHeight (30); }, false},
        {"waveform scale", [] (EditState& s) { s.setWaveformScale (2.0f); }, false},
        {"project end", [] (EditState& s) { s.setProjectEndSample (480000); }, false},
    };
    for (const auto& c : cases)
    {
        guitest::paintIntoImage (ruler);
        const auto before = probe.renders;
        guitest::paintIntoImage (ruler);
        EXPECT_EQ (probe.renders, before) << "a second paint blits";
        c.change (state());
        guitest::paintIntoImage (ruler);
        EXPECT_EQ (probe.renders - before, c.renders ? 1 : 0) << c.name;
    }
}

TEST_F (TimelineRulerTest, ANewRulerHeightRendersAgainTheSameDoesNot)
{
    guitest::paintIntoImage (ruler);
    ruler.setRulerHeight (20);
    guitest::paintIntoImage (ruler);
    EXPECT_EQ (probe.renders, 1);
    ruler.setRulerHeight (24);
    guitest::paintIntoImage (ruler);
    EXPECT_EQ (probe.renders, 2);
    EXPECT_EQ (ruler.getHeight(), 20); // the owner sets the bounds
}
} // namespace
