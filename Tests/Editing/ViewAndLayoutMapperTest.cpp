/*
 * Pins how the two mappers turn pixels into model positions: x against samples in the view, and y
 * against the visible tracks. The view tests build a mapper from bare numbers, and one reads the
 * same numbers from an Edit and expects the same answers. The track tests set the heights first
 * and build the mapper afterwards. Both halves also ask for positions outside the view or the
 * tracks.
 */
#include "Editing/TrackLayoutMapper.h"
#include "Editing/ViewRangeMapper.h"
#include "Model/EditTestSupport.h"
#include "Model/TrackDisplayController.h"

#include "Model/Edit.h"
#include "Model/EditState.h"

#include <gtest/gtest.h>

namespace
{
ViewRangeMapper mapperAt (double start, double samplesPerPixel, float width)
{
    return ViewRangeMapper::fromValues (start, samplesPerPixel, width);
}
} // namespace

TEST (ViewRangeMapper, FractionalStartRoundsTheBoundsButNotThePositions)
{
    // 100 pixels at 2 samples each make 200 samples. The bounds use the start rounded to 1000,
    // while sampleToX measures from 1000.4: (1000 - 1000.4) / 2 = -0.2.
    const auto m = mapperAt (1000.4, 2.0, 100.0f);
    EXPECT_EQ (m.getViewStartSample(), 1000);
    EXPECT_EQ (m.getViewLengthSamples(), 200);
    EXPECT_EQ (m.getViewEndSample(), 1200);
    EXPECT_NEAR (m.sampleToX (1000), -0.2f, 1e-4f);
    EXPECT_NEAR (m.sampleToX (1200), 99.8f, 1e-4f);

    // x = 50 lies at 1000.4 + 100 = 1100.4, which rounds to 1100; an x beyond either edge gives
    // that edge's sample.
    const std::pair<float, int64_t> cases[] = {{0.0f, 1000}, {50.0f, 1100}, {100.0f, 1200}, {-5.0f, 1000}, {150.0f, 1200}};
    for (const auto& [x, sample] : cases)
        EXPECT_EQ (m.xToSample (x), sample) << x;
}

TEST (ViewRangeMapper, RangesAgainstTheViewEdges)
{
    const auto m = mapperAt (1000.0, 2.0, 100.0f); // [1000, 1200]
    EXPECT_FALSE (m.getClampedPixelRange (500, 900).has_value());
    const auto inside = m.getClampedPixelRange (900, 1100);
    ASSERT_TRUE (inside.has_value());
    EXPECT_FLOAT_EQ (inside->first, 0.0f);
    EXPECT_FLOAT_EQ (inside->second, 50.0f);
    EXPECT_EQ (m.getClampedPixelRange (1100, 900), inside);
    // Touching the start at 1000 is not enough; one sample of overlap is.
    EXPECT_FALSE (m.isRangeVisible (800, 1000));
    EXPECT_TRUE (m.isRangeVisible (800, 1001));
    // Each end is clamped by itself, and a reversed range stays reversed.
    EXPECT_EQ (m.clampRangeToView (1300, 900), (std::make_pair<int64_t, int64_t> (1200, 1000)));
}

TEST (ViewRangeMapper, ASubSampleViewIsOneSampleLongAndAnEmptyOneIsNeutral)
{
    // 100 * 0.004 = 0.4 of a sample would round to a length of 0, so 1 is the least.
    const auto tiny = mapperAt (10.0, 0.004, 100.0f);
    EXPECT_EQ (tiny.getViewLengthSamples(), 1);
    EXPECT_EQ (tiny.getViewEndSample(), 11);

    for (const auto& m : {mapperAt (1000.4, 0.0, 100.0f), mapperAt (1000.4, 2.0, 0.0f)})
    {
        EXPECT_FALSE (m.isValid());
        EXPECT_EQ (m.sampleToX (1100), 0.0f);
        EXPECT_EQ (m.xToSample (50.0f), 1000);
        EXPECT_FALSE (m.getClampedPixelRange (0, 5000).has_value());
        EXPECT_FALSE (m.isRangeVisible (0, 5000));
        EXPECT_EQ (m.clampRangeToView (0, 5000), (std::make_pair<int64_t, int64_t> (1000, 1000)));
    }
}

TEST (ViewRangeMapper, ReadsTheEditView)
{
    Edit edit;
    edit.getEditState().setViewStartSampleF (1000.4);
    edit.getEditState().setSamplesPerPixel (2.0);
    const ViewRangeMapper m (edit, 100.0f);
    EXPECT_EQ (m.getViewStartSample(), 1000);
    EXPECT_EQ (m.getViewEndSample(), 1200);
    EXPECT_EQ (m.xToSample (50.0f), 1100);
}

TEST (TrackLayoutMapper, BandsFollowTheTruncatedHeights)
{
    Edit edit;
    const auto dir = edittest::groupFolder (edit);
    auto a = edittest::addTrack (edit, TrackType::Audio, "A", dir);
    auto b = edittest::addTrack (edit, TrackType::Audio, "B", dir);
    const auto order = edit.getTrackDisplayController().getVisibleTracksInOrder();
    ASSERT_EQ (order.size(), 3u);
    order[0]->setHeight (80.0f);
    // Cut to 40, not rounded to 41, so the bands are [0, 80), [80, 120) and [120, 180) and y = 120
    // belongs to the third track.
    order[1]->setHeight (40.7f);
    order[2]->setHeight (60.0f);

    const TrackLayoutMapper mapper (edit);
    EXPECT_EQ (mapper.getTrackCount(), 3);
    const std::pair<int, int> atY[] = {{0, 0}, {79, 0}, {119, 1}, {120, 2}, {179, 2}, {180, -1}, {-1, -1}};
    for (const auto& [y, index] : atY)
        EXPECT_EQ (mapper.getTrackIndexAtY (y), index) << y;
    EXPECT_EQ (mapper.getClampedTrackIndexAtY (-1), 0);
    EXPECT_EQ (mapper.getClampedTrackIndexAtY (500), 2);
    EXPECT_EQ (mapper.getTrackBoundsAtIndex (1, 300), juce::Rectangle<int> (0, 80, 300, 40));
    EXPECT_EQ (mapper.getTrackBoundsAtIndex (3, 300), juce::Rectangle<int>());
    EXPECT_EQ (mapper.getTrackBoundsAtIndex (1, 0), juce::Rectangle<int>());
    EXPECT_EQ (mapper.getTrackAtIndex (-1), nullptr);
    EXPECT_EQ (mapper.getTrackAtIndex (1), order[1]);
    EXPECT_EQ (mapper.getTrackIndexForId (order[2]->getId()), 2);
}

TEST (TrackLayoutMapper, WithoutVisibleTracksNothingIsFound)
{
    Edit edit;
    const TrackLayoutMapper mapper (edit);
    // With no first or last track to fall back on, even the clamped lookup gives -1.
    for (const int y : {-10, 0, 500})
        EXPECT_EQ (mapper.getClampedTrackIndexAtY (y), -1);
}
