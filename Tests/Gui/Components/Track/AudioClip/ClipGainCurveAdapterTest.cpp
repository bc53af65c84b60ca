/*
 * Exercises ClipGainCurveAdapter, which presents the gain envelopes of one track's clips as
 * editable curve series and writes edits back to them. Tests take one of two routes: direct point
 * and segment edits that each become an undo step, or a preview that is begun, updated and then
 * committed or cancelled. Both adapters share one edit, one selection and one preview store, so
 * many checks confirm that a lane touches only its own clips. A recorder listening to the store
 * captures the series ids of each notification. Clip positions are half-open: a clip from 1000 to
 * 2000 has 1999 as its last sample.
 */
#include "ClipGainLaneFixture.h"

#include "Gui/Components/Track/AudioClip/ClipGainCurveAdapter.h"

#include "Model/TrackContentTypeStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace clipgainadaptertest
{
using namespace clipgaintest;

// The value for 0 dB. Expected results are written relative to it, so they do not depend on its
// actual number.
constexpr float neutral = ClipGainEnvelope::neutralValue;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

using Points = std::vector<CurveEditorHitTest::Point>;

/** The curve a new clip gets: 0 dB at its first and last samples. */
GainPoints neutralPoints (const AudioClip& clip)
{
    // The end sample is exclusive, so the last point sits one sample before it: a clip over [1000,
    // 2000) gets points at 1000 and 1999.
    return {{clip.getSessionStartSample(), neutral}, {clip.getSessionEndSample() - 1, neutral}};
}

// Reduces the editor's points to sample/value pairs, so that a whole curve can be compared with a
// GainPoints literal in one EXPECT_EQ.
GainPoints asPairs (const Points& points)
{
    GainPoints pairs;
    for (const auto& p : points)
        pairs.emplace_back (p.sample, p.value);
    return pairs;
}

// Adds one adapter per lane to the shared fixture. Both are built on the same edit and store but
// with their own track id and clip views, which lets a test show that work in one lane leaves the
// other alone.
class ClipGainCurveAdapterTest : public ClipGainLaneFixture
{
protected:
    void SetUp() override
    {
        // The base must run first, because the adapters below are built from the tracks it is
        // expected to provide.
        ClipGainLaneFixture::SetUp();
        adapterA = std::make_unique<ClipGainCurveAdapter> (
            edit, store, trackA->getId(), [this] { return laneBounds(); }, viewsA);
        adapterB = std::make_unique<ClipGainCurveAdapter> (
            edit, store, trackB->getId(), [this] { return laneBounds(); }, viewsB);
        // Registered last, so a test starts with an empty list of calls unless it causes a
        // notification itself.
        store.addListener (&recorder);
    }

    // The recorder is a member of this class and is destroyed before the base fixture's members.
    // It has to be unregistered while it is still alive, or the store would keep a pointer to a
    // dead listener.
    void TearDown() override { store.removeListener (&recorder); }

    // Passes the two samples on unordered, so a test can also store a reversed selection.
    void select (int64_t a, int64_t b) { edit.getEditState().setSelectionRange (a, b); }

    StoreRecorder recorder;
    // Held by pointer because they can only be built once SetUp has the tracks, and so that a test
    // can destroy one in the middle of a preview.
    std::unique_ptr<ClipGainCurveAdapter> adapterA, adapterB;
};

// Uses plain TEST because parseTarget is called without an adapter. The split happens at the first
// "::", so "t:::c" gives "t" and ":c", and an id with an empty part on either side is refused.
TEST (ClipGainSeriesId, ParsesAtTheFirstSeparatorAndRejectsMissingParts)
{
    struct Case
    {
        const char* id;
        // Empty when the id must be rejected.
        std::optional<std::pair<const char*, const char*>> trackAndClip;
    };
    const Case cases[] = {
        {"track::clip", {{"track", "clip"}}},
        {"a::b::c", {{"a", "b::c"}}}, // a track id holding "::" cannot be told apart
        {"t:::c", {{"t", ":c"}}},
        {"::clip", std::nullopt},
        {"track::", std::nullopt},
        {"::", std::nullopt},
        {"trackclip", std::nullopt},
        {"track:clip", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
    {
        const auto target = ClipGainCurveAdapter::parseTarget (c.id);
        // Has to be an ASSERT: the block below dereferences both optionals, which is valid only if
        // they agree on having a value.
        ASSERT_EQ (target.has_value(), c.trackAndClip.has_value()) << c.id;
        if (target.has_value())
        {
            EXPECT_EQ (target->trackId, juce::String (c.trackAndClip->first)) << c.id;
            EXPECT_EQ (target->clipId, juce::String (c.trackAndClip->second)) << c.id;
            // Joining the parts again must give the same id, even where the split was ambiguous,
            // since the key is what identifies a series.
            EXPECT_EQ (target->toKey(), juce::String (c.id));
        }
    }
}

TEST_F (ClipGainCurveAdapterTest, EachClipViewIsOneSeriesOverItsWaveformArea)
{
    // No point inside a1: one before it (hidden by a head trim) and one at its end sample.
    setPoints (*a1, {{900, neutral}, {2000, neutral}});
    // Points on both sides of a2's range [3000, 5000): 2900 lies before it and 5000 is its
    // exclusive end, so only 3000 and 4000 are inside.
    setPoints (*a2, {{2900, 0.125f}, {3000, 0.25f}, {4000, 0.75f}, {5000, 0.25f}});
    viewsA.insert (viewsA.begin() + 1, nullptr); // a lane may hold empty slots

    const auto series = adapterA->getVisibleSeries();
    ASSERT_EQ (series.size(), 2u);

    // No point inside the clip: a flat line at 0 dB over it, nothing to grab.
    EXPECT_EQ (series[0].seriesId, trackA->getId() + "::" + a1->getId());
    // The layout is relative to the clip's view, while series bounds are relative to the lane,
    // hence the shift by the view's x. The scale is 0.125 px per sample: sample 1000 is at 125 px
    // and sample 3000 at 375 px.
    EXPECT_EQ (series[0].bounds, viewsA[0]->getContentLayout().waveformBounds.translated (125.0f, 0.0f));
    EXPECT_GT (series[0].bounds.getY(), 0.0f); // below the title
    EXPECT_EQ (asPairs (series[0].points), (GainPoints {{1000, neutral}, {1999, neutral}}));
    EXPECT_TRUE (series[0].editablePoints.empty());
    // The series reports the last sample inside the clip, not the exclusive end.
    EXPECT_EQ (series[0].endSample, std::optional<int64_t> (1999));

    // The curve cut to the clip with its values at both ends; the point at the clip's end
    // sample lies outside the clip and is not editable, the one at its start is.
    EXPECT_EQ (series[1].seriesId, key (a2, trackA));
    // Index 2, because the empty slot inserted above moved a2's view up by one.
    EXPECT_EQ (series[1].bounds, viewsA[2]->getContentLayout().waveformBounds.translated (375.0f, 0.0f));
    ASSERT_EQ (series[1].points.size(), 3u);
    EXPECT_EQ (asPairs ({series[1].points[0], series[1].points[1]}), (GainPoints {{3000, 0.25f}, {4000, 0.75f}}));
    EXPECT_EQ (series[1].points[2].sample, 4999);
    // Sample 4999 is 999/1000 of the way from 0.75 at 4000 to 0.25 at 5000, which gives 0.2505.
    // The value is interpolated, so it is compared with a tolerance.
    EXPECT_NEAR (series[1].points[2].value, 0.75f - 0.5f * 0.999f, 1.0e-6f);
    EXPECT_EQ (asPairs (series[1].editablePoints), (GainPoints {{3000, 0.25f}, {4000, 0.75f}}));
    EXPECT_EQ (series[1].endSample, std::optional<int64_t> (4999));

    // A new clip's two neutral points are a flat line that can be grabbed at both ends.
    const auto seriesB = adapterB->getVisibleSeries();
    ASSERT_EQ (seriesB.size(), 1u);
    EXPECT_EQ (asPairs (seriesB[0].points), neutralPoints (*b1));
    EXPECT_EQ (asPairs (seriesB[0].editablePoints), neutralPoints (*b1));
}

TEST_F (ClipGainCurveAdapterTest, EditingNeedsContentModeAndVisibleClipGain)
{
    // A selection over a1 is needed for a handle to exist at all, so that only the mode and the
    // visibility decide the results below.
    select (1000, 2000);
    auto& state = edit.getEditState();
    const auto id = trackA->getId();
    struct Case
    {
        const char* mode;
        bool visible;
        bool enabled;
    };
    const Case cases[] = {{"content", true, true}, {"content", false, false}, {"automation", true, false}};
    for (const auto& c : cases)
    {
        state.setTrackSelectedDisplayMode (id, c.mode);
        state.setTrackClipGainVisibility (id, c.visible);
        EXPECT_EQ (adapterA->isEditingEnabled(), c.enabled) << c.mode << c.visible;
        EXPECT_EQ (adapterA->getVisibleSeries().size(), c.enabled ? 2u : 0u) << c.mode << c.visible;
        EXPECT_EQ (adapterA->getPreviewHandle().has_value(), c.enabled) << c.mode << c.visible;
        // The operation is dereferenced in the disabled cases too: it depends on the selection and
        // the clips, while the handle and canStartPreview also depend on whether editing is
        // enabled.
        EXPECT_EQ (adapterA->canStartPreview (*adapterA->getPreviewOperation()), c.enabled) << c.mode << c.visible;
    }
}

// Probes the edges of a1, whose valid samples are 1000 to 1999. A move needs both its source and
// its target inside, and a segment needs its start before its end; an end of nullopt leaves the
// segment open and is accepted.
TEST_F (ClipGainCurveAdapterTest, QueriesAcceptOnlySamplesInsideTheClipAndFiniteValues)
{
    const auto a1Key = key (a1, trackA);
    const auto unknown = trackA->getId() + "::nope";
    using Query = std::function<bool (const ClipGainCurveAdapter&)>;
    struct Case
    {
        const char* name;
        Query query;
        bool expected;
    };
    // The lambdas capture the keys by reference, so the table must not outlive this test body.
    const Case cases[] = {
        {"delete at start", [&] (auto& a) { return a.canDeletePoint (a1Key, 1000); }, true},
        {"delete at last", [&] (auto& a) { return a.canDeletePoint (a1Key, 1999); }, true},
        {"delete at end", [&] (auto& a) { return a.canDeletePoint (a1Key, 2000); }, false},
        {"delete before", [&] (auto& a) { return a.canDeletePoint (a1Key, 999); }, false},
        {"delete unknown clip", [&] (auto& a) { return a.canDeletePoint (unknown, 1500); }, false},
        {"delete bad id", [&] (auto& a) { return a.canDeletePoint ("nokey", 1500); }, false},
        {"insert inside", [&] (auto& a) { return a.canInsertPoint (a1Key, 1500, 0.5f); }, true},
        {"insert at end", [&] (auto& a) { return a.canInsertPoint (a1Key, 2000, 0.5f); }, false},
        {"insert NaN", [&] (auto& a) { return a.canInsertPoint (a1Key, 1500, notANumber); }, false},
        {"insert infinite", [&] (auto& a) { return a.canInsertPoint (a1Key, 1500, INFINITY); }, false},
        {"move inside", [&] (auto& a) { return a.canMovePoint (a1Key, 1000, 1999, 0.5f); }, true},
        {"move to end", [&] (auto& a) { return a.canMovePoint (a1Key, 1500, 2000, 0.5f); }, false},
        {"move from before", [&] (auto& a) { return a.canMovePoint (a1Key, 999, 1500, 0.5f); }, false},
        {"move NaN", [&] (auto& a) { return a.canMovePoint (a1Key, 1500, 1500, notANumber); }, false},
        {"segment open", [&] (auto& a) { return a.canMoveSegment (a1Key, 1000, std::nullopt, 0.1f); }, true},
        {"segment to last", [&] (auto& a) { return a.canMoveSegment (a1Key, 1000, 1999, -0.1f); }, true},
        {"segment to end", [&] (auto& a) { return a.canMoveSegment (a1Key, 1000, 2000, 0.1f); }, false},
        {"segment reversed", [&] (auto& a) { return a.canMoveSegment (a1Key, 1500, 1500, 0.1f); }, false},
        {"segment start at end", [&] (auto& a) { return a.canMoveSegment (a1Key, 2000, std::nullopt, 0.1f); }, false},
        {"segment NaN", [&] (auto& a) { return a.canMoveSegment (a1Key, 1000, 1999, notANumber); }, false},
        {"segment unknown clip", [&] (auto& a) { return a.canMoveSegment (unknown, 1000, 1999, 0.1f); }, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.query (*adapterA), c.expected) << c.name;
}

// Runs each kind of edit from the same starting curve and checks the step name, the result, the
// untouched clips and the undo.
TEST_F (ClipGainCurveAdapterTest, EachEditIsOneNamedUndoStepOnItsOwnClip)
{
    using Edit = std::function<bool (ClipGainCurveAdapter&, const juce::String&)>;
    struct Case
    {
        const char* step;
        Edit run;
        GainPoints after;
    };
    // All values are exact in binary, so the curves can be compared with ==. The segment case adds
    // 0.25 to both ends: 0.25 becomes 0.5 and 0.5 becomes 0.75.
    const Case cases[] = {
        {"Insert Clip Gain Point",
         [] (auto& a, auto& id) { return a.insertPoint (id, 1500, 0.75f); },
         {{1000, 0.25f}, {1500, 0.75f}, {1999, 0.5f}}},
        {"Delete Clip Gain Point", [] (auto& a, auto& id) { return a.deletePoint (id, 1999); }, {{1000, 0.25f}}},
        {"Move Clip Gain Point",
         [] (auto& a, auto& id) { return a.movePoint (id, 1999, 1800, 0.875f); },
         {{1000, 0.25f}, {1800, 0.875f}}},
        {"Move Clip Gain Segment Value",
         [] (auto& a, auto& id) { return a.moveSegment (id, 1000, std::optional<int64_t> (1999), 0.25f); },
         {{1000, 0.5f}, {1999, 0.75f}}},
    };
    for (const auto& c : cases)
    {
        setPoints (*a1, {{1000, 0.25f}, {1999, 0.5f}});
        const auto otherA2 = pointsOf (*a2);
        const auto otherB1 = pointsOf (*b1);
        // Cleared after the points are set, so the list checked below can hold only the step of
        // the edit under test and nothing from the previous case.
        edit.getUndoManager().clearUndoHistory();

        EXPECT_TRUE (c.run (*adapterA, key (a1, trackA))) << c.step;
        EXPECT_EQ (undoSteps(), juce::StringArray (c.step)) << c.step;
        EXPECT_EQ (pointsOf (*a1), c.after) << c.step;
        EXPECT_EQ (pointsOf (*a2), otherA2) << c.step;
        EXPECT_EQ (pointsOf (*b1), otherB1) << c.step;

        edit.getUndoManager().undo();
        EXPECT_EQ (pointsOf (*a1), (GainPoints {{1000, 0.25f}, {1999, 0.5f}})) << c.step;
    }
}

// An edit that finds no target, or that would shift by 0, returns false and must not open an undo
// step the user would then have to step through.
TEST_F (ClipGainCurveAdapterTest, EditsThatChangeNothingLeaveNoStep)
{
    setPoints (*a1, {{1000, 0.2f}, {1999, 0.6f}});
    const auto id = key (a1, trackA);
    EXPECT_FALSE (adapterA->deletePoint (id, 1500));                            // no point there
    EXPECT_FALSE (adapterA->movePoint (id, 1500, 1600, 0.5f));                  // no point there
    EXPECT_FALSE (adapterA->insertPoint ("nokey", 1500, 0.5f));                 // bad id
    EXPECT_FALSE (adapterA->insertPoint (trackA->getId() + "::x", 1500, 0.5f)); // unknown clip
    EXPECT_FALSE (adapterA->moveSegment (id, 1000, std::nullopt, 0.0f));
    EXPECT_TRUE (undoSteps().isEmpty());
    EXPECT_EQ (pointsOf (*a1), (GainPoints {{1000, 0.2f}, {1999, 0.6f}}));
}

TEST_F (ClipGainCurveAdapterTest, ThePreviewCoversTheClipsOfTheLaneThatOverlapTheSelection)
{
    struct Case
    {
        int64_t start, end;
        // The clips expected in the operation, in lane order, since the series ids are compared as
        // an ordered list.
        std::vector<std::shared_ptr<AudioClip>> clips;
    };
    // Both ranges are half-open, so a clip counts only if it shares at least one sample with the
    // selection. Over [1999, 3000) that is a1's sample 1999, while a2 starts exactly at the
    // excluded 3000.
    const Case cases[] = {
        {1500, 3500, {a1, a2}}, {2000, 3000, {}}, // touches a1 only at its end, a2 only at its start
        {1999, 3000, {a1}},                       // a1's last sample
        {2000, 3001, {a2}},                       // a2's first sample
        {3000, 2000, {}},                         // stored reversed: the selection is [2000, 3000]
        {0, 6000, {a1, a2}},
    };
    for (const auto& c : cases)
    {
        select (c.start, c.end);
        std::vector<juce::String> expected;
        for (const auto& clip : c.clips)
            expected.push_back (key (clip, trackA));

        const auto operation = adapterA->getPreviewOperation();
        const auto handle = adapterA->getPreviewHandle();
        // With no overlapping clip there is no operation at all, rather than one with an empty
        // list of series.
        ASSERT_EQ (operation.has_value(), ! expected.empty()) << c.start << ".." << c.end;
        EXPECT_EQ (handle.has_value(), ! expected.empty()) << c.start << ".." << c.end;
        if (operation.has_value())
        {
            EXPECT_EQ (operation->kind, CurveEditorAdapter::PreviewOperation::Kind::RangeOffset);
            EXPECT_EQ (operation->seriesIds, expected) << c.start << ".." << c.end;
            EXPECT_EQ (operation->startSample, std::min (c.start, c.end));
            EXPECT_EQ (operation->endSample, std::max (c.start, c.end));
        }
    }

    // 20 x 3 px over the middle of the selection, at 0.9 of the lane height.
    select (1500, 3500);
    // The middle of the selection is sample 2500, at 312.5 px, so a 20 px wide handle starts at
    // 302.5. A 3 px high one starting at 70.5 is centred on y = 72.
    EXPECT_EQ (adapterA->getPreviewHandle(), std::optional<juce::Rectangle<float>> ({302.5f, 70.5f, 20.0f, 3.0f}));

    edit.getEditState().clearSelectionRange();
    EXPECT_FALSE (adapterA->getPreviewOperation().has_value());
    EXPECT_FALSE (adapterA->getPreviewHandle().has_value());
}

TEST_F (ClipGainCurveAdapterTest, TheHandleMovesValuesByOneOverTheUsableHeight)
{
    select (1500, 3500);
    auto operation = *adapterA->getPreviewOperation();
    // The curve does not use the full waveform height: 4 px are taken off. A 64 px high waveform
    // would give 1/60 of the value range per pixel.
    const auto usable = viewsA[0]->getContentLayout().waveformBounds.getHeight() - 4.0f;
    EXPECT_FLOAT_EQ (adapterA->getPreviewNormalizedUnitsPerPixel (operation), 1.0f / usable);

    // A kind other than RangeOffset. The adapter answers 0 units per pixel, so a drag has no
    // effect, and refuses to start a preview.
    operation.kind = (CurveEditorAdapter::PreviewOperation::Kind) 1;
    EXPECT_EQ (adapterA->getPreviewNormalizedUnitsPerPixel (operation), 0.0f);
    EXPECT_FALSE (adapterA->canStartPreview (operation));

    operation.kind = CurveEditorAdapter::PreviewOperation::Kind::RangeOffset;
    viewsA[0]->setBounds (125, 0, 125, 0); // a first series without height
    EXPECT_EQ (adapterA->getPreviewNormalizedUnitsPerPixel (operation), 0.0f);

    // Without any view there is no height to divide by, and the result is again 0.
    viewsA.clear();
    EXPECT_EQ (adapterA->getPreviewNormalizedUnitsPerPixel (operation), 0.0f);
}

// Each case spoils one property of an otherwise valid operation. beginPreview must refuse it by
// itself, without relying on the caller to have asked canStartPreview first.
TEST_F (ClipGainCurveAdapterTest, StartingAPreviewNeedsARangeAndAClipThatExists)
{
    select (1500, 3500);
    const auto valid = *adapterA->getPreviewOperation();
    struct Case
    {
        const char* name;
        std::function<void (CurveEditorAdapter::PreviewOperation&)> change;
    };
    const Case cases[] = {
        {"empty range", [] (auto& op) { op.endSample = op.startSample; }},
        {"reversed range", [] (auto& op) { std::swap (op.startSample, op.endSample); }},
        {"no series", [] (auto& op) { op.seriesIds.clear(); }},
        {"unknown clips",
         [&] (auto& op) {
             // One well-formed id whose clip does not exist and one that cannot be parsed, so no
             // series is left to preview.
             op.seriesIds = {trackA->getId() + "::gone", "nokey"};
         }},
    };
    for (const auto& c : cases)
    {
        auto operation = valid;
        c.change (operation);
        EXPECT_FALSE (adapterA->canStartPreview (operation)) << c.name;
        EXPECT_FALSE (adapterA->beginPreview (operation)) << c.name;
        EXPECT_FALSE (adapterA->hasActivePreview()) << c.name;
    }
    // A refused start must not notify the store's listeners, and the commit after it has no
    // session to write.
    EXPECT_TRUE (recorder.calls.empty());
    EXPECT_FALSE (adapterA->commitPreview());
    EXPECT_TRUE (undoSteps().isEmpty());
}

// Follows one whole session: begin captures the curves, updates publish offset copies through the
// store, and commit writes the last offset to both clips as a single undo step.
TEST_F (ClipGainCurveAdapterTest, APreviewShowsTheOffsetFromTheCapturedCurvesAndCommitsItOnce)
{
    setPoints (*a1, {{1000, 0.5f}, {1999, 0.5f}});
    setPoints (*a2, {{3000, 0.5f}, {4999, 0.5f}});
    select (1500, 3500);
    const auto operation = *adapterA->getPreviewOperation();
    const auto a1Key = key (a1, trackA), a2Key = key (a2, trackA);

    ASSERT_TRUE (adapterA->beginPreview (operation));
    // Beginning already publishes the preview at offset 0, which accounts for the first
    // notification.
    ASSERT_EQ (recorder.calls.size(), 1u);
    EXPECT_EQ (recorder.calls[0], (CurveEditorPreviewStore::SeriesIdSet {a1Key, a2Key}));
    // Offset 0 anchors the range's edges but draws the same curve.
    EXPECT_EQ (asPairs (*adapterA->getPreviewRenderPoints (a1Key)),
               (GainPoints {{1000, 0.5f}, {1499, 0.5f}, {1500, 0.5f}, {1999, 0.5f}}));
    EXPECT_FALSE (adapterA->getPreviewRenderPoints (key (b1, trackB)).has_value());
    // Adapter B has no points for b1 either, because the operation names only clips of lane A.
    EXPECT_FALSE (adapterB->getPreviewRenderPoints (key (b1, trackB)).has_value());

    // Updates never accumulate: each starts from the curves captured at the start.
    for (const auto offset : {0.25f, -0.125f, 0.25f})
        adapterA->updatePreview ({offset});
    // One notification from the start plus one for each of the three updates.
    EXPECT_EQ (recorder.calls.size(), 4u);
    // Only samples from 1500 on are raised, and the anchor at 1499 keeps the part before it flat.
    // The last offset alone gives 0.5 + 0.25 = 0.75; adding up all three would give 0.875.
    EXPECT_EQ (asPairs (*adapterA->getPreviewRenderPoints (a1Key)),
               (GainPoints {{1000, 0.5f}, {1499, 0.5f}, {1500, 0.75f}, {1999, 0.75f}}));
    // The selection's end is exclusive: 3499 is the last raised sample and 3500 keeps the old
    // value.
    EXPECT_EQ (asPairs (*adapterA->getPreviewRenderPoints (a2Key)),
               (GainPoints {{3000, 0.75f}, {3499, 0.75f}, {3500, 0.5f}, {4999, 0.5f}}));
    // Nothing is written while previewing.
    EXPECT_EQ (pointsOf (*a1), (GainPoints {{1000, 0.5f}, {1999, 0.5f}}));
    EXPECT_TRUE (undoSteps().isEmpty());

    EXPECT_TRUE (adapterA->commitPreview());
    EXPECT_FALSE (adapterA->hasActivePreview());
    EXPECT_FALSE (store.hasPreview());
    // Ending the session names the same series once more, so listeners learn that the preview
    // curves of both are gone.
    EXPECT_EQ (recorder.calls.back(), (CurveEditorPreviewStore::SeriesIdSet {a1Key, a2Key}));
    // Two clips changed, but there is one step, so a single undo takes back the whole drag.
    EXPECT_EQ (undoSteps(), juce::StringArray ("Offset Clip Gain Points In Range"));
    EXPECT_EQ (pointsOf (*a1), (GainPoints {{1000, 0.5f}, {1499, 0.5f}, {1500, 0.75f}, {1999, 0.75f}}));
    EXPECT_EQ (pointsOf (*a2), (GainPoints {{3000, 0.75f}, {3499, 0.75f}, {3500, 0.5f}, {4999, 0.5f}}));
    EXPECT_EQ (pointsOf (*b1), neutralPoints (*b1));
    EXPECT_FALSE (adapterA->commitPreview()); // the session is over
}

// An offset of at most 1e-6 in either direction counts as no change. Commit then returns false
// and, like a cancel, ends the session and clears the store. The cases run in one fixture, so a
// leftover session or step would show up in the next one.
TEST_F (ClipGainCurveAdapterTest, ANegligibleOrCancelledPreviewLeavesNoStepAndEmptiesTheStore)
{
    setPoints (*a1, {{1000, 0.5f}, {1999, 0.5f}});
    select (1500, 3500);
    struct Case
    {
        const char* name;
        float offset;
        bool cancel;
    };
    const Case cases[] = {{"released at 1e-6", 1.0e-6f, false},
                          {"released at -1e-6", -1.0e-6f, false},
                          {"released at 0", 0.0f, false},
                          {"cancelled", 0.5f, true}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE (adapterA->beginPreview (*adapterA->getPreviewOperation())) << c.name;
        adapterA->updatePreview ({c.offset});
        ASSERT_TRUE (store.hasPreview()) << c.name;
        // Drops the calls from begin and update, so that the count below covers only the end of
        // the session.
        recorder.calls.clear();

        if (c.cancel)
            adapterA->cancelPreview();
        else
            EXPECT_FALSE (adapterA->commitPreview()) << c.name;

        EXPECT_FALSE (store.hasPreview()) << c.name;
        EXPECT_FALSE (adapterA->hasActivePreview()) << c.name;
        // Ending the session notifies exactly once, whether it was cancelled or released without a
        // change.
        EXPECT_EQ (recorder.calls.size(), 1u) << c.name;
        EXPECT_TRUE (undoSteps().isEmpty()) << c.name;
        EXPECT_EQ (pointsOf (*a1), (GainPoints {{1000, 0.5f}, {1999, 0.5f}})) << c.name;
    }

    // Just above the threshold commits.
    ASSERT_TRUE (adapterA->beginPreview (*adapterA->getPreviewOperation()));
    adapterA->updatePreview ({2.0e-6f});
    EXPECT_TRUE (adapterA->commitPreview());
    EXPECT_EQ (undoSteps(), juce::StringArray ("Offset Clip Gain Points In Range"));
}

// The selection belongs to the edit and spans both lanes, and the store is shared too. The list of
// series in the operation is what keeps lane B's preview and commit away from lane A.
TEST_F (ClipGainCurveAdapterTest, TwoLanesUnderOneSelectionPreviewAndCommitOnlyTheirOwnClips)
{
    select (1500, 3500);
    const auto operationB = *adapterB->getPreviewOperation();
    EXPECT_EQ (operationB.seriesIds, std::vector<juce::String> {key (b1, trackB)});
    EXPECT_TRUE (adapterA->getPreviewHandle().has_value());
    EXPECT_TRUE (adapterB->getPreviewHandle().has_value());

    ASSERT_TRUE (adapterB->beginPreview (operationB));
    adapterB->updatePreview ({-0.25f});
    EXPECT_EQ (recorder.calls.back(), (CurveEditorPreviewStore::SeriesIdSet {key (b1, trackB)}));
    EXPECT_FALSE (adapterA->getPreviewRenderPoints (key (a1, trackA)).has_value());
    EXPECT_FALSE (adapterA->getPreviewRenderPoints (key (a2, trackA)).has_value());

    EXPECT_TRUE (adapterB->commitPreview());
    EXPECT_EQ (pointsOf (*a1), neutralPoints (*a1));
    EXPECT_EQ (pointsOf (*a2), neutralPoints (*a2));
    // b1 ends at 2000, so only the selection's start falls inside it: one pair of anchors at 1499
    // and 1500, and the lowered part runs to the last sample.
    EXPECT_EQ (pointsOf (*b1),
               (GainPoints {{1000, neutral}, {1499, neutral}, {1500, neutral - 0.25f}, {1999, neutral - 0.25f}}));
    EXPECT_EQ (undoSteps(), juce::StringArray ("Offset Clip Gain Points In Range"));
}

TEST_F (ClipGainCurveAdapterTest, AClipDeletedDuringAPreviewDropsOutOfItAndTheCommitSkipsIt)
{
    select (1500, 3500);
    const auto a1Key = key (a1, trackA), a2Key = key (a2, trackA);
    ASSERT_TRUE (adapterA->beginPreview (*adapterA->getPreviewOperation()));

    // Takes a1 off the track while its curve is already captured. The fixture still holds the
    // clip, so its points can be checked afterwards.
    trackA->replaceClips ({a2});
    adapterA->updatePreview ({0.125f});
    // The notification still names both series from the start of the session, although render
    // points now exist only for a2.
    EXPECT_EQ (recorder.calls.back(), (CurveEditorPreviewStore::SeriesIdSet {a1Key, a2Key}));
    EXPECT_FALSE (adapterA->getPreviewRenderPoints (a1Key).has_value());
    EXPECT_TRUE (adapterA->getPreviewRenderPoints (a2Key).has_value());

    EXPECT_TRUE (adapterA->commitPreview());
    // The removed clip must not be written to through the captured curve, even though the object
    // is still alive.
    EXPECT_EQ (pointsOf (*a1), neutralPoints (*a1));
    EXPECT_EQ (pointsOf (*a2),
               (GainPoints {{3000, neutral + 0.125f}, {3499, neutral + 0.125f}, {3500, neutral}, {4999, neutral}}));
    EXPECT_EQ (undoSteps(), juce::StringArray ("Offset Clip Gain Points In Range"));
}

TEST_F (ClipGainCurveAdapterTest, DestroyingTheAdapterDuringAPreviewCommitsNothing)
{
    select (1500, 3500);
    ASSERT_TRUE (adapterA->beginPreview (*adapterA->getPreviewOperation()));
    adapterA->updatePreview ({0.5f});
    // From here on, a recorded call could only come from the adapter's destruction.
    recorder.calls.clear();

    adapterA.reset();
    EXPECT_TRUE (recorder.calls.empty()); // the overlay cancels first; the adapter leaves the store alone
    EXPECT_TRUE (undoSteps().isEmpty());
    EXPECT_EQ (pointsOf (*a1), neutralPoints (*a1));
}
} // namespace clipgainadaptertest
