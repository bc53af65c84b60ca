/*
 * Pins down how a track validates, adds, moves, trims, removes and repairs crossfades, and how
 * fades drawn from a selection interact with them. The tests also hold the track's clips by
 * pointer: the track changes those clips in place, so edges, source positions and fades can be
 * read from the pointers afterwards. A crossfade and its two clips change together or not at all,
 * so a refused operation must leave both untouched. Taking the notifications resets their count;
 * an operation that changes something gives one, and a call that changes nothing gives none.
 */
#include "AudioTrackTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace audiotracktest;

namespace
{
/** Two clips of one 3000-sample file meeting at 1000: left [0, 1000) from file sample 500,
    right [1000, 2000) from 1500, so both have 500 samples of source before and after them
    (on the left clip's far side, the right clip's material). */
class AudioTrackCrossfades : public AudioTrackTest
{
protected:
    void SetUp() override
    {
        AudioTrackTest::SetUp();
        file = makeFile (3000);
        // In both clips the file sample is the session sample + 500, so the source spans session
        // -500 to 2500. The limits in the tests below follow from this and from the session's
        // start at 0.
        left = AudioClip::create (file, 500, 0, 1000);
        right = AudioClip::create (file, 1500, 1000, 2000);
        // Leaves no notification pending, and neither does addCrossfade: the exact counts in the
        // tests build on that.
        install ({left, right});
    }

    TrackCrossfade crossfadeWithId (const juce::String& id, const juce::String& leftId, const juce::String& rightId,
                                    int64_t cut, int64_t half, float exponent = 2.0f)
    {
        TrackCrossfade crossfade (leftId, rightId, cut, half, FadeCurveType::Linear, exponent);
        crossfade.setIdForRestore (id);
        return crossfade;
    }

    /** Runs an operation that must fail and checks that it left the track exactly as it was. */
    void expectRefusedWithoutChange (const std::function<bool()>& operation)
    {
        const auto clipsBefore = recordClips (track);
        const auto crossfadesBefore = track.getCrossfades();
        // Drops notifications left from the setup, so that the count at the end belongs to the
        // operation alone.
        takeNotifications();

        EXPECT_FALSE (operation());

        EXPECT_EQ (recordClips (track), clipsBefore);
        ASSERT_EQ (track.getCrossfades().size(), crossfadesBefore.size());
        for (size_t i = 0; i < crossfadesBefore.size(); ++i)
        {
            EXPECT_EQ (track.getCrossfades()[i].getCutSample(), crossfadesBefore[i].getCutSample());
            EXPECT_EQ (track.getCrossfades()[i].getHalfLengthSamples(), crossfadesBefore[i].getHalfLengthSamples());
        }
        EXPECT_EQ (takeNotifications(), 0);
    }

    std::shared_ptr<AudioFile> file;
    // The same objects the track holds. Moving, trimming or fading them directly bypasses the
    // track, which sends no notification and repairs no crossfade until one of its own methods
    // runs.
    std::shared_ptr<AudioClip> left, right;
};

//==============================================================================
// Validation

struct ValidationCase
{
    const char* name;
    const char* id;
    const char* left; // "A", "B", "C" name the fixture's clips; anything else is used as is
    const char* right;
    // The crossfade spans cut - half to cut + half, which has to start at 0 or later and lie
    // within both sources. With cut 50 and half 100 it would start at -50; with cut 2000 and half
    // 1600 it would end at 3600, which is file sample 4100 of 4000.
    int64_t cut, half;
    float exponent;
    // 0 for a valid crossfade, otherwise the number of the first rule that fails: 2 and 3 for a
    // left or right clip that is empty or unknown, 4 for the same clip twice, 5 for clips that are
    // not neighbours, 6 for a reversed pair, 7 for a half length or cut out of range, 8 for the
    // exponent, 9 for an id in use by another pair, 10 for a pair already crossfaded under another
    // id. The numbers do not give the order of the checks: 6 is tested before 5.
    int expected;
};

class CrossfadeValidation : public AudioTrackTest, public ::testing::WithParamInterface<ValidationCase>
{
};

TEST_P (CrossfadeValidation, ReturnsTheFirstFailingRule)
{
    // Three neighbours of one 4000-sample file with 500 samples of handle around them; A-B is
    // crossfaded as "cf-ab" and B-C as "cf-bc".
    const auto source = makeFile (4000);
    auto a = AudioClip::create (source, 500, 0, 1000);
    auto b = AudioClip::create (source, 1500, 1000, 2000);
    auto c = AudioClip::create (source, 2500, 2000, 3000);
    install ({c, a, b}); // list order is not time order

    // Both crossfades are in the track before the candidate is judged; without them the id and
    // pair clashes could not arise.
    TrackCrossfade ab (a->getId(), b->getId(), 1000, 100, FadeCurveType::Linear, 2.0f);
    ab.setIdForRestore ("cf-ab");
    TrackCrossfade bc (b->getId(), c->getId(), 2000, 100, FadeCurveType::Linear, 2.0f);
    bc.setIdForRestore ("cf-bc");
    ASSERT_TRUE (track.addOrUpdateCrossfade (ab));
    ASSERT_TRUE (track.addOrUpdateCrossfade (bc));

    // Clip ids are known once the clips are made, so the table names clips by letter and this
    // looks up the id. Text such as x passes through and stands for a clip that is not there.
    const auto idFor = [&] (const char* name) -> juce::String
    {
        const juce::String text (name);
        if (text == "A")
            return a->getId();
        if (text == "B")
            return b->getId();
        if (text == "C")
            return c->getId();
        return text;
    };

    const auto& p = GetParam();
    TrackCrossfade candidate (idFor (p.left), idFor (p.right), p.cut, p.half, FadeCurveType::Linear, p.exponent);
    candidate.setIdForRestore (p.id);

    EXPECT_EQ (track.validateCrossfade (candidate), p.expected);
}

// Each row also breaks later rules, so that it shows which rule is checked first.
INSTANTIATE_TEST_SUITE_P (
    Cases, CrossfadeValidation,
    ::testing::Values (ValidationCase {"AnEmptyIdIsNeverTakenSoEmptyLeftIsFound", "", "", "B", 1000, 100, 2.0f, 2},
                       ValidationCase {"EmptyLeftBeforeEmptyRight", "0e", "", "", 1000, 100, 2.0f, 2},
                       ValidationCase {"EmptyRightBeforeZeroHalf", "0e", "A", "", 1000, 0, 2.0f, 3},
                       ValidationCase {"SameClipBeforeZeroHalf", "0e", "A", "A", 1000, 0, 2.0f, 4},
                       ValidationCase {"ZeroHalfBeforeBadExponent", "0e", "A", "B", 1000, 0, 0.0f, 7},
                       ValidationCase {"BadExponentBeforeUnknownClips", "0e", "x", "y", 1000, 100, -1.0f, 8},
                       ValidationCase {"UnknownLeftBeforeUnknownRight", "0e", "x", "y", 1000, 100, 2.0f, 2},
                       ValidationCase {"UnknownRightBeforeBadCut", "0e", "A", "y", 99999, 100, 2.0f, 3},
                       ValidationCase {"ReversedPairBeforeNotAdjacent", "0e", "C", "A", 99999, 100, 2.0f, 6},
                       ValidationCase {"NotAdjacentBeforeBadCut", "0e", "A", "C", 99999, 100, 2.0f, 5},
                       ValidationCase {"CutOutsideBoundsBeforeIdClash", "cf-ab", "B", "C", 2000, 1600, 2.0f, 7},
                       ValidationCase {"NegativeStart", "0e", "A", "B", 50, 100, 2.0f, 7},
                       ValidationCase {"IdClashBeforePairClash", "cf-ab", "B", "C", 2000, 100, 2.0f, 9},
                       ValidationCase {"PairUnderAnotherId", "0e", "A", "B", 1000, 100, 2.0f, 10},
                       ValidationCase {"ItselfIsValid", "cf-bc", "B", "C", 2000, 300, 2.0f, 0}),
    [] (const auto& info) { return std::string (info.param.name); });

// The half length and exponent are valid, so the check gets as far as looking up the left clip,
// and fails there before the right one.
TEST_F (AudioTrackCrossfades, ATrackWithoutClipsRefusesOnTheLeftClip)
{
    AudioTrack empty ("Empty");
    EXPECT_EQ (empty.validateCrossfade (TrackCrossfade ("l", "r", 1000, 100, FadeCurveType::Linear, 2.0f)), 2);
}

// Works out the range in which the cut may move for a half length of 200. The crossfade must not
// start before 0, so the lowest cut is 200; both sources end at session 2500, so the highest is
// 2500 - 200 = 2300.
TEST_F (AudioTrackCrossfades, CutBoundsFollowBothSources)
{
    const TrackCrossfade crossfade (left->getId(), right->getId(), 1000, 200, FadeCurveType::Linear, 2.0f);
    const auto bounds = resolveCrossfadeCutBounds (track, crossfade);
    ASSERT_TRUE (bounds.has_value());
    EXPECT_EQ (*bounds, std::make_pair (int64_t {200}, int64_t {2300}));

    EXPECT_FALSE (resolveCrossfadeCutBounds (
        track, TrackCrossfade (left->getId(), "missing", 1000, 200, FadeCurveType::Linear, 2.0f)));
    EXPECT_FALSE (resolveCrossfadeCutBounds (
        track, TrackCrossfade (left->getId(), right->getId(), 1000, 0, FadeCurveType::Linear, 2.0f)));
    // Half 1251 needs a cut of at least 1251 and at most 2500 - 1251 = 1249, so no cut is left.
    EXPECT_FALSE (resolveCrossfadeCutBounds (
        track, TrackCrossfade (left->getId(), right->getId(), 1000, 1251, FadeCurveType::Linear, 2.0f)));
}

//==============================================================================
// Adding

TEST_F (AudioTrackCrossfades, FiveHundredSampleHandlesTakeHalf200ButNotHalf600)
{
    // Each clip from its own 2000-sample file with 500 samples of source on either side.
    auto l = AudioClip::create (makeFile (2000), 500, 0, 1000);
    auto r = AudioClip::create (makeFile (2000), 500, 1000, 2000);
    // Set first to show that the crossfade clears the lengths at the cut but keeps the curve.
    l->setFadeOutLength (100, FadeCurveType::ExponentialIn, 3.0f);
    r->setFadeInLength (100, FadeCurveType::ExponentialOut, 3.0f);
    install ({l, r});

    // The right source starts at session 500 and the left one ends at 1500. Half 600 would span
    // 400 to 1600, while half 200 spans 800 to 1200.
    const TrackCrossfade tooLong (l->getId(), r->getId(), 1000, 600, FadeCurveType::ConstantPower, 2.0f);
    EXPECT_EQ (track.validateCrossfade (tooLong), 7);
    expectRefusedWithoutChange ([&] { return track.addOrUpdateCrossfade (tooLong); });

    const TrackCrossfade fits (l->getId(), r->getId(), 1000, 200, FadeCurveType::ConstantPower, 2.0f);
    EXPECT_TRUE (track.addOrUpdateCrossfade (fits));
    EXPECT_EQ (takeNotifications(), 1);
    EXPECT_EQ (rangesOf (track), (Ranges {{0, 1000}, {1000, 2000}}));
    EXPECT_EQ (l->getFadeOut().lengthSamples, 0);
    EXPECT_EQ (l->getFadeOut().curveType, FadeCurveType::ExponentialIn) << "the curve stays";
    EXPECT_EQ (r->getFadeIn().lengthSamples, 0);
    ASSERT_EQ (track.getCrossfades().size(), 1u);
    // The lookup returns a pointer into the track's own list, so it must not be kept across a
    // change of that list.
    EXPECT_EQ (track.findCrossfadeForClip (l->getId()), &track.getCrossfades()[0]);
    EXPECT_EQ (track.findCrossfadeForClip (r->getId()), &track.getCrossfades()[0]);

    // The same crossfade again changes nothing.
    EXPECT_FALSE (track.addOrUpdateCrossfade (fits));
    EXPECT_EQ (takeNotifications(), 0);
}

TEST_F (AudioTrackCrossfades, ASecondCrossfadeForAPairIsRefusedButSelectionReusesTheId)
{
    const auto first = addCrossfade (left, right, 1000, 100, FadeCurveType::ExponentialIn);

    // Has an id of its own, so it counts as a new crossfade for a pair that already has one, not
    // as an update.
    const TrackCrossfade second (left->getId(), right->getId(), 1000, 150, FadeCurveType::Linear, 2.0f);
    EXPECT_EQ (track.validateCrossfade (second), 10);
    EXPECT_FALSE (track.addOrUpdateCrossfade (second));
    EXPECT_EQ (takeNotifications(), 0);

    // Finds the pair's crossfade and updates it under its id, which is why this succeeds where
    // adding was refused.
    EXPECT_TRUE (track.applyCrossfadeFromSelection (left->getId(), right->getId(), 1000, 150));
    EXPECT_EQ (takeNotifications(), 1);
    ASSERT_EQ (track.getCrossfades().size(), 1u);
    const auto& updated = track.getCrossfades()[0];
    EXPECT_EQ (updated.getId(), first.getId());
    EXPECT_EQ (updated.getHalfLengthSamples(), 150);
    EXPECT_EQ (updated.getCurveType(), FadeCurveType::ExponentialIn) << "the pair's shape is kept";

    EXPECT_FALSE (track.applyCrossfadeFromSelection ("", right->getId(), 1000, 150));
    EXPECT_FALSE (track.applyCrossfadeFromSelection (left->getId(), right->getId(), 1000, 0));
}

TEST_F (AudioTrackCrossfades, SelectionMakesAConstantPowerCrossfadeForANewPair)
{
    EXPECT_TRUE (track.applyCrossfadeFromSelection (left->getId(), right->getId(), 1000, 150));
    ASSERT_EQ (track.getCrossfades().size(), 1u);
    EXPECT_EQ (track.getCrossfades()[0].getCurveType(), FadeCurveType::ConstantPower);
    EXPECT_EQ (track.getCrossfades()[0].getCurveExponent(), 2.0f);
    EXPECT_EQ (takeNotifications(), 1);
}

// The clips leave a gap from 900 to 1100. Adding pulls both edges to the cut, and the right clip's
// file start goes from 1600 back to 1500 so that its audio stays in place.
TEST_F (AudioTrackCrossfades, AddingImposesTheGeometryOnClipsThatDoNotMeet)
{
    left->trimTail (900, false);
    right->trimHead (1100, false);
    takeNotifications();

    addCrossfade (left, right, 1000, 100);
    EXPECT_EQ (rangesOf (track), (Ranges {{0, 1000}, {1000, 2000}}));
    EXPECT_EQ (right->getFileStartSample(), 1500);
}

//==============================================================================
// Moving and trimming

TEST_F (AudioTrackCrossfades, MovingTheCutClampsIntoItsBounds)
{
    const auto crossfade = addCrossfade (left, right, 1000, 200);

    EXPECT_TRUE (track.moveCrossfadeCut (crossfade.getId(), 50));
    EXPECT_EQ (takeNotifications(), 1);
    EXPECT_EQ (track.getCrossfades()[0].getCutSample(), 200) << "the lowest cut";
    EXPECT_EQ (rangesOf (track), (Ranges {{0, 200}, {200, 2000}}));
    // The head moved 1000 - 200 = 800 samples earlier, so the file start goes from 1500 to 700 and
    // the audio keeps its session position.
    EXPECT_EQ (right->getFileStartSample(), 700);

    EXPECT_FALSE (track.moveCrossfadeCut (crossfade.getId(), 200)) << "already there";
    EXPECT_FALSE (track.moveCrossfadeCut (crossfade.getId(), 100)) << "clamps to where it is";
    // A negative cut is refused outright, not clamped to the lowest one.
    EXPECT_FALSE (track.moveCrossfadeCut (crossfade.getId(), -1));
    EXPECT_FALSE (track.moveCrossfadeCut ("", 500));
    EXPECT_FALSE (track.moveCrossfadeCut ("missing", 500));
    EXPECT_EQ (takeNotifications(), 0);

    EXPECT_TRUE (track.moveCrossfadeCut (crossfade.getId(), 1200));
    EXPECT_EQ (rangesOf (track), (Ranges {{0, 1200}, {1200, 2000}}));
    EXPECT_EQ (takeNotifications(), 1);
}

// Unlike a cut, a half length out of range is refused and not clamped: 1600 would span -600 to
// 2600, past the session's start and the end of the sources at 2500. Setting the same length again
// also returns false.
TEST_F (AudioTrackCrossfades, TrimmingChangesTheHalfLength)
{
    const auto crossfade = addCrossfade (left, right, 1000, 200);

    EXPECT_TRUE (track.trimCrossfade (crossfade.getId(), 400));
    EXPECT_EQ (track.getCrossfades()[0].getHalfLengthSamples(), 400);
    EXPECT_EQ (takeNotifications(), 1);

    EXPECT_FALSE (track.trimCrossfade (crossfade.getId(), 400));
    EXPECT_FALSE (track.trimCrossfade (crossfade.getId(), 0));
    EXPECT_FALSE (track.trimCrossfade ("missing", 100));
    EXPECT_FALSE (track.trimCrossfade (crossfade.getId(), 1600)) << "beyond the handles";
    EXPECT_EQ (track.getCrossfades()[0].getHalfLengthSamples(), 400);
    EXPECT_EQ (takeNotifications(), 0);
}

TEST_F (AudioTrackCrossfades, AFailedMoveLeavesEveryClipAsItWas)
{
    const auto crossfade = addCrossfade (left, right, 1000, 200);

    // The right clip's long fade-out keeps its head trim from reaching 1500, after the left
    // clip's tail could already have been extended.
    right->setFadeOutLength (900, FadeCurveType::Linear, 2.0f);

    // 1500 lies within the cut bounds of 200 to 2300, so the refusal comes from the clips: the
    // right one would shrink to 500 samples, too short for its 900-sample fade-out.
    expectRefusedWithoutChange ([&] { return track.moveCrossfadeCut (crossfade.getId(), 1500); });
    EXPECT_EQ (track.getCrossfades()[0].getCutSample(), 1000);
}

TEST_F (AudioTrackCrossfades, AFailedTrimLeavesEveryClipAsItWas)
{
    // The outer edges are pulled in to 400 and 1500. Half 200 spans 800 to 1200 and fits between
    // them, while half 700 makes both clips grow outwards.
    left->trimHead (400, false);
    right->trimTail (1500, false);
    const auto crossfade = addCrossfade (left, right, 1000, 200);

    // Growing to 700 needs the left clip from 300 (refused: its fades do not fit) and the
    // right clip up to 1700 (possible on its own).
    left->setFadeInLength (400, FadeCurveType::Linear, 2.0f);
    left->setFadeOutLength (300, FadeCurveType::Linear, 2.0f);

    expectRefusedWithoutChange ([&] { return track.trimCrossfade (crossfade.getId(), 700); });
    EXPECT_EQ (right->getSessionEndSample(), 1500);
}

TEST_F (AudioTrackCrossfades, AFailedAddLeavesEveryClipAsItWas)
{
    right->setFadeOutLength (900, FadeCurveType::Linear, 2.0f);

    const TrackCrossfade crossfade (left->getId(), right->getId(), 1500, 200, FadeCurveType::Linear, 2.0f);
    // Validation does not look at the clips' fades, so it accepts this crossfade. The add then
    // fails on the clips, where the right one would keep 500 samples for a 900-sample fade-out.
    ASSERT_EQ (track.validateCrossfade (crossfade), 0);

    expectRefusedWithoutChange ([&] { return track.addOrUpdateCrossfade (crossfade); });
    EXPECT_TRUE (track.getCrossfades().empty());
}

// Sets the clips' edges from a crossfade that is not in the track's list. Unlike adding, it
// returns true when the edges already fit, so the result means in place, not changed.
TEST_F (AudioTrackCrossfades, RealizingTheGeometryClosesAGap)
{
    left->trimTail (900, false);
    right->trimHead (1100, false);

    const TrackCrossfade crossfade (left->getId(), right->getId(), 1000, 100, FadeCurveType::Linear, 2.0f);
    EXPECT_TRUE (track.realizeCrossfadeGeometry (crossfade));
    EXPECT_EQ (rangesOf (track), (Ranges {{0, 1000}, {1000, 2000}}));
    EXPECT_EQ (takeNotifications(), 1);

    EXPECT_TRUE (track.realizeCrossfadeGeometry (crossfade));
    EXPECT_EQ (takeNotifications(), 0) << "nothing left to change";
}

//==============================================================================
// Removal, replacement and the index

TEST_F (AudioTrackCrossfades, RemovalsNotifyOnlyWhenSomethingWentAway)
{
    const auto crossfade = addCrossfade (left, right, 1000, 100);

    EXPECT_FALSE (track.removeCrossfadeById ("missing"));
    // The pair is ordered, so left and right swapped find nothing.
    EXPECT_FALSE (track.removeCrossfadeForClipPair (right->getId(), left->getId()));
    EXPECT_EQ (takeNotifications(), 0);

    EXPECT_TRUE (track.removeCrossfadeById (crossfade.getId()));
    EXPECT_TRUE (track.getCrossfades().empty());
    EXPECT_EQ (track.findCrossfadeForClip (left->getId()), nullptr);
    EXPECT_EQ (takeNotifications(), 1);

    addCrossfade (left, right, 1000, 100);
    EXPECT_TRUE (track.removeCrossfadeForClipPair (left->getId(), right->getId()));
    EXPECT_EQ (takeNotifications(), 1);

    track.clearCrossfades();
    EXPECT_EQ (takeNotifications(), 0);
    addCrossfade (left, right, 1000, 100);
    track.clearCrossfades();
    EXPECT_TRUE (track.getCrossfades().empty());
    EXPECT_EQ (takeNotifications(), 1);
}

TEST_F (AudioTrackCrossfades, ReplacingTheListPrunesWhatIsInvalid)
{
    // Besides the valid one, two name a clip the track does not hold and one has its pair
    // reversed. They are dropped singly, without refusing the list.
    std::vector<TrackCrossfade> list {crossfadeWithId ("cee9", left->getId(), right->getId(), 1000, 100),
                                      crossfadeWithId ("0ff", left->getId(), "missing", 1000, 100),
                                      crossfadeWithId ("bad", right->getId(), left->getId(), 1000, 100),
                                      crossfadeWithId ("dead", right->getId(), "other", 1000, 100)};
    track.replaceCrossfades (list);

    EXPECT_EQ (takeNotifications(), 1);
    ASSERT_EQ (track.getCrossfades().size(), 1u);
    EXPECT_EQ (track.getCrossfades()[0].getId(), "cee9");
    // Two dropped crossfades come after the kept one and also name the right clip, so an index
    // built before the pruning would point at the wrong entry.
    EXPECT_EQ (track.findCrossfadeForClip (right->getId()), &track.getCrossfades()[0]);
    EXPECT_NE (track.findCrossfadeById ("cee9"), nullptr);
    EXPECT_EQ (track.findCrossfadeById ("0ff"), nullptr);
    EXPECT_NE (track.findCrossfadeForClipPair (left->getId(), right->getId()), nullptr);
}

// The index by clip gives one crossfade, and the later entry in the list wins. Swapping the list
// changes the answer although the times stay the same, so code that needs both sides of a clip
// cannot rely on this lookup.
TEST_F (AudioTrackCrossfades, AClipBetweenTwoCrossfadesIsIndexedUnderTheLaterOne)
{
    auto third = AudioClip::create (file, 2500, 2000, 2400);
    install ({left, right, third});
    const auto first = crossfadeWithId ("f1", left->getId(), right->getId(), 1000, 100);
    const auto second = crossfadeWithId ("5ec", right->getId(), third->getId(), 2000, 100);

    track.replaceCrossfades ({first, second});
    ASSERT_EQ (track.getCrossfades().size(), 2u);
    EXPECT_EQ (track.findCrossfadeForClip (right->getId())->getId(), "5ec");
    EXPECT_EQ (track.findCrossfadeForClip (left->getId())->getId(), "f1");

    track.replaceCrossfades ({second, first});
    EXPECT_EQ (track.findCrossfadeForClip (right->getId())->getId(), "f1");
}

//==============================================================================
// Repairs after moves

TEST_F (AudioTrackCrossfades, MovingTheRightClipAwayTurnsTheCrossfadeIntoFades)
{
    addCrossfade (left, right, 1000, 200, FadeCurveType::ExponentialOut);

    right->move (5000); // its source no longer covers the crossfade's region
    // Hands the track its own content back with the ids of the moved clips, which starts the
    // repair of their crossfades. The empty id among them does no harm.
    track.restoreMovedContent (track.getClips(), track.getCrossfades(), {right->getId(), ""});

    EXPECT_EQ (takeNotifications(), 1);
    EXPECT_TRUE (track.getCrossfades().empty());
    EXPECT_EQ (left->getFadeOut().lengthSamples, 200);
    EXPECT_EQ (left->getFadeOut().curveType, FadeCurveType::ExponentialOut);
    EXPECT_EQ (right->getFadeIn().lengthSamples, 200);
    EXPECT_EQ (right->getFadeIn().curveType, FadeCurveType::ExponentialOut);
}

TEST_F (AudioTrackCrossfades, APairMovedTogetherKeepsItsCrossfadeAtTheNewSeam)
{
    const auto crossfade = addCrossfade (left, right, 1000, 200);

    left->move (100);
    right->move (1100);
    // The entry still says 1000 when this runs. As both clips moved by 100 and still meet, the
    // repair puts the cut at the new seam, 1100, and keeps the id.
    track.restoreMovedContent (track.getClips(), track.getCrossfades(), {left->getId(), right->getId()});

    ASSERT_EQ (track.getCrossfades().size(), 1u);
    EXPECT_EQ (track.getCrossfades()[0].getId(), crossfade.getId());
    EXPECT_EQ (track.getCrossfades()[0].getCutSample(), 1100);
    EXPECT_EQ (takeNotifications(), 1);
}

TEST_F (AudioTrackCrossfades, ReconcilingNotifiesOnlyWhenACrossfadeChanged)
{
    addCrossfade (left, right, 1000, 200);

    EXPECT_FALSE (track.reconcileCrossfadesTouchingClips ({"unrelated", ""}));
    EXPECT_FALSE (track.reconcileCrossfadesTouchingClips ({}));
    EXPECT_EQ (takeNotifications(), 0);

    // Involved, but the crossfade still fits: reported, yet nothing to announce.
    EXPECT_TRUE (track.reconcileCrossfadesTouchingClips ({right->getId()}));
    EXPECT_EQ (track.getCrossfades().size(), 1u);
    EXPECT_EQ (takeNotifications(), 0);

    // Moves the clip without telling the track, so the crossfade stays in the list until the
    // reconcile call finds that it no longer fits.
    right->move (5000);
    EXPECT_TRUE (track.reconcileCrossfadesTouchingClips ({right->getId()}));
    EXPECT_TRUE (track.getCrossfades().empty());
    EXPECT_EQ (takeNotifications(), 1);
}

//==============================================================================
// Fades from a selection

TEST_F (AudioTrackCrossfades, FadeInFromSelectionTrimsTheCrossfadeOrReplacesIt)
{
    // Adding the crossfade clears this length but keeps the curve, which the clip fade picks up
    // again further down.
    right->setFadeInLength (50, FadeCurveType::ExponentialIn, 3.0f);
    const auto crossfade = addCrossfade (left, right, 1000, 200);

    // The selection reaches 1300 and the cut is at 1000, so the half length becomes 300.
    EXPECT_TRUE (track.applyFadeInFromSelection (right->getId(), 1300, AudioTrack::FadeApplicationMode::TrimCrossfade));
    EXPECT_EQ (track.getCrossfades()[0].getHalfLengthSamples(), 300);
    EXPECT_EQ (takeNotifications(), 1);

    EXPECT_FALSE (track.applyFadeInFromSelection (right->getId(), 1000, AudioTrack::FadeApplicationMode::TrimCrossfade))
        << "a half length below 1";

    // A fade on the neighbour's side of the cut: replacing the crossfade has to clear it too.
    left->setFadeOutLength (100, FadeCurveType::Linear, 2.0f);
    EXPECT_TRUE (track.applyFadeInFromSelection (right->getId(), 1300, AudioTrack::FadeApplicationMode::ClipFade));
    EXPECT_EQ (takeNotifications(), 1);
    EXPECT_TRUE (track.getCrossfades().empty());
    EXPECT_EQ (left->getFadeOut().lengthSamples, 0);
    EXPECT_EQ (right->getFadeIn().lengthSamples, 300);
    EXPECT_EQ (right->getFadeIn().curveType, FadeCurveType::ExponentialIn) << "the clip's own curve";
    EXPECT_EQ (track.findCrossfadeById (crossfade.getId()), nullptr);

    // The same fade again, and refusals: nothing changes, nobody is told.
    const auto mode = AudioTrack::FadeApplicationMode::ClipFade;
    EXPECT_FALSE (track.applyFadeInFromSelection (right->getId(), 1300, mode));
    // Refused in turn: a position past the clip's end at 2000, one at its start that gives length
    // 0, a negative one and an unknown clip.
    EXPECT_FALSE (track.applyFadeInFromSelection (right->getId(), 2001, mode));
    EXPECT_FALSE (track.applyFadeInFromSelection (right->getId(), 1000, mode));
    EXPECT_FALSE (track.applyFadeInFromSelection (right->getId(), -1, mode));
    EXPECT_FALSE (track.applyFadeInFromSelection ("missing", 1300, mode));
    // The fades would take 300 + 800 = 1100 of the clip's 1000 samples.
    right->setFadeOutLength (800, FadeCurveType::Linear, 2.0f);
    EXPECT_FALSE (track.applyFadeInFromSelection (right->getId(), 1300, mode)) << "beside the fade-out it does not fit";
    EXPECT_EQ (takeNotifications(), 0);
}

TEST_F (AudioTrackCrossfades, FadeOutFromSelectionMirrorsFadeIn)
{
    addCrossfade (left, right, 1000, 200);

    // A fade-out measures back from the cut: 1000 - 700 = 300.
    EXPECT_TRUE (track.applyFadeOutFromSelection (left->getId(), 700, AudioTrack::FadeApplicationMode::TrimCrossfade));
    EXPECT_EQ (track.getCrossfades()[0].getHalfLengthSamples(), 300);
    EXPECT_EQ (takeNotifications(), 1);

    right->setFadeInLength (100, FadeCurveType::Linear, 2.0f);
    EXPECT_TRUE (track.applyFadeOutFromSelection (left->getId(), 700, AudioTrack::FadeApplicationMode::ClipFade));
    EXPECT_TRUE (track.getCrossfades().empty());
    EXPECT_EQ (right->getFadeIn().lengthSamples, 0);
    EXPECT_EQ (left->getFadeOut().lengthSamples, 300);
    EXPECT_EQ (takeNotifications(), 1);

    EXPECT_FALSE (track.applyFadeOutFromSelection (left->getId(), 700, AudioTrack::FadeApplicationMode::ClipFade));
    EXPECT_FALSE (track.applyFadeOutFromSelection (left->getId(), 1000, AudioTrack::FadeApplicationMode::ClipFade));
    EXPECT_FALSE (track.applyFadeOutFromSelection (right->getId(), 900, AudioTrack::FadeApplicationMode::ClipFade))
        << "before the clip's start";
    EXPECT_EQ (takeNotifications(), 0);
}

// With no crossfade on that side the trim mode acts like the clip fade mode: 1250 - 1000 = 250.
TEST_F (AudioTrackCrossfades, TrimCrossfadeModeWithoutACrossfadeSetsTheClipFade)
{
    EXPECT_TRUE (track.applyFadeInFromSelection (right->getId(), 1250, AudioTrack::FadeApplicationMode::TrimCrossfade));
    EXPECT_EQ (right->getFadeIn().lengthSamples, 250);
    EXPECT_EQ (takeNotifications(), 1);
}
} // namespace
