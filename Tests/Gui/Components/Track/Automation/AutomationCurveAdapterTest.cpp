/*
 * Drives AutomationCurveAdapter the way a curve editor would and checks the result in the
 * automation manager's committed points and in the undo history. Direct edits write at once. A
 * preview instead goes from getPreviewOperation through beginPreview and updatePreview to
 * commitPreview or cancelPreview, and the lane changes only on commit. Two adapters, one per
 * track, share the edit, the selection and one lane rectangle that a test may resize. The second
 * namespace checks CurvePointThinning on plain point lists, without an edit.
 */
#include "AutomationLaneFixture.h"

#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Common/ui/CurvePointThinning.h"
#include "Gui/Components/Track/Automation/AutomationCurveAdapter.h"

#include <cmath>
#include <limits>

// The lane adapter on a real edit: what it refuses, the undo steps its edits leave and the
// range-offset preview across the lanes in automation view.

namespace automationcurveadaptertest
{
using namespace automationlanetest;
using automation_test::expectPoints;

class AutomationCurveAdapterTest : public AutomationLaneFixture
{
protected:
    void SetUp() override
    {
        // The base must run first: it creates the tracks and fills trackA, trackB and idA, which
        // the lines below read.
        AutomationLaneFixture::SetUp();
        // The bounds come through a callback that reads the member at each call, so a test can
        // resize the lane without building a new adapter.
        a = std::make_unique<AutomationCurveAdapter> (edit, selection, trackA, [this] { return lane; });
        b = std::make_unique<AutomationCurveAdapter> (edit, selection, trackB, [this] { return lane; });
        seriesA = idA.toString();
    }

    juce::Rectangle<float> lane {0.0f, 0.0f, laneWidth, (float) laneHeight};
    // Built in SetUp because the track ids do not exist before then. As members of the derived
    // class they are destroyed before the edit and the selection they were given.
    std::unique_ptr<AutomationCurveAdapter> a, b;
    juce::String seriesA;
};

TEST_F (AutomationCurveAdapterTest, ShowsTheSelectedParameterLaneAsOneSeries)
{
    const auto series = a->getVisibleSeries();
    ASSERT_EQ (series.size(), 1u);
    EXPECT_EQ (series[0].seriesId, seriesA);
    EXPECT_EQ (series[0].bounds, lane);
    EXPECT_FALSE (series[0].endSample.has_value());
    // The view covers samples 0 to 6000, so all three points of the lane lie inside it. The size
    // is asserted first because the next lines index into the vector.
    ASSERT_EQ (series[0].points.size(), 3u);
    EXPECT_EQ (series[0].points[1].sample, 1000);
    EXPECT_FLOAT_EQ (series[0].points[1].value, 0.25f);
    EXPECT_EQ (series[0].editablePoints.size(), 3u);
}

TEST_F (AutomationCurveAdapterTest, RefusesOutsideAutomationModeAndForBadArguments)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // A range over two existing points, set up front so that the preview handle and operation
    // further down have something to act on.
    edit.getEditState().setSelectionRange (1000, 3000);

    struct Case
    {
        const char* what;
        // Takes the adapter as an argument, so each entry is a bare question that the loop puts to
        // the same adapter.
        std::function<bool (AutomationCurveAdapter&)> allowed;
    };
    const Case cases[] = {
        {"delete, bad id", [] (auto& a) { return a.canDeletePoint ("track:x", 1000); }},
        {"insert, NaN", [&] (auto& a) { return a.canInsertPoint (seriesA, 1000, nan); }},
        {"insert, negative sample", [&] (auto& a) { return a.canInsertPoint (seriesA, -1, 0.5f); }},
        {"insert, empty owner", [] (auto& a) { return a.canInsertPoint ("track::cutoff", 10, 0.5f); }},
        {"move, negative source", [&] (auto& a) { return a.canMovePoint (seriesA, -1, 10, 0.5f); }},
        {"move, negative target", [&] (auto& a) { return a.canMovePoint (seriesA, 1000, -1, 0.5f); }},
        {"move, infinite value", [&] (auto& a) { return a.canMovePoint (seriesA, 1000, 10, INFINITY); }},
        {"segment, start after end", [&] (auto& a) { return a.canMoveSegment (seriesA, 3000, 1000, 0.1f); }},
        {"segment, start equals end", [&] (auto& a) { return a.canMoveSegment (seriesA, 1000, 1000, 0.1f); }},
        {"segment, negative start", [&] (auto& a) { return a.canMoveSegment (seriesA, -5, std::nullopt, 0.1f); }},
        {"segment, NaN", [&] (auto& a) { return a.canMoveSegment (seriesA, 1000, 3000, nan); }},
        {"preview, kind 0 with no parsable id",
         [] (auto& a) { return a.canStartPreview ({CurveEditorAdapter::PreviewOperation::Kind::RangeOffset, {"x"}, 0, 10}); }},
        {"preview, empty range",
         [&] (auto& a) { return a.canStartPreview ({CurveEditorAdapter::PreviewOperation::Kind::RangeOffset, {seriesA}, 10, 10}); }},
    };

    for (const auto& c : cases)
        EXPECT_FALSE (c.allowed (*a)) << c.what;

    // The same questions that pass in automation mode all fail once the track shows content.
    EXPECT_TRUE (a->canDeletePoint (seriesA, 1000));
    EXPECT_TRUE (a->canInsertPoint (seriesA, 10, 0.5f));
    EXPECT_TRUE (a->canMovePoint (seriesA, 1000, 10, 0.5f));
    EXPECT_TRUE (a->canMoveSegment (seriesA, 1000, 3000, 0.1f));
    EXPECT_TRUE (a->getPreviewHandle().has_value());
    // Kept in a variable so that the very same operation can be offered again after the mode
    // switch; its refusal then comes from the mode and not from different arguments.
    const auto operation = a->getPreviewOperation();
    ASSERT_TRUE (operation.has_value());
    EXPECT_TRUE (a->canStartPreview (*operation));

    // Only the display mode changes here. Lane, range and selected parameter stay as they were, so
    // each refusal below has the mode as its one cause.
    showContent (trackA);
    EXPECT_FALSE (a->isEditingEnabled());
    EXPECT_TRUE (a->getVisibleSeries().empty());
    EXPECT_FALSE (a->getPreviewHandle().has_value());
    EXPECT_FALSE (a->canDeletePoint (seriesA, 1000));
    EXPECT_FALSE (a->canInsertPoint (seriesA, 10, 0.5f));
    EXPECT_FALSE (a->canMovePoint (seriesA, 1000, 10, 0.5f));
    EXPECT_FALSE (a->canMoveSegment (seriesA, 1000, 3000, 0.1f));
    EXPECT_FALSE (a->canStartPreview (*operation));
}

TEST_F (AutomationCurveAdapterTest, NoSelectedOrAnInvalidParameterShowsNoSeries)
{
    // The id has a valid track but an empty parameter key, so there is no lane to look up and the
    // series list is empty rather than holding an empty series.
    edit.getEditState().setTrackSelectedAutomationParameterId (trackA, ParameterId::fromTrackId (trackA, ""));
    EXPECT_TRUE (a->getVisibleSeries().empty());
}

TEST_F (AutomationCurveAdapterTest, EachEditIsOneNamedUndoStep)
{
    struct Case
    {
        const char* step;
        std::function<bool()> edit;
        // The whole lane expected after the edit, including the point at 0 that the edit may have
        // changed along the way.
        Points after;
    };
    // The insert asks for 1.5 and is stored as 1.0, the top of the parameter's 0..1 range. The
    // segment move adds 0.125 to both ends: 0.25 becomes 0.375 and 0.75 becomes 0.875. The point
    // at 0 is outside that segment but ends at 0.375 as well, and the delete takes it to 0.75, the
    // value of the point that now comes next.
    const Case cases[] = {
        {"Insert Automation Point", [&] { return a->insertPoint (seriesA, 2000, 1.5f); },
         {{0, 0.5f}, {1000, 0.25f}, {2000, 1.0f}, {3000, 0.75f}}},
        {"Delete Automation Point", [&] { return a->deletePoint (seriesA, 1000); }, {{0, 0.75f}, {3000, 0.75f}}},
        {"Move Automation Point", [&] { return a->movePoint (seriesA, 1000, 1500, 0.5f); },
         {{0, 0.5f}, {1500, 0.5f}, {3000, 0.75f}}},
        {"Move Automation Segment Value", [&] { return a->moveSegment (seriesA, 1000, 3000, 0.125f); },
         {{0, 0.375f}, {1000, 0.375f}, {3000, 0.875f}}},
    };

    // The point at 0 follows the first point after it (the automation commands' rule).
    for (const auto& c : cases)
    {
        // Each case starts from the same lane. The history is cleared after the restore, so what
        // undoSteps() reports belongs to the case's own edit.
        manager().restoreCommittedPoints (idA, laneA);
        edit.getUndoManager().clearUndoHistory();
        EXPECT_TRUE (c.edit()) << c.step;
        // Steps are joined with "|", so equality with one bare name also proves that there was
        // just one step.
        EXPECT_EQ (undoSteps(), c.step);
        expectPoints (committed (idA), c.after);
        // One undo has to bring back the point at 0 too, which shows that its adjustment is part
        // of the same step as the edit.
        ASSERT_TRUE (edit.getUndoManager().undo());
        expectPoints (committed (idA), laneA);
    }
}

TEST_F (AutomationCurveAdapterTest, EditsThatChangeNothingLeaveNoStep)
{
    EXPECT_TRUE (a->canDeletePoint (seriesA, 0)); // the sample is not checked here
    EXPECT_FALSE (a->deletePoint (seriesA, 0));   // but the first point always stays
    // Target sample and value are the ones the point already has, so the move reports false
    // instead of recording an empty step.
    EXPECT_FALSE (a->movePoint (seriesA, 1000, 1000, 0.25f));
    EXPECT_FALSE (a->deletePoint ("track:x:", 1000));
    // The fixture clears the history at the end of its SetUp, so a step found here could only come
    // from the calls above.
    EXPECT_EQ (undoSteps(), "");
    expectPoints (committed (idA), laneA);
}

TEST_F (AutomationCurveAdapterTest, AMoveOntoOrPastANeighbourStopsOneSampleShort)
{
    // Two points never share a sample here: aimed at 3000, where a neighbour sits, the point stops
    // at 2999. The point at 0 takes over the moved point's 0.25.
    EXPECT_TRUE (a->movePoint (seriesA, 1000, 3000, 0.25f));
    expectPoints (committed (idA), {{0, 0.25f}, {2999, 0.25f}, {3000, 0.75f}});
    // Continues from the first move, so the source is now 2999. Going left, the limit is one
    // sample after the first point, which gives 1.
    EXPECT_TRUE (a->movePoint (seriesA, 2999, 0, 0.25f));
    expectPoints (committed (idA), {{0, 0.25f}, {1, 0.25f}, {3000, 0.75f}});
}

TEST_F (AutomationCurveAdapterTest, PreviewUnitsPerPixelFollowTheLaneHeight)
{
    edit.getEditState().setSelectionRange (500, 2500);
    // Taken once, before the heights change: the operation does not depend on the lane's size,
    // only the conversion below does.
    const auto operation = a->getPreviewOperation().value();
    struct Case
    {
        float height;
        float expected;
    };
    // One pixel is worth 1 / (height - 4), the lane less 2 px at top and bottom: 80 px gives 1/76
    // and 5 px gives 1. At 4 px or less no usable height is left, and the answer is 0 instead of a
    // division by zero or a negative step.
    for (const auto c : {Case {80.0f, 1.0f / 76.0f}, Case {5.0f, 1.0f}, Case {4.0f, 0.0f}, Case {2.0f, 0.0f}})
    {
        lane.setHeight (c.height);
        EXPECT_FLOAT_EQ (a->getPreviewNormalizedUnitsPerPixel (operation), c.expected) << c.height;
    }
}

// Over twelve points to a pixel and a selection that starts before the view: the preview
// offsets the lane's real points, so it shows exactly what the commit stores.
TEST_F (AutomationCurveAdapterTest, ADenseLanesPreviewShowsWhatItsCommitStores)
{
    // 10001 points, one every 10 samples up to 100000. The values jump about in steps of 0.1
    // between 0 and 1, so a dropped or shifted point would show in the comparison.
    Points dense;
    for (int i = 0; i <= 10000; ++i)
        dense.push_back ({i * 10, (float) ((i * 7) % 11) / 10.0f});
    manager().restoreCommittedPoints (idA, dense);
    auto& state = edit.getEditState();
    state.setSamplesPerPixel (128.0);
    state.setViewStartSampleF (10000.0);
    // The range straddles the view's left edge at 10000, so half of the points to be offset are
    // off screen.
    state.setSelectionRange (5000, 15000);
    selection.setSelection ({trackA});

    const auto series = a->getVisibleSeries();
    ASSERT_EQ (series.size(), 1u);
    // The view shows 10000 .. 106000 over 750 px: every point from there to the lane's end
    // (100000), and the one before.
    EXPECT_EQ (series[0].points.size(), 9002u);
    // At 128 samples per pixel about 12.8 points share a column, so the list for drawing must be
    // shorter, while points keeps each one for editing.
    EXPECT_FALSE (series[0].drawPoints.empty());
    EXPECT_LT (series[0].drawPoints.size(), series[0].points.size());

    const auto operation = a->getPreviewOperation();
    ASSERT_TRUE (operation.has_value());
    ASSERT_TRUE (a->beginPreview (*operation));
    a->updatePreview ({0.05f});
    // Has to be read before the commit, which ends the preview and leaves no render points to ask
    // for.
    const auto preview = a->getPreviewRenderPoints (seriesA);
    ASSERT_TRUE (preview.has_value());
    ASSERT_TRUE (a->commitPreview());

    std::vector<Automation::Point> shown;
    for (const auto& p : *preview)
        shown.push_back ({p.sample, p.value});
    // The full committed lane is compared, so the preview must also carry the points left of the
    // view and those outside the range.
    expectPoints (committed (idA), shown);
}

TEST_F (AutomationCurveAdapterTest, APreviewOffsetsEveryLaneInViewInOneStep)
{
    edit.getEditState().setSelectionRange (500, 2500);
    const auto operation = a->getPreviewOperation();
    ASSERT_TRUE (operation.has_value());
    // Both tracks are selected and show automation, so adapter A's operation names B's lane as
    // well, with its own lane first.
    ASSERT_EQ (operation->seriesIds, (std::vector<juce::String> {seriesA, idB.toString()}));

    ASSERT_TRUE (a->beginPreview (*operation));
    a->updatePreview ({0.25f});

    // Only this lane shows the preview; the edges are pinned at their current values.
    const auto preview = a->getPreviewRenderPoints (seriesA);
    ASSERT_TRUE (preview.has_value());
    EXPECT_FALSE (a->getPreviewRenderPoints (idB.toString()).has_value());
    EXPECT_FALSE (b->getPreviewRenderPoints (idB.toString()).has_value());
    // Found by sample and not by index, because the points pinned at the range's edges shift the
    // positions. The value is 0.25 plus the offset of 0.25, so 0.5.
    const auto at1000 = std::find_if (preview->begin(), preview->end(), [] (auto& p) { return p.sample == 1000; });
    ASSERT_NE (at1000, preview->end());
    EXPECT_FLOAT_EQ (at1000->value, 0.5f);
    expectPoints (committed (idA), laneA); // nothing written yet

    ASSERT_TRUE (a->commitPreview());
    EXPECT_EQ (undoSteps(), "Offset Automation Points In Range");
    EXPECT_FALSE (a->getPreviewRenderPoints (seriesA).has_value());

    std::vector<Automation::Point> expectedA;
    for (const auto& p : *preview)
        expectedA.push_back ({p.sample, p.value});
    expectPoints (committed (idA), expectedA);
    // B started with two points, at 0 and 2000. More than two means that edge points were added
    // around the range there too.
    EXPECT_GT (committed (idB).size(), 2u); // B's lane took part in the same step

    // A single undo restores both lanes, so the commit wrote them as one step.
    ASSERT_TRUE (edit.getUndoManager().undo());
    expectPoints (committed (idA), laneA);
    expectPoints (committed (idB), {{0, 0.5f}, {2000, 0.5f}});
}

TEST_F (AutomationCurveAdapterTest, ATinyOrCancelledPreviewWritesNothing)
{
    edit.getEditState().setSelectionRange (500, 2500);
    const auto operation = *a->getPreviewOperation();

    ASSERT_TRUE (a->beginPreview (operation));
    // An offset this small counts as no change: the commit returns false, and the same operation
    // can be begun again afterwards.
    a->updatePreview ({1.0e-6f});
    EXPECT_FALSE (a->commitPreview());

    ASSERT_TRUE (a->beginPreview (operation));
    // 0.3 is large enough to be written, so it is the cancel that keeps the lane as it was.
    a->updatePreview ({0.3f});
    a->cancelPreview();

    EXPECT_FALSE (a->hasActivePreview());
    EXPECT_FALSE (a->getPreviewRenderPoints (seriesA).has_value());
    EXPECT_FALSE (a->commitPreview());
    EXPECT_EQ (undoSteps(), "");
    expectPoints (committed (idA), laneA);
}

TEST_F (AutomationCurveAdapterTest, AnUnregisteredParameterPreviewsItsPointsUnchanged)
{
    // A lane the automation manager holds but the parameter store does not define.
    const auto unknown = ParameterId::fromTrackId (trackA, "unknown");
    // Registered with the manager alone. The fixture registers "cutoff" through the edit, which is
    // why that one is found in the parameter store and this one is not.
    manager().registerTrackParameters (trackA, {automation_test::unitDefinition ("unknown")});
    ASSERT_FALSE (edit.getParameterStore().findParameter (unknown).has_value());
    ASSERT_TRUE (manager().restoreCommittedPoints (unknown, laneA));
    edit.getEditState().setTrackSelectedAutomationParameterId (trackA, unknown);
    edit.getEditState().setSelectionRange (500, 2500);

    const auto operation = *a->getPreviewOperation();
    ASSERT_TRUE (a->beginPreview (operation));
    a->updatePreview ({0.25f});
    const auto preview = a->getPreviewRenderPoints (unknown.toString());
    ASSERT_TRUE (preview.has_value());
    // The size must match too: no edge points are added. Had the offset applied, the point at 1000
    // would read 0.5 instead of 0.25.
    ASSERT_EQ (preview->size(), laneA.size());
    for (size_t i = 0; i < laneA.size(); ++i)
        EXPECT_FLOAT_EQ ((*preview)[i].value, laneA[i].value);
    a->cancelPreview();
}

TEST_F (AutomationCurveAdapterTest, TheCachedSeriesFollowsLaneChanges)
{
    // This first read gives the adapter a series to cache, so the later reads can show whether it
    // is renewed.
    ASSERT_EQ (a->getVisibleSeries()[0].points.size(), 3u);
    ASSERT_TRUE (a->insertPoint (seriesA, 2000, 0.5f));
    a->invalidateSeries(); // the overlay does this when the lane changes
    EXPECT_EQ (a->getVisibleSeries()[0].points.size(), 4u);

    // Another parameter selected: read afresh without being told.
    edit.getEditState().setTrackSelectedAutomationParameterId (trackA, idB);
    // The series follows the selected parameter id even though idB belongs to the other track.
    EXPECT_EQ (a->getVisibleSeries()[0].seriesId, idB.toString());
}
} // namespace automationcurveadaptertest

namespace automationcurveadapterthinningtest
{
TEST (CurvePointThinning, DrawsTheViewAndItsNeighboursAtMostFourPointsPerColumn)
{
    // 10 px showing samples 1000 .. 2000 (100 samples per px); a point every 10 samples.
    std::vector<CurveEditorHitTest::Point> lane;
    // 301 points from 0 to 3000, so the lane runs well past the view on both sides and has
    // neighbours to keep.
    for (int i = 0; i <= 300; ++i)
        lane.push_back ({i * 10, (float) ((i * 7) % 11) / 10.0f});
    const auto mapper = ViewRangeMapper::fromValues (1000.0, 100.0, 10.0f);

    // In view, unthinned, for editing: every point from the neighbour before to the one after.
    const auto inView = CurvePointThinning::inView (lane, mapper);
    // Samples 1000 to 2000 inclusive make 101 points, and the neighbours at 990 and 2010 bring it
    // to 103.
    ASSERT_EQ (inView.size(), 103u);
    EXPECT_EQ (inView.front().sample, 990);
    EXPECT_EQ (inView.back().sample, 2010);
    EXPECT_TRUE (CurvePointThinning::isDense (inView.size(), mapper));

    const auto thinned = CurvePointThinning::thinForDrawing (lane, mapper);
    ASSERT_FALSE (thinned.empty());
    EXPECT_EQ (thinned.front().sample, 990);  // the neighbour before the view
    EXPECT_EQ (thinned.back().sample, 2010);  // the neighbour after it
    // Eleven columns, not ten: sample 2000 lies exactly on the view's right edge and opens one
    // more. Four points each plus the two neighbours allow 46.
    EXPECT_LE (thinned.size(), 11u * 4u + 2u);
    EXPECT_TRUE (std::is_sorted (thinned.begin(), thinned.end(), [] (auto& l, auto& r) { return l.sample < r.sample; }));

    // Every column keeps its lowest and highest value: the drawn extent is unchanged.
    for (int column = 0; column < 10; ++column)
    {
        // The starting values lie outside 0..1, so the first point replaces them. A column that
        // lost all its points would keep 2 and -1 and fail.
        float lo = 2.0f, hi = -1.0f, thinLo = 2.0f, thinHi = -1.0f;
        // Half-open windows: a point at 1100 counts for the second column only, which gives each
        // column ten points.
        for (const auto& p : lane)
            if (p.sample >= 1000 + column * 100 && p.sample < 1100 + column * 100)
                lo = std::min (lo, p.value), hi = std::max (hi, p.value);
        for (const auto& p : thinned)
            if (p.sample >= 1000 + column * 100 && p.sample < 1100 + column * 100)
                thinLo = std::min (thinLo, p.value), thinHi = std::max (thinHi, p.value);
        // Exact equality works because thinning picks existing points and does not average them.
        EXPECT_EQ (lo, thinLo) << column;
        EXPECT_EQ (hi, thinHi) << column;
    }

    // Sparse points are kept as they are and are not dense; an invalid view keeps everything.
    const std::vector<CurveEditorHitTest::Point> sparse {{0, 0.1f}, {1500, 0.2f}, {5000, 0.3f}};
    // One point in view and one neighbour on each side, so nothing can be dropped.
    EXPECT_EQ (CurvePointThinning::thinForDrawing (sparse, mapper).size(), 3u);
    EXPECT_FALSE (CurvePointThinning::isDense (3, mapper));
    // A view of zero width has no columns to thin by, so all 301 points come back.
    EXPECT_EQ (CurvePointThinning::thinForDrawing (lane, ViewRangeMapper::fromValues (0.0, 100.0, 0.0f)).size(), lane.size());
}
} // namespace automationcurveadapterthinningtest
