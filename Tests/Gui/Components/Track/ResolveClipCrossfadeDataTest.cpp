/*
 * Looks up a clip's half of a crossfade by clip id and checks its span, direction and curve: the
 * left clip fades out up to the cut, the right clip fades in from it.
 */
#include "CrossfadeLaneFixture.h"

#include "Gui/Components/Track/ResolveClipCrossfadeData.h"

#include <gtest/gtest.h>

namespace crossfadetest
{
using ClipCrossfadeDataTest = CrossfadeLaneFixture;

TEST_F (ClipCrossfadeDataTest, EachClipGetsItsHalfOfTheCrossfade)
{
    // Distinct shapes, so that each half is seen to carry its own crossfade's.
    track->findCrossfadeById (ab)->setCurve (FadeCurveType::ExponentialIn, 3.0f);
    track->findCrossfadeById (bc)->setCurve (FadeCurveType::ExponentialOut, 1.5f);

    const auto left = resolveClipCrossfadeData (track.get(), a->getId());
    ASSERT_TRUE (left.has_value());
    EXPECT_FALSE (left->fadesIn);
    // The left half ends at the cut: 2000 - 96 = 1904.
    EXPECT_EQ (left->startSample, 1904);
    EXPECT_EQ (left->endSample, 2000);
    EXPECT_EQ (left->curve, FadeCurveType::ExponentialIn);
    EXPECT_FLOAT_EQ (left->exponent, 3.0f);

    const auto right = resolveClipCrossfadeData (track.get(), c->getId());
    ASSERT_TRUE (right.has_value());
    EXPECT_TRUE (right->fadesIn);
    // The right half starts at the cut and runs 40 samples, from 3000 to 3040.
    EXPECT_EQ (right->startSample, 3000);
    EXPECT_EQ (right->endSample, 3040);
    EXPECT_EQ (right->curve, FadeCurveType::ExponentialOut);
    EXPECT_FLOAT_EQ (right->exponent, 1.5f);
}

TEST_F (ClipCrossfadeDataTest, NothingWithoutTrackOrCrossfade)
{
    EXPECT_FALSE (resolveClipCrossfadeData (nullptr, a->getId()).has_value());
    EXPECT_FALSE (resolveClipCrossfadeData (track.get(), "no such clip").has_value());

    // Clip a takes part in no other crossfade, so it now has no half to return although the clip
    // is still there.
    track->removeCrossfadeById (ab);
    EXPECT_FALSE (resolveClipCrossfadeData (track.get(), a->getId()).has_value());
}
} // namespace crossfadetest
