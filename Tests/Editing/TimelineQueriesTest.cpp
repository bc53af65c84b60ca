/*
 * Checks two pieces of timeline editing logic on small hand-built edits: the search for the
 * nearest cut around a sample position, and the expansion of one dragged trim into the trims to
 * commit. The cut tests measure or state a timeline end, pass it into the search in both
 * directions and compare exact samples, with an empty optional for no cut. The trim tests give the
 * resolver a selection and one request, then compare the track ids and trims of the returned
 * payload. Both fixtures run the shared setup before adding clips, since their tracks live in its
 * edit.
 */
#include "Editing/TimelineQueries.h"
#include "Editing/ClipTrimCommitPayloadResolver.h"
#include "EditingTestSupport.h"

#include "Model/Video.h"
#include "Model/VideoFile.h"
#include "Model/VideoTrackState.h"

namespace
{
using TimelineQueries::findNextCutOnTrack;
using TimelineQueries::findPreviousCutOnTrack;
using TimelineQueries::getTimelineEndSample;
using CutSample = std::optional<int64_t>;

/** A: [1000, 5000) with fade-in 500 and fade-out 1000, and [6000, 9000). */
class TimelineQueriesTest : public editingtest::EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        a = addAudioTrack ("A");
        auto first = addClip (*a, 1000, 5000);
        // With fade edges counted, these lengths add cuts inside the first clip: 1000 + 500 = 1500
        // for the fade-in and 5000 - 1000 = 4000 for the fade-out.
        first->setFadeInLength (500, FadeCurveType::Linear, 2.0f);
        first->setFadeOutLength (1000, FadeCurveType::Linear, 2.0f);
        addClip (*a, 6000, 9000);
    }

    /** One video of `frames` frames at 24 fps (2000 samples a frame) with one shot over it. */
    void mountShot (int64_t frames)
    {
        Video video ("v1", std::make_shared<VideoFile> ("f1", juce::File(), "Picture"), 0, frames, 0, frames, frames);
        // The shot must be added before the video is moved into the edit. A failed ASSERT here
        // leaves only this helper, not the calling test.
        ASSERT_TRUE (video.addInitialShotIfEmpty ("Shot 1"));
        ASSERT_TRUE (edit.getVideoTrackState().addVideo (std::move (video)));
    }

    std::shared_ptr<AudioTrack> a;
};

TEST_F (TimelineQueriesTest, CutsAroundAPositionWithAndWithoutFadeEdges)
{
    const auto end = getTimelineEndSample (edit);
    ASSERT_EQ (end, 9000);

    struct Case
    {
        int64_t position;
        bool fades;
        CutSample previous;
        CutSample next;
    };
    // A cut at the position itself counts in neither direction: from 1000 the previous result is
    // the timeline start 0, not the clip start. From 0 nothing lies before, so the result is
    // empty. Position 4500 shows the switch: the previous cut is the fade-out start 4000 with fade
    // edges and the clip start 1000 without.
    for (const auto& c : {Case {5500, true, 5000, 6000}, Case {4500, true, 4000, 5000}, Case {1400, true, 1000, 1500},
                          Case {1000, true, 0, 1500}, Case {1000, false, 0, 5000}, Case {4500, false, 1000, 5000},
                          Case {0, true, std::nullopt, 1000}, Case {8999, true, 6000, 9000},
                          Case {9000, true, 6000, std::nullopt}, Case {12000, true, 9000, std::nullopt}})
    {
        SCOPED_TRACE (testing::Message() << c.position << (c.fades ? " with fade edges" : " without"));
        EXPECT_EQ (findPreviousCutOnTrack (edit, *a, c.position, end, c.fades), c.previous);
        EXPECT_EQ (findNextCutOnTrack (edit, *a, c.position, end, c.fades), c.next);
    }
}

TEST_F (TimelineQueriesTest, TheTimelineEndIsOnlyAFallbackAndAShotBeyondItWins)
{
    auto longer = addAudioTrack ("B");
    addClip (*longer, 0, 15000);
    const auto end = getTimelineEndSample (edit);
    ASSERT_EQ (end, 15000);
    // Track A has its last cut at 9000, so from 9500 the answer can only come from the timeline
    // end that track B sets.
    EXPECT_EQ (findNextCutOnTrack (edit, *a, 9500, end, false), CutSample (15000));
    EXPECT_EQ (findPreviousCutOnTrack (edit, *a, 16000, end, false), CutSample (15000));

    // B now ends at 10000. The calls below pass that number directly because `end` still holds
    // 15000.
    longer->replaceClips ({});
    addClip (*longer, 0, 10000);
    mountShot (6); // [0, 12000)
    // Both 10000 and 12000 lie ahead of 9500, and the shot's end is returned although the timeline
    // end is nearer. Searching back from 11000 the shot's end is not yet behind, so the timeline
    // end 10000 is the answer; from 13000 it is 12000.
    EXPECT_EQ (findNextCutOnTrack (edit, *a, 9500, 10000, false), CutSample (12000));
    EXPECT_EQ (findPreviousCutOnTrack (edit, *a, 11000, 10000, false), CutSample (10000));
    EXPECT_EQ (findPreviousCutOnTrack (edit, *a, 13000, 10000, false), CutSample (12000));

    // Without a frame rate the shot has no place on the timeline and gives no cut.
    edit.getEditState().setFrameRate (0.0f);
    EXPECT_EQ (findNextCutOnTrack (edit, *a, 9500, 10000, false), CutSample (10000));
}

TEST_F (TimelineQueriesTest, CrossfadeEdgesAlwaysCountAndOverlongFadesNever)
{
    auto b = addAudioTrack ("B");
    auto left = addClip (*b, 1000, 5000);
    auto right = addClip (*b, 5000, 9000, 5000);
    ASSERT_TRUE (b->applyCrossfadeFromSelection (left->getId(), right->getId(), 5000, 300));
    // The crossfade reaches 300 samples to each side of 5000, giving edges at 4700 and 5300. Both
    // are found with fade edges switched off.
    EXPECT_EQ (findNextCutOnTrack (edit, *b, 1000, 9000, false), CutSample (4700));
    EXPECT_EQ (findPreviousCutOnTrack (edit, *b, 6000, 9000, false), CutSample (5300));

    // A fade-in as long as its clip ends on the clip's end; one beyond it is no edge.
    auto c = addAudioTrack ("C");
    auto clip = addClip (*c, 1000, 2000);
    clip->setFadeInLength (1000, FadeCurveType::Linear, 2.0f);
    EXPECT_EQ (findNextCutOnTrack (edit, *c, 1000, 9000, true), CutSample (2000));
    EXPECT_EQ (findPreviousCutOnTrack (edit, *c, 2000, 9000, true), CutSample (1000));
}

TEST_F (TimelineQueriesTest, AnEditWhoseClipsEndBeforeZeroEndsAtZero)
{
    Edit empty;
    EXPECT_EQ (getTimelineEndSample (empty), 0);

    // The fixture's clips have to go first, or their end at 9000 would decide the result. With
    // -1000 as the latest clip end, the answer is held at 0.
    a->replaceClips ({});
    addClip (*a, -5000, -1000);
    EXPECT_EQ (getTimelineEndSample (edit), 0);
}

//==============================================================================
using TrimRequest = ClipTrimCommitPayloadResolver::Request;
using SelectedEntry = EditState::SelectedClipEntry;

// A comparable copy of one payload trim, so that a whole list can be checked with a single
// equality that also covers its order.
struct TrimRecord
{
    juce::String clipId;
    // 1 for a trim of the clip's head, 0 for its tail.
    int32_t edge;
    int64_t target;
    bool keepFades;
    bool operator== (const TrimRecord&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TrimRecord. Without it a failed comparison would print raw bytes.
void PrintTo (const TrimRecord& r, std::ostream* os)
{
    *os << r.clipId << " edge " << r.edge << " -> " << r.target << (r.keepFades ? " keep" : "");
}

/** C1 on T1 starts at 1000; C2 on T2 starts at 3000. */
class TrimPayloadTest : public editingtest::EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        t1 = addAudioTrack ("T1");
        t2 = addAudioTrack ("T2");
        c1 = addClip (*t1, 1000, 5000);
        c2 = addClip (*t2, 3000, 8000);
    }

    std::vector<TrimRecord> trimsOf (const ClipTrimCommitPayloadResolver::Payload& payload) const
    {
        std::vector<TrimRecord> records;
        for (const auto& t : payload.clipTrims)
            records.push_back ({t.clipId, t.edge, t.targetSample, t.keepFades});
        return records;
    }

    // Of the three flags the second marks the fade-in as selected and the third the fade-out.
    SelectedEntry fadeIn (const AudioTrack& t, const AudioClip& c) const
    {
        return {c.getId(), t.getId(), false, true, false};
    }

    std::shared_ptr<AudioTrack> t1, t2;
    std::shared_ptr<AudioClip> c1, c2;
};

TEST_F (TrimPayloadTest, SelectedFadeInsMoveTheirHeadsByTheDraggedDistance)
{
    const auto id1 = c1->getId();
    const auto id2 = c2->getId();
    // Its track exists, so it is the clip id alone that cannot be resolved.
    const SelectedEntry missing {"no-such-clip", t2->getId(), false, true, false};
    struct Case
    {
        const char* what;
        std::vector<SelectedEntry> selected;
        int64_t target;
        bool keepFades;
        std::vector<juce::String> tracks;
        std::vector<TrimRecord> trims;
    };
    // The distance is the target minus the dragged head: 1200 - 1000 = 200, which takes C2 from
    // 3000 to 3200. It is measured before a negative target is raised: -300 - 1000 = -1300 puts C2
    // at 1700, while C1 itself stops at 0.
    const Case cases[] = {
        {"both fade-ins",
         {fadeIn (*t1, *c1), fadeIn (*t2, *c2)},
         1200,
         false,
         {t1->getId(), t2->getId()},
         {{id1, 1, 1200, false}, {id2, 1, 3200, false}}},
        {"keepFades: the dragged clip alone",
         {fadeIn (*t1, *c1), fadeIn (*t2, *c2)},
         1200,
         true,
         {t1->getId()},
         {{id1, 1, 1200, true}}},
        {"only C2's fade-in: C1 is left out", {fadeIn (*t2, *c2)}, 1200, false, {t2->getId()}, {{id2, 1, 3200, false}}},
        {"no fade-in selected",
         {{id2, t2->getId(), true, false, true}},
         1200,
         false,
         {t1->getId()},
         {{id1, 1, 1200, false}}},
        {"repeats and vanished clips add nothing",
         {fadeIn (*t2, *c2), fadeIn (*t2, *c2), missing},
         1200,
         false,
         {t2->getId()},
         {{id2, 1, 3200, false}}},
        {"a negative target is raised to 0",
         {fadeIn (*t1, *c1), fadeIn (*t2, *c2)},
         -300,
         false,
         {t1->getId(), t2->getId()},
         {{id1, 1, 0, false}, {id2, 1, 1700, false}}},
        {"nothing selected", {}, -300, false, {t1->getId()}, {{id1, 1, 0, false}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto payload = ClipTrimCommitPayloadResolver::resolve (
            edit, c.selected, TrimRequest {t1->getId(), id1, c.target, true, c.keepFades});
        EXPECT_EQ (payload.trackIds, c.tracks);
        EXPECT_EQ (trimsOf (payload), c.trims);
    }
}

TEST_F (TrimPayloadTest, TailTrimsFollowSelectedFadeOutsAndMissingInputsGiveNothing)
{
    const std::vector<SelectedEntry> outs {{c1->getId(), t1->getId(), false, false, true},
                                           {c2->getId(), t2->getId(), false, true, false}};
    const auto payload =
        ClipTrimCommitPayloadResolver::resolve (edit, outs, TrimRequest {t1->getId(), c1->getId(), 4500, false, false});
    EXPECT_EQ (trimsOf (payload), (std::vector<TrimRecord> {{c1->getId(), 0, 4500, false}}))
        << "C2's fade-in does not follow a tail trim";

    // An empty track id or an empty clip id in the request yields an empty payload, whatever is
    // selected.
    EXPECT_TRUE (ClipTrimCommitPayloadResolver::resolve (edit, outs, TrimRequest {{}, c1->getId(), 10, true, false})
                     .clipTrims.empty());
    EXPECT_TRUE (ClipTrimCommitPayloadResolver::resolve (edit, outs, TrimRequest {t1->getId(), {}, 10, true, false})
                     .trackIds.empty());

    // A dragged clip that cannot be found still goes alone: the action will find nothing.
    const auto lost =
        ClipTrimCommitPayloadResolver::resolve (edit, outs, TrimRequest {t1->getId(), "gone", 10, false, false});
    // C1's fade-out is selected and would suit a tail trim, yet it is not included. Without the
    // dragged clip there is no old edge to measure a distance from, so the target 10 passes
    // through as given.
    EXPECT_EQ (trimsOf (lost), (std::vector<TrimRecord> {{"gone", 0, 10, false}}));
}

} // namespace
