/*
 * Exercises an automation lane, which holds a committed and a preview list of sample/value points,
 * and the functions that thin and evaluate such lists. Points enter through writes or whole-list
 * setters, commitPreview thins the preview and merges it over the committed list, and the tests
 * compare the outcome point by point. Evaluation runs on bare point lists, so its cases can hold
 * NaN values and shared samples that a lane would have removed. One test ties the manager and the
 * bridge snapshot to the same evaluation, and the last one checks the list rules under random
 * edits. Each test builds its own data, so their order does not matter.
 */
#include "Automation/Automation.h"
#include "Automation/AutomationCurveMath.h"
#include "Automation/AutomationRtBridge.h"
#include "Automation/AutomationManager.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using Point = Automation::Point;
using Points = std::vector<Point>;

// Adding 1 to this sample, or subtracting a negative one from it, overflows a signed 64-bit
// integer. The tests use it to show that spans and distances get by without such arithmetic.
constexpr auto maxSample = std::numeric_limits<juce::int64>::max();

// Used for failure messages. std::to_string prints six decimals, so two values that differ further
// down look alike in the text although the exact comparison tells them apart.
std::string describeLane (const Points& points)
{
    std::string text;
    for (const auto& p : points)
        text += "(" + std::to_string (p.sample) + ", " + std::to_string (p.value) + ") ";
    return text;
}

// Exact comparison: lanes store the given floats untouched, so anything else is a fault.
void expectLanePoints (const Points& actual, const Points& expected)
{
    // The loop below indexes expected by the size of actual, so unequal sizes have to stop here.
    // The assertion leaves this helper but not the calling test, which carries on with its next
    // line.
    ASSERT_EQ (actual.size(), expected.size()) << describeLane (actual);
    for (size_t i = 0; i < actual.size(); ++i)
    {
        // EXPECT rather than ASSERT, so one run reports each wrong point. NaN is unequal to itself
        // and therefore cannot be used in an expected list.
        EXPECT_EQ (actual[i].sample, expected[i].sample) << "point " << i << ": " << describeLane (actual);
        EXPECT_EQ (actual[i].value, expected[i].value) << "point " << i << ": " << describeLane (actual);
    }
}

// Makes one write per point in the given order, so unsorted samples test the insertion itself.
// setPreviewPoints, in contrast, receives the whole list at once.
void writePreview (Automation& lane, const Points& points)
{
    for (const auto& p : points)
        lane.writePreviewPoint (p.sample, p.value);
}

// Goes through the normalising setter. Callers pass points already sorted, in range and without
// shared samples, so the lane starts with exactly what they wrote.
Automation laneWithCommitted (const Points& points)
{
    Automation lane;
    lane.setAutomationPoints (points);
    return lane;
}

// The optional keeps an empty list (no value) apart from a curve that evaluates to 0. Taking a
// plain list lets tests pass literals without a lane.
std::optional<float> evaluate (const Points& points, juce::int64 sample, bool stepped = false)
{
    return AutomationCurveMath::evaluate (points, sample, stepped);
}
} // namespace

//==============================================================================
TEST (AutomationLane, NewLaneIsEmptyAndEvaluatesToNothing)
{
    Automation lane;
    EXPECT_TRUE (lane.getAutomationPoints().empty());
    EXPECT_TRUE (lane.getPreviewPoints().empty());
    EXPECT_FALSE (lane.hasPreview());
    EXPECT_FALSE (evaluate (lane.getAutomationPoints(), 0).has_value());
    // With no preview there is nothing to commit or clear; false means that nothing changed, not
    // that something failed.
    EXPECT_FALSE (lane.commitPreview());
    EXPECT_FALSE (lane.clearPreview());
}

TEST (AutomationLane, FirstCommittedPointSeedsTheLane)
{
    Automation lane;
    lane.writePreviewPoint (0, 0.7777778f);
    EXPECT_TRUE (lane.hasPreview());

    EXPECT_TRUE (lane.commitPreview());
    expectLanePoints (lane.getAutomationPoints(), {{0, 0.7777778f}});
    EXPECT_FALSE (lane.hasPreview());
    // Comparing an optional with a float fails on a missing value as well as on a wrong one. The
    // single point at 0 holds for later samples such as 12345.
    EXPECT_EQ (evaluate (lane.getAutomationPoints(), 12345), 0.7777778f);
}

//==============================================================================
TEST (AutomationLanePreview, WritesAreClampedIntoTheLane)
{
    Automation lane;
    // The sample has a lower bound of 0, the value is limited to 0..1: -5 becomes 0, 1.7 becomes
    // 1.0 and, in the next write, -0.3 becomes 0.0.
    lane.writePreviewPoint (-5, 1.7f);
    lane.writePreviewPoint (10, -0.3f);
    expectLanePoints (lane.getPreviewPoints(), {{0, 1.0f}, {10, 0.0f}});
}

TEST (AutomationLanePreview, WriteAtAnExistingSampleReplacesItsValue)
{
    Automation lane;
    // Written out of order to show that a write inserts by sample and does not append.
    writePreview (lane, {{300, 0.3f}, {100, 0.1f}, {200, 0.2f}});
    expectLanePoints (lane.getPreviewPoints(), {{100, 0.1f}, {200, 0.2f}, {300, 0.3f}});

    // From here on one write hits a stored sample and two meet at sample 0. The clamp has to come
    // before the search for an equal sample, otherwise -1 and 0 would end up as two points.
    lane.writePreviewPoint (200, 0.9f);
    lane.writePreviewPoint (-1, 0.5f); // raised to 0: a new point
    lane.writePreviewPoint (0, 0.6f);  // replaces it
    expectLanePoints (lane.getPreviewPoints(), {{0, 0.6f}, {100, 0.1f}, {200, 0.9f}, {300, 0.3f}});
}

TEST (AutomationLanePreview, NaNValueIsIgnored)
{
    Automation lane;
    lane.writePreviewPoint (5, 0.5f);
    // Aimed at a stored sample: the 0.5 there must survive. The write at 6 is the other case,
    // where no new point may appear.
    lane.writePreviewPoint (5, std::numeric_limits<float>::quiet_NaN());
    lane.writePreviewPoint (6, std::numeric_limits<float>::quiet_NaN());
    expectLanePoints (lane.getPreviewPoints(), {{5, 0.5f}});
}

// The return value tells whether there was something to drop, so a second clear in a row answers
// false.
TEST (AutomationLanePreview, ClearReportsWhetherItHeldPoints)
{
    Automation lane;
    lane.writePreviewPoint (1, 0.1f);
    EXPECT_TRUE (lane.clearPreview());
    EXPECT_FALSE (lane.hasPreview());
    EXPECT_FALSE (lane.clearPreview());
}

//==============================================================================
TEST (AutomationLaneCommit, StraightRampKeepsOnlyItsEnds)
{
    Automation lane;
    // Both halves rise by 0.002 per sample, so the middle point adds nothing. As floats the two
    // steps are not exactly equal, so the thinning needs a tolerance instead of a test for equal
    // slopes.
    writePreview (lane, {{100, 0.2f}, {200, 0.4f}, {300, 0.6f}});
    EXPECT_TRUE (lane.commitPreview());
    expectLanePoints (lane.getAutomationPoints(), {{100, 0.2f}, {300, 0.6f}});
    EXPECT_FALSE (lane.hasPreview());
}

TEST (AutomationLaneCommit, BendKeepsEveryPoint)
{
    Automation lane;
    // The line from 100 to 300 is flat at 0.2 and the middle point stands 0.3 above it, so
    // dropping it would lose the shape.
    writePreview (lane, {{100, 0.2f}, {200, 0.5f}, {300, 0.2f}});
    EXPECT_TRUE (lane.commitPreview());
    expectLanePoints (lane.getAutomationPoints(), {{100, 0.2f}, {200, 0.5f}, {300, 0.2f}});
}

TEST (AutomationLaneCommit, ReplacesCommittedPointsInsideItsSpan)
{
    auto lane = laneWithCommitted ({{0, 0.1f}, {150, 0.9f}, {300, 0.9f}, {400, 0.4f}});
    // The span runs from the first to the last preview point, 100 to 300. The line between those
    // ends passes 0.25 at 200, so 0.5 is a real bend and survives the thinning.
    writePreview (lane, {{100, 0.2f}, {200, 0.5f}, {300, 0.3f}});

    EXPECT_TRUE (lane.commitPreview());
    // 150 is inside the span and goes; 300 is replaced, not duplicated.
    expectLanePoints (lane.getAutomationPoints(), {{0, 0.1f}, {100, 0.2f}, {200, 0.5f}, {300, 0.3f}, {400, 0.4f}});
}

TEST (AutomationLaneCommit, SpanIncludesBothEndsOnly)
{
    // 99 and 301 lie one sample outside the span and must stay; 100 and 300 lie exactly on its
    // ends and must be replaced.
    auto lane = laneWithCommitted ({{99, 0.1f}, {100, 0.1f}, {300, 0.1f}, {301, 0.1f}});
    writePreview (lane, {{100, 0.5f}, {300, 0.6f}});
    EXPECT_TRUE (lane.commitPreview());
    expectLanePoints (lane.getAutomationPoints(), {{99, 0.1f}, {100, 0.5f}, {300, 0.6f}, {301, 0.1f}});
}

TEST (AutomationLaneCommit, SameCurveReportsNoChange)
{
    const Points committed {{0, 0.5f}, {100, 0.2f}, {200, 0.8f}, {300, 0.2f}, {400, 0.5f}};
    auto lane = laneWithCommitted (committed);

    // Reduces to exactly the committed points 100, 200 and 300 (the 150 point lies on the line).
    writePreview (lane, {{100, 0.2f}, {150, 0.5f}, {200, 0.8f}, {300, 0.2f}});
    // The result compares the merged list with the old one, after thinning. The raw preview has an
    // extra point at 150 and would look like a change if compared earlier.
    EXPECT_FALSE (lane.commitPreview());
    expectLanePoints (lane.getAutomationPoints(), committed);
    // The preview is used up even when the commit reports no change, so a caller must not take
    // false to mean that the pass is still there.
    EXPECT_FALSE (lane.hasPreview());
}

TEST (AutomationLaneCommit, SinglePointPreviewReplacesOnlyItsOwnSample)
{
    auto lane = laneWithCommitted ({{0, 0.5f}, {10, 0.5f}});
    // First and last preview point coincide, which makes the span a single sample. The neighbour
    // at 0 keeps its value.
    lane.writePreviewPoint (10, 0.25f);
    EXPECT_TRUE (lane.commitPreview());
    expectLanePoints (lane.getAutomationPoints(), {{0, 0.5f}, {10, 0.25f}});
}

TEST (AutomationLaneCommit, PreviewEndingAtTheLargestSampleReplacesThePointThere)
{
    auto lane = laneWithCommitted ({{50, 0.1f}, {200, 0.2f}, {maxSample, 0.9f}});
    // An exclusive end computed as last sample plus 1 would overflow here. The old 0.9 at the last
    // sample has to be found and replaced all the same.
    writePreview (lane, {{100, 0.3f}, {maxSample, 0.7f}});
    EXPECT_TRUE (lane.commitPreview());
    expectLanePoints (lane.getAutomationPoints(), {{50, 0.1f}, {100, 0.3f}, {maxSample, 0.7f}});
}

//==============================================================================
TEST (AutomationLaneReduce, Cases)
{
    // The input goes straight to the static function and not through a lane, so it can hold
    // several points on one sample.
    struct Case
    {
        const char* name;
        Points input, expected;
    };
    // Both bumps have the same slopes, 0.000002 per sample up and down (0.002 / 1000 and 0.02 /
    // 10000), so it is the distance from the line, 0.002 against 0.02, that separates them. In the
    // drift case the point at 2000 is only 0.004 off the line from 0 to 3000 but stays: from the
    // kept point at 0 the slope is 0.004 / 2000 = 0.000002, and after it 0.008 / 1000 = 0.000008.
    const Case cases[] = {
        {"empty", {}, {}},
        {"one point", {{5, 0.5f}}, {{5, 0.5f}}},
        {"two points on one sample stay", {{5, 0.1f}, {5, 0.9f}}, {{5, 0.1f}, {5, 0.9f}}},
        {"flat line", {{0, 0.5f}, {10, 0.5f}, {20, 0.5f}, {30, 0.5f}}, {{0, 0.5f}, {30, 0.5f}}},
        {"shallow short bump within 0.01 of the line is dropped",
         {{0, 0.0f}, {1000, 0.002f}, {2000, 0.0f}},
         {{0, 0.0f}, {2000, 0.0f}}},
        {"shallow long bump more than 0.01 off the line is kept",
         {{0, 0.0f}, {10000, 0.02f}, {20000, 0.0f}},
         {{0, 0.0f}, {10000, 0.02f}, {20000, 0.0f}}},
        // Slopes are measured from the last kept point, so a slow drift does not go unseen.
        {"slope from the last kept point",
         {{0, 0.0f}, {1000, 0.0f}, {2000, 0.004f}, {3000, 0.012f}},
         {{0, 0.0f}, {2000, 0.004f}, {3000, 0.012f}}},
        {"point sharing the sample of the last kept one is kept",
         {{0, 0.0f}, {0, 0.5f}, {100, 0.5f}, {200, 0.5f}},
         {{0, 0.0f}, {0, 0.5f}, {200, 0.5f}}},
        {"step is kept",
         {{0, 0.0f}, {99, 0.0f}, {100, 1.0f}, {200, 1.0f}},
         {{0, 0.0f}, {99, 0.0f}, {100, 1.0f}, {200, 1.0f}}},
        {"far samples do not overflow", {{0, 0.0f}, {100, 0.0f}, {maxSample, 0.0f}}, {{0, 0.0f}, {maxSample, 0.0f}}},
    };
    for (const auto& c : cases)
    {
        // The comparisons fail inside a shared helper, so without the trace a failure would not
        // tell which case it belongs to.
        SCOPED_TRACE (c.name);
        expectLanePoints (Automation::reduceAutomationSegmentPoints (c.input), c.expected);
    }
}

//==============================================================================
TEST (AutomationLaneSet, CollapsesPointsThatShareASample)
{
    Automation lane;
    EXPECT_TRUE (lane.setAutomationPoints ({{10, 0.1f}, {10, 0.9f}}));
    // Stops the test before the index below reads from a list that might be empty. Unlike the
    // reduction, which keeps two points on one sample, the setter leaves one.
    ASSERT_EQ (lane.getAutomationPoints().size(), 1u);
    EXPECT_EQ (lane.getAutomationPoints()[0].sample, 10);
    // The last one given wins.
    EXPECT_EQ (lane.getAutomationPoints()[0].value, 0.9f);
}

TEST (AutomationLaneSet, NormalisesInput)
{
    Automation lane;
    // Which of two colliding points is the later one is decided by their order in the input, so
    // sorting must not swap the raised -20 with the given 0. The values 1.5 and -1.0 are clamped
    // to 1.0 and 0.0.
    EXPECT_TRUE (lane.setAutomationPoints ({{300, 1.5f}, {-20, 0.3f}, {0, 0.4f}, {100, -1.0f}}));
    // -20 is raised to 0 and collides with the given 0, which comes later and wins.
    expectLanePoints (lane.getAutomationPoints(), {{0, 0.4f}, {100, 0.0f}, {300, 1.0f}});
}

// True means that the stored list is now different. The comparison comes after normalising, so the
// same points in another order count as no change, and emptying a lane that is already empty does
// too.
TEST (AutomationLaneSet, ReportsOnlyRealChanges)
{
    Automation lane;
    const Points points {{0, 0.5f}, {100, 0.25f}};
    EXPECT_TRUE (lane.setAutomationPoints (points));
    EXPECT_FALSE (lane.setAutomationPoints (points));
    EXPECT_FALSE (lane.setAutomationPoints ({{100, 0.25f}, {0, 0.5f}})); // same after sorting
    EXPECT_TRUE (lane.setAutomationPoints ({{0, 0.5f}, {100, 0.26f}}));
    EXPECT_TRUE (lane.setAutomationPoints ({}));
    EXPECT_TRUE (lane.getAutomationPoints().empty());
    EXPECT_FALSE (lane.setAutomationPoints ({}));
}

TEST (AutomationLaneSet, DropsNaNValues)
{
    Automation lane;
    // The NaN point is left out on its own; the valid point beside it is still stored, which is
    // why the call reports a change.
    EXPECT_TRUE (lane.setAutomationPoints ({{0, 0.5f}, {10, std::numeric_limits<float>::quiet_NaN()}}));
    expectLanePoints (lane.getAutomationPoints(), {{0, 0.5f}});
}

TEST (AutomationLaneSet, PreviewListIsNormalisedTheSameWay)
{
    Automation lane;
    // -3 is raised to 0 and its value lowered to 1.0; of the two points at 20 the later, 0.7,
    // wins.
    EXPECT_TRUE (lane.setPreviewPoints ({{20, 0.2f}, {-3, 2.0f}, {20, 0.7f}}));
    expectLanePoints (lane.getPreviewPoints(), {{0, 1.0f}, {20, 0.7f}});
    // Setting the preview leaves the committed list alone; points move across by a commit.
    EXPECT_TRUE (lane.getAutomationPoints().empty());
    EXPECT_FALSE (lane.setPreviewPoints ({{0, 1.0f}, {20, 0.7f}}));
    // Setting an empty list clears the preview, and hasPreview follows the list.
    EXPECT_TRUE (lane.setPreviewPoints ({}));
    EXPECT_FALSE (lane.hasPreview());
}

TEST (AutomationLaneSet, SortPointsBySample)
{
    Points points {{30, 0.3f}, {10, 0.1f}, {20, 0.2f}};
    // Sorts the caller's own vector in place. The three samples differ, so this test says nothing
    // about the order of equal ones.
    Automation::sortPointsBySample (points);
    expectLanePoints (points, {{10, 0.1f}, {20, 0.2f}, {30, 0.3f}});
}

//==============================================================================
TEST (AutomationLaneSinglePoint, FollowsTheControlOnlyWhenNeverAutomated)
{
    auto lane = laneWithCommitted ({{0, 0.5f}});
    // A move of 0.0005 is too small to count, which spares the lane tiny updates; the move of 0.1
    // below is stored at the same sample, 0.
    EXPECT_FALSE (lane.updateSingleAutomationPointValue (0.5005f)); // under 0.001
    EXPECT_TRUE (lane.updateSingleAutomationPointValue (0.6f));
    expectLanePoints (lane.getAutomationPoints(), {{0, 0.6f}});

    EXPECT_TRUE (lane.updateSingleAutomationPointValue (3.0f)); // clamped
    expectLanePoints (lane.getAutomationPoints(), {{0, 1.0f}});
    // The clamp comes before the comparison: 7.0 becomes 1.0, the difference from the stored 1.0
    // is 0, and no change is reported.
    EXPECT_FALSE (lane.updateSingleAutomationPointValue (7.0f)); // clamps to the stored value
    EXPECT_FALSE (lane.updateSingleAutomationPointValue (std::numeric_limits<float>::quiet_NaN()));
    expectLanePoints (lane.getAutomationPoints(), {{0, 1.0f}});
}

TEST (AutomationLaneSinglePoint, RefusesOtherLanes)
{
    // Two points make a curve, even a flat one, and moving the control must not alter it.
    auto twoPoints = laneWithCommitted ({{0, 0.5f}, {10, 0.5f}});
    EXPECT_FALSE (twoPoints.updateSingleAutomationPointValue (0.9f));

    auto withPreview = laneWithCommitted ({{0, 0.5f}});
    // The committed list still has one point here; it is the pending preview that makes the lane
    // refuse.
    withPreview.writePreviewPoint (5, 0.5f);
    EXPECT_FALSE (withPreview.updateSingleAutomationPointValue (0.9f));
    expectLanePoints (withPreview.getAutomationPoints(), {{0, 0.5f}});

    // An empty lane has no point to move, and none is created for it.
    Automation empty;
    EXPECT_FALSE (empty.updateSingleAutomationPointValue (0.9f));
}

//==============================================================================
TEST (AutomationLaneEvaluate, Cases)
{
    const Points ramp {{0, 0.0f}, {100, 1.0f}};
    const Points three {{0, 0.0f}, {100, 1.0f}, {200, 0.5f}};
    const Points outOfRange {{0, -0.5f}, {100, 1.5f}};
    // NaN counts as 0, so halfway to 1.0 the curve gives 0.5. A lane would have dropped this
    // point, hence the bare list.
    const Points nanPoint {{0, std::numeric_limits<float>::quiet_NaN()}, {100, 1.0f}};
    // A jump at 100: sample 99 still gives 0.25, sample 100 gives the later 0.75, and 150 lies
    // halfway from 0.75 down to 0.25, which is 0.5.
    const Points sameSample {{0, 0.25f}, {100, 0.25f}, {100, 0.75f}, {200, 0.25f}};

    struct Case
    {
        const char* name;
        // Refers to one of the lists above, which therefore have to outlive the table.
        const Points& points;
        juce::int64 sample;
        bool stepped;
        float expected;
    };
    const Case cases[] = {
        {"interpolated", ramp, 25, false, 0.25f},
        {"stepped holds the earlier point", ramp, 25, true, 0.0f},
        {"stepped just before the next point", ramp, 99, true, 0.0f},
        {"before the first point", ramp, -10, false, 0.0f},
        {"on the first point", ramp, 0, true, 0.0f},
        {"on the last point", ramp, 100, true, 1.0f},
        {"after the last point", ramp, 1000, false, 1.0f},
        {"second segment", three, 150, false, 0.75f},
        {"second segment stepped", three, 150, true, 1.0f},
        {"on an inner point", three, 100, false, 1.0f},
        {"values clamped before interpolating", outOfRange, 50, false, 0.5f},
        {"clamped before the first point", outOfRange, -1, false, 0.0f},
        {"clamped after the last point", outOfRange, 101, false, 1.0f},
        {"a NaN value counts as 0", nanPoint, 50, false, 0.5f},
        {"before two points at one sample", sameSample, 99, false, 0.25f},
        {"two points at one sample: the later holds from there", sameSample, 100, false, 0.75f},
        {"after two points at one sample", sameSample, 150, false, 0.5f},
    };
    // The expected values are quarters, which floats hold exactly, so the comparison needs no
    // tolerance. A missing result fails as well.
    for (const auto& c : cases)
        EXPECT_EQ (evaluate (c.points, c.sample, c.stepped), c.expected) << c.name;
}

TEST (AutomationLaneEvaluate, SinglePointAndEmptyList)
{
    EXPECT_FALSE (evaluate ({}, 0).has_value());
    // A single point holds in both directions, before its sample and after it.
    EXPECT_EQ (evaluate ({{500, 0.3f}}, -100), 0.3f);
    EXPECT_EQ (evaluate ({{500, 0.3f}}, 100000), 0.3f);
}

TEST (AutomationLaneEvaluate, FarApartPointsDoNotOverflow)
{
    const Points points {{0, 0.0f}, {maxSample, 1.0f}};
    // The -1 stands for a missing result; it lies outside 0..1 and so fails the comparison instead
    // of throwing.
    EXPECT_FLOAT_EQ (evaluate (points, maxSample / 2).value_or (-1.0f), 0.5f);

    EXPECT_EQ (AutomationCurveMath::sampleDistance (0, maxSample), (double) maxSample);
    EXPECT_EQ (AutomationCurveMath::sampleDistance (maxSample, 0), -(double) maxSample);
    // The true distance is twice the largest 64-bit sample, so the subtraction has to be done in
    // floating point and not on the integers.
    EXPECT_EQ (AutomationCurveMath::sampleDistance (-maxSample, maxSample), 2.0 * (double) maxSample);
}

TEST (AutomationLaneEvaluate, EveryReaderOfACurveUsesTheOneRule)
{
    // The manager's public evaluation, the bridge's snapshots and the plug-in resolver's
    // single-segment constants all answer what AutomationCurveMath::evaluate answers.
    const Points points {{0, 0.0f}, {100, 1.0f}, {100, 0.5f}, {300, -0.5f}, {400, 0.75f}};
    for (const bool stepped : {false, true})
    {
        // Filled by hand, so the snapshot's own evaluation is tested without a bridge publishing
        // it.
        AutomationRtParameterSnapshot snapshot;
        snapshot.useCurve = true;
        snapshot.points = points;
        snapshot.stepped = stepped;
        // The step of 5 lands on each point (0, 100, 300, 400), on the jump at 100, and on samples
        // before the first and after the last point. The -0.5 at 300 makes the readers agree on
        // clamping too.
        for (juce::int64 sample = -10; sample <= 410; sample += 5)
        {
            const auto expected = evaluate (points, sample, stepped);
            // The snapshot returns a plain float, so the optional is dereferenced below and must
            // hold a value.
            ASSERT_TRUE (expected.has_value());
            EXPECT_EQ (AutomationManager::evaluateNormalizedPointsAtSample (points, sample, stepped), expected)
                << sample;
            EXPECT_EQ (snapshot.evaluateAtSample (sample), *expected) << sample;
        }
    }

    EXPECT_EQ (AutomationCurveMath::clampNormalized (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ (AutomationCurveMath::clampNormalized (-0.1f), 0.0f);
    EXPECT_EQ (AutomationCurveMath::clampNormalized (1.1f), 1.0f);
}

//==============================================================================
TEST (AutomationLane, RandomEditsKeepTheListsSortedUniqueAndInRange)
{
    // The fixed seed repeats the same edits on each run, so a failing round can be reproduced.
    juce::Random random (20240611);
    Automation lane;

    // An assertion in here ends the lambda, not the test, so later rounds still run after a
    // failure.
    const auto checkInvariants = [] (const Points& points)
    {
        for (size_t i = 0; i < points.size(); ++i)
        {
            ASSERT_GE (points[i].sample, 0);
            ASSERT_GE (points[i].value, 0.0f);
            ASSERT_LE (points[i].value, 1.0f);
            // The strict comparison covers order and uniqueness in one; the first point has no
            // predecessor.
            if (i > 0)
            {
                ASSERT_LT (points[i - 1].sample, points[i].sample) << describeLane (points);
            }
        }
    };

    // The lane lives through all rounds, so each commit merges into whatever the earlier ones left
    // behind.
    for (int round = 0; round < 400; ++round)
    {
        // Gives 0 to 5 writes, so some rounds add nothing. Samples run from -100 to 1899 and
        // values from -0.2 to just under 1.2, which brings both clamps into play.
        const auto count = random.nextInt (6);
        for (int i = 0; i < count; ++i)
            lane.writePreviewPoint (random.nextInt (2000) - 100, random.nextFloat() * 1.4f - 0.2f);
        checkInvariants (lane.getPreviewPoints());

        if (random.nextInt (4) == 0)
        {
            Points points;
            // Up to four points with samples from -10 to 39. The narrow range makes shared samples
            // likely, and negative ones collide at 0.
            for (int i = random.nextInt (5); --i >= 0;)
                points.push_back ({random.nextInt (50) - 10, random.nextFloat() * 2.0f - 0.5f});
            lane.setPreviewPoints (points);
            checkInvariants (lane.getPreviewPoints());
        }

        // The result is ignored, since an empty or unchanged round rightly reports false. The
        // preview has to be empty either way.
        lane.commitPreview();
        EXPECT_FALSE (lane.hasPreview());
        checkInvariants (lane.getAutomationPoints());
    }
}
