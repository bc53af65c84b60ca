/*
 * Checks how a time selection over a track's clips becomes a fade or crossfade request, and how
 * fades already set on clips turn into segments and crossfades. The first test runs a table of
 * clip layouts on one track, emptying it before each row. The second sets fade lengths on three
 * clips and reads the resulting model. Both compare exact sample positions, so a boundary change
 * in the resolvers shows up here.
 */
#include "Editing/SelectionFadeResolvers.h"
#include "EditingTestSupport.h"

namespace
{
using Request = SelectionFadeRequest;

class SelectionFadeResolversTest : public editingtest::EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        track = addAudioTrack ("A");
    }

    std::vector<Request> resolve (int64_t start, int64_t end)
    {
        // The unknown id and the folder's id go in with the track's id, so each row also requires
        // that they add no request.
        return resolveSelectionFades (edit, {"unknown", dir->getId(), track->getId()}, {start, end});
    }

    std::shared_ptr<AudioTrack> track;
};

TEST_F (SelectionFadeResolversTest, ResolvesFadesAndCrossfadesFromTheSelection)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int64_t, int64_t>> clips;
        int64_t start, end;
        int kind; // -1 for no request
        int clip;  // index of the faded clip, or of the left clip of a crossfade
        // In the first row the seam at 100 is the cut, and the half is the shorter side of
        // selection 60 to 160, min(40, 60) = 40. The overlapping pair is cut at the midpoint of
        // selection 40 to 150, which is 95, with half 55. Plain fades leave both at 0.
        int64_t cut, half;
    };
    const Case cases[] = {
        {"butting seam", {{0, 100}, {100, 200}}, 60, 160, Request::Crossfade, 0, 100, 40},
        {"gap", {{0, 100}, {200, 300}}, 50, 250, Request::Crossfade, 0, 150, 100},
        {"clip start", {{100, 200}}, 80, 150, Request::FadeIn, 0, 0, 0},
        {"clip end", {{0, 100}}, 40, 120, Request::FadeOut, 0, 0, 0},
        {"overlap starting on a clip start", {{0, 100}, {50, 200}}, 50, 150, -1, 0, 0, 0},
        {"overlapping pair", {{0, 100}, {50, 200}}, 40, 150, Request::Crossfade, 0, 95, 55},
        {"whole clip covered", {{0, 100}, {150, 300}, {400, 500}}, 120, 320, -1, 0, 0, 0},
        {"inside one clip", {{0, 1000}}, 100, 200, -1, 0, 0, 0},
        {"zero length", {{0, 100}}, 90, 90, -1, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        track->replaceClips ({});
        // Filled in table order, so an index into `clips` also fits here; a crossfade row must
        // list its right clip directly after the left one.
        std::vector<juce::String> clipIds;
        for (const auto& [s, e] : c.clips)
            clipIds.push_back (addClip (*track, s, e, s)->getId());

        const auto requests = resolve (c.start, c.end);
        if (c.kind < 0)
        {
            EXPECT_TRUE (requests.empty());
            continue;
        }
        // A fatal assertion leaves the whole test, so `requests[0]` is not read when the list is
        // empty, but later rows do not run either.
        ASSERT_EQ (requests.size(), 1u);
        const auto& r = requests[0];
        EXPECT_EQ (r.trackId, track->getId());
        EXPECT_EQ (r.kind, c.kind);
        EXPECT_EQ (r.selectionStart, c.start);
        EXPECT_EQ (r.selectionEnd, c.end);
        EXPECT_EQ (r.cutSample, c.cut);
        EXPECT_EQ (r.halfLength, c.half);
        if (c.kind == Request::Crossfade)
        {
            EXPECT_EQ (r.leftClipId, clipIds[(size_t) c.clip]);
            EXPECT_EQ (r.rightClipId, clipIds[(size_t) c.clip + 1]);
            EXPECT_TRUE (r.clipId.isEmpty());
            const auto crossfades = resolveSelectionCrossfades (edit, {track->getId()}, {c.start, c.end});
            ASSERT_EQ (crossfades.size(), 1u);
            EXPECT_EQ (crossfades[0].cutSample, c.cut);
        }
        else
        {
            EXPECT_EQ (r.clipId, clipIds[(size_t) c.clip]);
            EXPECT_TRUE (r.leftClipId.isEmpty());
        }
    }
}

TEST_F (SelectionFadeResolversTest, FadeModelPairsButtingFades)
{
    auto left = addClip (*track, 0, 1000);
    auto right = addClip (*track, 1000, 2000, 1000);
    auto lone = addClip (*track, 3000, 4000, 3000);
    left->setFadeOutLength (200, FadeCurveType::ExponentialOut, 3.0f);
    right->setFadeInLength (100, FadeCurveType::Linear, 2.0f);
    lone->setFadeInLength (50, FadeCurveType::Linear, 2.0f);

    const auto model = buildTrackFadeModel (*track);
    ASSERT_EQ (model.segments.size(), 3u);
    EXPECT_TRUE (model.segments[0].partOfCrossfade);
    EXPECT_EQ (model.segments[0].start, 800);
    EXPECT_TRUE (model.segments[1].partOfCrossfade);
    EXPECT_FALSE (model.segments[2].partOfCrossfade);
    // The left fade starts at 1000 - 200 = 800 and the right one ends at 1000 + 100 = 1100, so the
    // crossfade spans both around the shared edge. The fade at 3000 has no clip ending there and
    // stays single.
    ASSERT_EQ (model.crossfades.size(), 1u);
    EXPECT_EQ (model.crossfades[0].outClipId, left->getId());
    EXPECT_EQ (model.crossfades[0].start, 800);
    EXPECT_EQ (model.crossfades[0].end, 1100);
    EXPECT_EQ (model.crossfades[0].cutSample, 1000);
}

} // namespace
