/*
 * Checks a gain curve that belongs to a clip and is stored as a clip start plus points, each an
 * offset from that start with a gain between 0 and 1. The editing and evaluating calls take
 * session samples and subtract the start, so the tests compare both views: getInternalPoints for
 * the stored offsets, getPoints for the session positions from the start onwards. Most tests build
 * an envelope with envelopeWith, run one operation and compare the stored points through
 * envelopePointsAre. Later groups cover interpolation, shifting, trimming and splitting, and the
 * last test covers the key made from a track and a clip.
 */
#include "Model/ClipGainEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Handed to evaluateAt as the default, but trimmedCopy and splitCopy produce it without being
// given it, so it has to match the value the envelope itself uses for a curve without points.
constexpr float neutralGain = 0.7777778f;

using Points = std::vector<ClipGainPoint>;

// Exact comparison of point lists, with a readable failure message.
::testing::AssertionResult envelopePointsAre (const Points& actual, const Points& expected)
{
    if (ClipGainEnvelope::arePointsEqual (actual, expected))
        return ::testing::AssertionSuccess();

    // Nine decimals keep close floats apart in the message: near 1.0 neighbouring floats differ by
    // about 0.00000006, which a shorter print would show as equal.
    auto describe = [] (const Points& points)
    {
        juce::String text;
        for (const auto& p : points)
            text << "(" << (juce::int64) p.offset << ", " << juce::String (p.value, 9) << ") ";
        return text.isEmpty() ? juce::String ("(none)") : text;
    };
    return ::testing::AssertionFailure() << "actual " << describe (actual) << " expected " << describe (expected);
}

// Builds an envelope from offsets rather than session positions: envelopeWith (1000, {{100,
// 0.6f}}) has its point at session sample 1100.
ClipGainEnvelope envelopeWith (int64_t clipStart, Points relativePoints)
{
    ClipGainEnvelope envelope;
    // The start must be set before the points. Changing it later keeps points at their session
    // positions and rewrites their offsets, so an offset of 0 given first would become -1000 after
    // a start of 1000.
    envelope.setClipStartSample (clipStart);
    envelope.setInternalPoints (std::move (relativePoints));
    return envelope;
}
} // namespace

//==============================================================================
TEST (ClipGainEnvelopeNormalisation, SortsClampsAndKeepsOnePointPerOffset)
{
    // One input for each rule: unsorted offsets, values below 0 and above 1, a repeated offset, a
    // negative offset, which is kept, and a NaN, which must end as 0 because it compares false
    // with both limits. The two points at 30 are identical, so nothing here settles which of two
    // different values would win.
    Points points {{50, 0.2f}, {10, -0.5f}, {30, 1.5f},
                   {30, 1.5f}, {-5, 0.4f},  {70, std::numeric_limits<float>::quiet_NaN()}};
    ClipGainEnvelope::normalizePoints (points);

    EXPECT_TRUE (envelopePointsAre (points, {{-5, 0.4f}, {10, 0.0f}, {30, 1.0f}, {50, 0.2f}, {70, 0.0f}}));
}

TEST (ClipGainEnvelopeNormalisation, PointsAreEqualOnlyPositionByPosition)
{
    EXPECT_TRUE (ClipGainEnvelope::arePointsEqual ({}, {}));
    EXPECT_TRUE (ClipGainEnvelope::arePointsEqual ({{1, 0.5f}, {2, 0.25f}}, {{1, 0.5f}, {2, 0.25f}}));
    // A list that is merely the beginning of the other is not equal, so the lengths count as well
    // as the points.
    EXPECT_FALSE (ClipGainEnvelope::arePointsEqual ({{1, 0.5f}}, {{1, 0.5f}, {2, 0.25f}}));
    EXPECT_FALSE (ClipGainEnvelope::arePointsEqual ({{1, 0.5f}}, {{2, 0.5f}}));
    EXPECT_FALSE (ClipGainEnvelope::arePointsEqual ({{1, 0.5f}}, {{1, 0.50001f}}));
}

TEST (ClipGainEnvelopeSetPoints, TakesSessionPositionsAndReportsChange)
{
    ClipGainEnvelope envelope;
    // A new envelope starts at sample 0, so here session positions and offsets are the same
    // numbers.
    EXPECT_TRUE (envelope.setPoints ({{50, 0.2f}, {10, -0.5f}}));
    EXPECT_TRUE (envelopePointsAre (envelope.getInternalPoints(), {{10, 0.0f}, {50, 0.2f}}));

    // The same curve in another order is no change.
    EXPECT_FALSE (envelope.setPoints ({{10, 0.0f}, {50, 0.2f}}));

    ClipGainEnvelope shifted;
    shifted.setClipStartSample (1000);
    // 1200 - 1000 gives offset 200 and 900 - 1000 gives -100. The point before the start is
    // stored, and only getPoints leaves it out.
    EXPECT_TRUE (shifted.setPoints ({{1200, 0.5f}, {900, 0.1f}}));
    EXPECT_TRUE (envelopePointsAre (shifted.getInternalPoints(), {{-100, 0.1f}, {200, 0.5f}}));
    EXPECT_TRUE (envelopePointsAre (shifted.getPoints(), {{1200, 0.5f}}));

    EXPECT_TRUE (shifted.setPoints ({}));
    EXPECT_TRUE (shifted.getInternalPoints().empty());
    // Clearing reports a change only while there is something to clear.
    EXPECT_FALSE (shifted.setPoints ({}));
}

//==============================================================================
TEST (ClipGainEnvelopePointEdits, InsertClampsAndReportsOnlyRealChanges)
{
    ClipGainEnvelope envelope;
    // The clamp comes before the comparison with the stored value, so 1.5 is stored as 1.0 and a
    // later 1.0 or 3.0 at the same place counts as no change.
    EXPECT_TRUE (envelope.insertPoint (100, 1.5f));
    EXPECT_TRUE (envelopePointsAre (envelope.getInternalPoints(), {{100, 1.0f}}));
    EXPECT_FALSE (envelope.insertPoint (100, 1.0f));
    EXPECT_FALSE (envelope.insertPoint (100, 3.0f)); // clamps to the value already there

    // Onto an existing point: its value changes, no second point appears.
    EXPECT_TRUE (envelope.insertPoint (100, 0.25f));
    EXPECT_TRUE (envelope.insertPoint (20, 0.5f));
    EXPECT_TRUE (envelopePointsAre (envelope.getInternalPoints(), {{20, 0.5f}, {100, 0.25f}}));
}

TEST (ClipGainEnvelopePointEdits, SamplesBeforeTheClipStartAreRefused)
{
    // The points lie at session samples 1000 and 1100, so 999 is offset -1, just outside the clip.
    auto envelope = envelopeWith (1000, {{0, 0.5f}, {100, 0.6f}});
    const auto before = envelope.getInternalPoints();

    EXPECT_FALSE (envelope.insertPoint (999, 0.3f));
    EXPECT_FALSE (envelope.deletePoint (999));
    // A move checks both ends: here the source is too early and the target is fine, in the next
    // line the other way round.
    EXPECT_FALSE (envelope.movePoint (999, 1050, 0.3f));
    EXPECT_FALSE (envelope.movePoint (1000, 999, 0.3f));
    EXPECT_FALSE (envelope.setPointValue (999, 0.3f));
    EXPECT_FALSE (envelope.getPointValue (999).has_value());
    EXPECT_TRUE (envelopePointsAre (envelope.getInternalPoints(), before));

    // A point that fell before the start (head trim) cannot be addressed either.
    envelope.setClipStartSample (1050);
    // With the start at 1050 the point at 1000 has offset -50. It is still stored, as the size
    // below shows, but the refusal depends on the sample asked for, not on whether a point is
    // there.
    EXPECT_FALSE (envelope.deletePoint (1000));
    EXPECT_FALSE (envelope.getPointValue (1000).has_value());
    EXPECT_EQ (envelope.getInternalPoints().size(), 2u);
}

TEST (ClipGainEnvelopePointEdits, DeleteRemovesOnlyAnExistingPoint)
{
    ClipGainEnvelope empty;
    EXPECT_FALSE (empty.deletePoint (0));

    auto envelope = envelopeWith (0, {{0, 0.5f}, {100, 0.6f}, {200, 0.7f}});
    // Points are found by exact position; 150 does not pick a neighbour.
    EXPECT_FALSE (envelope.deletePoint (150));
    EXPECT_TRUE (envelope.deletePoint (100));
    EXPECT_TRUE (envelopePointsAre (envelope.getInternalPoints(), {{0, 0.5f}, {200, 0.7f}}));
    EXPECT_FALSE (envelope.deletePoint (100));
}

TEST (ClipGainEnvelopePointEdits, MoveGivesThePointItsNewPlaceAndValue)
{
    auto envelope = envelopeWith (1000, {{0, 0.5f}, {100, 0.6f}, {200, 0.7f}});

    EXPECT_FALSE (envelope.movePoint (1050, 1060, 0.1f)); // nothing at 1050
    EXPECT_FALSE (envelope.movePoint (1100, 1100, 0.6f)); // to itself, same value

    // 1250 - 1000 gives offset 250, beyond the neighbour at 200, so the order of the list changes
    // along with the point.
    EXPECT_TRUE (envelope.movePoint (1100, 1250, 2.0f)); // past its neighbour: re-sorted, value clamped
    EXPECT_TRUE (envelopePointsAre (envelope.getInternalPoints(), {{0, 0.5f}, {200, 0.7f}, {250, 1.0f}}));

    EXPECT_TRUE (envelope.movePoint (1250, 1250, 0.3f)); // value only
    EXPECT_EQ (envelope.getPointValue (1250), 0.3f);
}

TEST (ClipGainEnvelopePointEdits, APointMovedOntoAnotherReplacesItInEitherDirection)
{
    // Only one point may stay on an offset, and it must be the moved one. Both directions are
    // tried because sorting and then dropping duplicates could keep the moved point in one
    // direction and the resting one in the other.
    auto rightwards = envelopeWith (0, {{0, 0.5f}, {100, 0.6f}, {200, 0.7f}});
    EXPECT_TRUE (rightwards.movePoint (100, 200, 0.1f));
    EXPECT_TRUE (envelopePointsAre (rightwards.getInternalPoints(), {{0, 0.5f}, {200, 0.1f}}));

    auto leftwards = envelopeWith (0, {{0, 0.5f}, {100, 0.6f}, {200, 0.7f}});
    EXPECT_TRUE (leftwards.movePoint (200, 100, 0.1f));
    EXPECT_TRUE (envelopePointsAre (leftwards.getInternalPoints(), {{0, 0.5f}, {100, 0.1f}}));
}

TEST (ClipGainEnvelopePointEdits, SetPointValueNeedsAnExistingPointAndANewValue)
{
    ClipGainEnvelope empty;
    EXPECT_FALSE (empty.setPointValue (0, 0.5f));

    auto envelope = envelopeWith (0, {{0, 0.5f}, {100, 1.0f}});
    EXPECT_FALSE (envelope.setPointValue (50, 0.2f));
    EXPECT_FALSE (envelope.setPointValue (0, 0.5f));
    EXPECT_FALSE (envelope.setPointValue (100, 1.5f)); // clamps to what is stored
    // -1.0 clamps to 0.0, which differs from the stored 0.5, so this one is a change.
    EXPECT_TRUE (envelope.setPointValue (0, -1.0f));
    EXPECT_TRUE (envelopePointsAre (envelope.getInternalPoints(), {{0, 0.0f}, {100, 1.0f}}));

    EXPECT_EQ (envelope.getPointValue (100), 1.0f);
    EXPECT_FALSE (envelope.getPointValue (99).has_value());
}

//==============================================================================
TEST (ClipGainEnvelopeEvaluation, InterpolatesInsideAndHoldsOutside)
{
    // Halfway: 0.4 up to the rounding of the fused multiply-add, which is exact to the bit.
    const auto envelope = envelopeWith (0, {{0, 0.2f}, {100, 0.6f}});
    // The expected value follows the same steps as the curve: fraction 50 / 100 = 0.5, times the
    // rise from 0.2 to 0.6, plus 0.2, rounded once at the end.
    const auto halfway = std::fmaf (0.5f, 0.6f - 0.2f, 0.2f);
    EXPECT_FLOAT_EQ (envelope.evaluateAt (50, neutralGain), 0.4f);
    EXPECT_EQ (envelope.evaluateAt (50, neutralGain), halfway);
    EXPECT_EQ (envelope.evaluateAt (-10, neutralGain), 0.2f);
    EXPECT_EQ (envelope.evaluateAt (0, neutralGain), 0.2f);
    EXPECT_EQ (envelope.evaluateAt (100, neutralGain), 0.6f);
    EXPECT_EQ (envelope.evaluateAt (5000, neutralGain), 0.6f);

    // Relative to the clip start.
    const auto moved = envelopeWith (1000, {{0, 0.2f}, {100, 0.6f}});
    // 1050 - 1000 is offset 50 again, so the result must match to the bit.
    EXPECT_EQ (moved.evaluateAt (1050, neutralGain), halfway);

    // A point lying exactly on the sample gives its own value.
    const auto three = envelopeWith (0, {{0, 0.2f}, {10, 0.9f}, {20, 0.1f}});
    EXPECT_EQ (three.evaluateAt (10, neutralGain), 0.9f);
}

TEST (ClipGainEnvelopeEvaluation, WithoutPointsGivesTheClampedDefault)
{
    const ClipGainEnvelope envelope;
    EXPECT_EQ (envelope.evaluateAt (0, neutralGain), neutralGain);
    EXPECT_EQ (envelope.evaluateAt (12345, 0.3f), 0.3f);
    // The default passes through the same 0 to 1 limits as point values.
    EXPECT_EQ (envelope.evaluateAt (0, 1.5f), 1.0f);
    EXPECT_EQ (envelope.evaluateAt (0, -0.5f), 0.0f);
}

TEST (ClipGainEnvelopeEvaluation, UsesADoublePositionAndAFusedMultiplyAdd)
{
    // Between (0, 0.1) and (3, 0.9) at 1: a fused multiply-add gives 0.366666675, a separate
    // multiply and add 0.366666645. Every reader must land on the same bits.
    const auto envelope = envelopeWith (0, {{0, 0.1f}, {3, 0.9f}});
    EXPECT_EQ (envelope.evaluateAt (1, neutralGain), 0.366666675f);

    // Over a long span the position is formed in double precision before rounding to float.
    const int64_t span = 3'000'000'007;
    // With end values 0 and 1 the gain is the fraction itself, so an error in the position shows
    // directly. As a float, 3'000'000'007 would already round to 3'000'000'000 before the
    // division.
    const auto far = envelopeWith (0, {{0, 0.0f}, {span, 1.0f}});
    const int64_t at = 1'234'567'891;
    EXPECT_EQ (far.evaluateAt (at, neutralGain), std::fmaf ((float) ((double) at / (double) span), 1.0f, 0.0f));
}

TEST (ClipGainEnvelopeEvaluation, PointsBeforeTheStartAreHiddenButStillShapeTheCurve)
{
    // The points lie at session samples 1200 and 1800. Moving the start to 1500 leaves them there
    // and turns the offsets 200 and 800 into -300 and 300.
    auto envelope = envelopeWith (1000, {{200, 0.2f}, {800, 0.8f}});
    envelope.setClipStartSample (1500);

    EXPECT_EQ (envelope.getClipStartSample(), 1500);
    EXPECT_TRUE (envelopePointsAre (envelope.getInternalPoints(), {{-300, 0.2f}, {300, 0.8f}}));
    EXPECT_TRUE (envelopePointsAre (envelope.getPoints(), {{1800, 0.8f}}));
    // Sample 1500 is halfway between the hidden point and the visible one: 0.2 + 0.5 * 0.6 = 0.5.
    // Had the hidden point been dropped, the held value 0.8 would come out instead.
    EXPECT_EQ (envelope.evaluateAt (1500, neutralGain), 0.5f);
    EXPECT_EQ (envelope.evaluateAt (1200, neutralGain), 0.2f);
}

//==============================================================================
TEST (ClipGainEnvelopeShift, MovesTheCurveWithTheClipStart)
{
    // Unlike setClipStartSample, a shift keeps the offsets and moves the session positions: 1000
    // and 1100 become 1500 and 1600 in the copy, while the source stays as it was.
    auto envelope = envelopeWith (1000, {{0, 0.2f}, {100, 0.6f}});
    const auto copy = envelope.shiftedCopy (500);
    EXPECT_EQ (envelope.getClipStartSample(), 1000);
    EXPECT_EQ (copy.getClipStartSample(), 1500);
    EXPECT_TRUE (envelopePointsAre (copy.getPoints(), {{1500, 0.2f}, {1600, 0.6f}}));

    envelope.shiftSamples (-1000);
    EXPECT_EQ (envelope.getClipStartSample(), 0);
    EXPECT_TRUE (envelopePointsAre (envelope.getInternalPoints(), {{0, 0.2f}, {100, 0.6f}}));
    envelope.shiftSamples (0);
    EXPECT_EQ (envelope.getClipStartSample(), 0);
}

//==============================================================================
TEST (ClipGainEnvelopeTrim, WithoutPointsGivesTwoNeutralPoints)
{
    const ClipGainEnvelope envelope;
    // The end is exclusive, so the last sample is 1999 and its offset 999.
    const auto trimmed = envelope.trimmedCopy (1000, 2000);
    EXPECT_EQ (trimmed.getClipStartSample(), 1000);
    EXPECT_TRUE (envelopePointsAre (trimmed.getInternalPoints(), {{0, neutralGain}, {999, neutralGain}}));

    // A one-sample range keeps one point per offset.
    EXPECT_TRUE (envelopePointsAre (envelope.trimmedCopy (7, 8).getInternalPoints(), {{0, neutralGain}}));
}

TEST (ClipGainEnvelopeTrim, ReversedOrNegativeRangesGiveAnEmptyEnvelope)
{
    const auto envelope = envelopeWith (0, {{0, 0.2f}, {100, 0.6f}});
    // An empty range, a reversed one and two with a negative start. The result also falls back to
    // start 0, so the requested start is not carried over.
    for (const auto& [start, end] : {std::pair<int64_t, int64_t> {50, 50}, {60, 50}, {-1, 50}, {-20, -10}})
    {
        const auto trimmed = envelope.trimmedCopy (start, end);
        EXPECT_EQ (trimmed.getClipStartSample(), 0) << start << ".." << end;
        EXPECT_TRUE (trimmed.getInternalPoints().empty()) << start << ".." << end;
    }
}

TEST (ClipGainEnvelopeTrim, KeepsInnerPointsAndPinsTheCurveAtBothEnds)
{
    const auto envelope = envelopeWith (100, {{0, 0.0f}, {400, 0.8f}, {1000, 0.0f}});
    // The points lie at session samples 100, 500 and 1100, so only the middle one is inside, at
    // 500 - 300 = 200. The outer two are replaced by anchors on the first sample, 300, and the
    // last, 799.
    const auto trimmed = envelope.trimmedCopy (300, 800);

    EXPECT_EQ (trimmed.getClipStartSample(), 300);
    EXPECT_TRUE (envelopePointsAre (
        trimmed.getInternalPoints(),
        {{0, envelope.evaluateAt (300, neutralGain)}, {200, 0.8f}, {499, envelope.evaluateAt (799, neutralGain)}}));
    // Checks the anchor against a plain number, since the expectation above comes from evaluateAt:
    // 300 is halfway from 100 to 500, so the gain is half of 0.8.
    EXPECT_EQ (trimmed.getInternalPoints().front().value, 0.4f);

    // Between the anchors the trimmed curve sounds as the original did.
    for (int64_t s = 300; s < 800; s += 37)
        EXPECT_NEAR (trimmed.evaluateAt (s, neutralGain), envelope.evaluateAt (s, neutralGain), 1.0e-6f) << s;
}

//==============================================================================
TEST (ClipGainEnvelopeSplit, APointOnTheSplitLandsInBothHalves)
{
    const auto envelope = envelopeWith (1000, {{0, 0.2f}, {100, 0.6f}, {200, 0.4f}});
    // The left half ends on the split sample itself, offset 100, whereas a trim ends one sample
    // before its end. The right half starts at 1100, so its offsets count from there.
    const auto [left, right] = envelope.splitCopy (1100);

    EXPECT_EQ (left.getClipStartSample(), 1000);
    EXPECT_TRUE (envelopePointsAre (left.getInternalPoints(), {{0, 0.2f}, {100, 0.6f}}));
    EXPECT_EQ (right.getClipStartSample(), 1100);
    EXPECT_TRUE (envelopePointsAre (right.getInternalPoints(), {{0, 0.6f}, {100, 0.4f}}));
}

TEST (ClipGainEnvelopeSplit, BetweenPointsBothHalvesMeetAtTheCurveValue)
{
    const auto envelope = envelopeWith (0, {{0, 0.2f}, {100, 0.6f}, {200, 0.4f}});
    const auto [left, right] = envelope.splitCopy (50);
    const auto atCut = envelope.evaluateAt (50, neutralGain);
    EXPECT_FLOAT_EQ (atCut, 0.4f);

    // Both halves carry the identical evaluated value, so the curve has no step at the cut. The
    // right offsets are 100 - 50 and 200 - 50.
    EXPECT_TRUE (envelopePointsAre (left.getInternalPoints(), {{0, 0.2f}, {50, atCut}}));
    EXPECT_EQ (right.getClipStartSample(), 50);
    EXPECT_TRUE (envelopePointsAre (right.getInternalPoints(), {{0, atCut}, {50, 0.6f}, {150, 0.4f}}));
}

TEST (ClipGainEnvelopeSplit, EdgesOfTheSplit)
{
    // No points: both halves get a neutral point at the split.
    const auto [left, right] = ClipGainEnvelope().splitCopy (300);
    // The left half gets only the point at the split, none at its start; a single point is held on
    // both sides, so the gain is the same throughout.
    EXPECT_TRUE (envelopePointsAre (left.getInternalPoints(), {{300, neutralGain}}));
    EXPECT_TRUE (envelopePointsAre (right.getInternalPoints(), {{0, neutralGain}}));

    // A negative sample: two empty envelopes.
    const auto envelope = envelopeWith (0, {{0, 0.2f}});
    const auto [emptyLeft, emptyRight] = envelope.splitCopy (-1);
    EXPECT_TRUE (emptyLeft.getInternalPoints().empty());
    EXPECT_TRUE (emptyRight.getInternalPoints().empty());
    EXPECT_EQ (emptyRight.getClipStartSample(), 0);

    // Before every point: the right half holds the whole curve, the left only the held value.
    const auto later = envelopeWith (0, {{100, 0.3f}, {200, 0.9f}});
    const auto [l, r] = later.splitCopy (40);
    // Before the first point the curve holds 0.3, so one point at the cut is enough for the left
    // half. On the right the points move to 100 - 40 = 60 and 200 - 40 = 160.
    EXPECT_TRUE (envelopePointsAre (l.getInternalPoints(), {{40, 0.3f}}));
    EXPECT_TRUE (envelopePointsAre (r.getInternalPoints(), {{0, 0.3f}, {60, 0.3f}, {160, 0.9f}}));
}

//==============================================================================
TEST (ClipGainTarget, KeyIsTrackThenClip)
{
    // The clip id is given first and the track id second, the reverse of their order in the key.
    const ClipGainTarget target {"c1", "t1"};
    EXPECT_EQ (target.toKey(), "t1::c1");
    EXPECT_EQ (target.toKey(), (ClipGainTarget {"c1", "t1"}.toKey()));
    // Swapped ids give "c1::t1", so the order keeps the two targets apart.
    EXPECT_NE (target.toKey(), (ClipGainTarget {"t1", "c1"}.toKey()));
}
