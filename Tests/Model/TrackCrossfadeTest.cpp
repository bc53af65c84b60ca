/*
 * Pins the arithmetic and identity of a crossfade, which is stored as a cut position and a half
 * length. Start, end and length are derived from these on each read, so they follow the setters,
 * and they saturate at the int64 limits. Ids are unique per construction, shared by copies and
 * replaceable by restore.
 */
#include "Model/TrackCrossfade.h"

#include <gtest/gtest.h>

#include <limits>

TEST (TrackCrossfade, DerivedValuesComeFromTheCutAndHalfLength)
{
    // Start is 1000 - 200 = 800, end 1000 + 200 = 1200, length 2 * 200 = 400.
    TrackCrossfade crossfade ("left", "right", 1000, 200, FadeCurveType::ConstantPower, 2.0f);

    EXPECT_EQ (crossfade.getLeftClipId(), "left");
    EXPECT_EQ (crossfade.getRightClipId(), "right");
    EXPECT_EQ (crossfade.getCutSample(), 1000);
    EXPECT_EQ (crossfade.getHalfLengthSamples(), 200);
    EXPECT_EQ (crossfade.getCurveType(), FadeCurveType::ConstantPower);
    EXPECT_EQ (crossfade.getCurveExponent(), 2.0f);
    EXPECT_EQ (crossfade.getStartSample(), 800);
    EXPECT_EQ (crossfade.getEndSample(), 1200);
    EXPECT_EQ (crossfade.getLengthSamples(), 400);

    crossfade.setCutSample (50);
    crossfade.setHalfLengthSamples (100);
    crossfade.setCurve (FadeCurveType::ExponentialIn, 3.5f);

    // A start before the timeline is reported as it is; validation decides about it.
    EXPECT_EQ (crossfade.getStartSample(), -50);
    EXPECT_EQ (crossfade.getEndSample(), 150);
    EXPECT_EQ (crossfade.getLengthSamples(), 200);
    EXPECT_EQ (crossfade.getCurveType(), FadeCurveType::ExponentialIn);
    EXPECT_EQ (crossfade.getCurveExponent(), 3.5f);
}

TEST (TrackCrossfade, DerivedValuesSaturateInsteadOfOverflowing)
{
    constexpr auto max = std::numeric_limits<int64_t>::max();
    constexpr auto min = std::numeric_limits<int64_t>::min();

    // The end and the doubled half length pass the maximum and stop there, while the start, (max -
    // 10) - max, fits and stays exact.
    TrackCrossfade crossfade ("l", "r", max - 10, max, FadeCurveType::Linear, 1.0f);
    EXPECT_EQ (crossfade.getEndSample(), max);
    EXPECT_EQ (crossfade.getStartSample(), -10);
    EXPECT_EQ (crossfade.getLengthSamples(), max);

    crossfade.setCutSample (min + 10);
    EXPECT_EQ (crossfade.getStartSample(), min);

    // Negating min would overflow, yet the start (min + 10) - min is exactly 10. Length and end
    // fall below the range and stop at min.
    crossfade.setHalfLengthSamples (min);
    EXPECT_EQ (crossfade.getLengthSamples(), min);
    EXPECT_EQ (crossfade.getStartSample(), 10);
    EXPECT_EQ (crossfade.getEndSample(), min);
}

TEST (TrackCrossfade, EachCrossfadeGetsAFreshIdThatRestoreReplaces)
{
    TrackCrossfade a ("l", "r", 10, 5, FadeCurveType::Linear, 2.0f);
    const TrackCrossfade b ("l", "r", 10, 5, FadeCurveType::Linear, 2.0f);

    // A UUID in text form with its hyphens has 36 characters.
    EXPECT_EQ (a.getId().length(), 36);
    EXPECT_NE (a.getId(), b.getId());

    // Copies keep the id: a crossfade keeps its identity across snapshots.
    const auto copy = a;
    EXPECT_EQ (copy.getId(), a.getId());

    a.setIdForRestore ("5702ed-1d");
    EXPECT_EQ (a.getId(), "5702ed-1d");
    // An empty id is refused and the restored one stays.
    a.setIdForRestore ({});
    EXPECT_EQ (a.getId(), "5702ed-1d");
}
