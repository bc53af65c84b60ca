/*
 * Checks how a requested fade boundary becomes a preview. updatePreview() looks up the track and
 * clip by id, holds the requested sample inside the clip and off the opposite fade, and stores the
 * result or refuses and returns false. The fixture builds one audio track with a clip from 1000 to
 * 2000; tests reshape that clip and read the stored preview.
 */
#include "../../../Model/EditTestSupport.h"

#include "Gui/Components/Track/FadeTrimController.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace
{
using Side = FadeTrimController::FadeSide;
using Preview = FadeTrimController::FadeTrimPreview;

/** One audio track holding clip [1000, 2000) of a small WAV file. */
class FadeTrimControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Kept as a member since its id also serves as a track that exists but is not an audio
        // track.
        folderTrack = edittest::groupFolder (edit);
        track = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Audio, "A", folderTrack));
        ASSERT_NE (track, nullptr);

        const auto file = folder.getChildFile ("source.wav");
        ASSERT_TRUE (test::writeFloatWavFile (file, 1, 4096, 48000.0, [] (int, juce::int64) { return 0.25f; }));
        clip = AudioClip::create (AudioFile::get (file), 0, 1000, 2000);
        ASSERT_NE (clip, nullptr);
        track->replaceClips ({clip});
    }

    /** Fades of these lengths, then the end moved without any check (a clip a damaged
        project could hold). */
    void shapeClip (int64_t fadeIn, int64_t fadeOut, int64_t end)
    {
        // Full length and zero fades come first, so that what an earlier case left behind cannot
        // limit the new lengths. The end moves last: a fade-out of 800 fits the 1000-sample clip,
        // and an end of 1500 then puts its start at 700, before the clip.
        clip->setSessionEndSample (2000);
        clip->setFadeInLength (0, FadeCurveType::Linear, 2.0f);
        clip->setFadeOutLength (0, FadeCurveType::Linear, 2.0f);
        clip->setFadeInLength (fadeIn, FadeCurveType::Linear, 2.0f);
        clip->setFadeOutLength (fadeOut, FadeCurveType::Linear, 2.0f);
        ASSERT_EQ (clip->getFadeIn().lengthSamples, fadeIn);
        ASSERT_EQ (clip->getFadeOut().lengthSamples, fadeOut);
        clip->setSessionEndSample (end);
    }

    test::TemporaryFolder folder;
    Edit edit;
    std::shared_ptr<Track> folderTrack;
    std::shared_ptr<AudioTrack> track;
    std::shared_ptr<AudioClip> clip;
    FadeTrimController controller {edit};
};

TEST_F (FadeTrimControllerTest, BoundaryStaysInsideTheClipAndOffTheOtherFade)
{
    struct Case
    {
        const char* name;
        int64_t fadeIn, fadeOut, end;
        Side side;
        int64_t requested;
        std::optional<int64_t> target; // empty: refused
    };
    // The limit is the other fade's inner edge: 2000 - 300 = 1700 for a fade-in, 1000 + 300 = 1300
    // for a fade-out. With an end of 1500 and a fade-out of 800 that edge is 700, before the clip
    // start, so 1200 is refused, yet 1000 is accepted because it means no fade.
    const Case cases[] = {
        {"fade-in before the clip start", 0, 0, 2000, Side::FadeIn, 500, 1000},
        {"fade-in to the clip start (no fade)", 0, 0, 2000, Side::FadeIn, 1000, 1000},
        {"fade-in inside", 0, 0, 2000, Side::FadeIn, 1500, 1500},
        {"fade-in past the clip end", 0, 0, 2000, Side::FadeIn, 2500, 2000},
        {"fade-in before the fade-out", 0, 300, 2000, Side::FadeIn, 1200, 1200},
        {"fade-in into the fade-out stops at its start", 0, 300, 2000, Side::FadeIn, 1900, 1700},
        {"fade-in past the clip end with a fade-out", 0, 300, 2000, Side::FadeIn, 2500, 1700},
        {"fade-out past the clip end", 0, 0, 2000, Side::FadeOut, 2500, 2000},
        {"fade-out to the clip end (no fade)", 0, 0, 2000, Side::FadeOut, 2000, 2000},
        {"fade-out inside", 0, 0, 2000, Side::FadeOut, 1400, 1400},
        {"fade-out before the clip start", 0, 0, 2000, Side::FadeOut, 500, 1000},
        {"fade-out into the fade-in stops at its end", 300, 0, 2000, Side::FadeOut, 1100, 1300},
        {"fade-out after the fade-in", 300, 0, 2000, Side::FadeOut, 1600, 1600},
        {"fade-in where the fade-out leaves no room", 0, 800, 1500, Side::FadeIn, 1200, std::nullopt},
        {"fade-in to the start where the fade-out leaves no room", 0, 800, 1500, Side::FadeIn, 1000, 1000},
        {"fade-out where the fade-in leaves no room", 800, 0, 1500, Side::FadeOut, 1400, std::nullopt},
        {"fade-out to the end where the fade-in leaves no room", 800, 0, 1500, Side::FadeOut, 1500, 1500},
    };

    const Preview earlier {clip->getId(), track->getId(), Side::FadeOut, 1999};
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        shapeClip (testCase.fadeIn, testCase.fadeOut, testCase.end);
        controller.clearPreview();
        // The seed preview at 1999 needs the full clip; with an end of 1500 it would be cut to
        // 1500 or refused. The case's own end returns before the call under test.
        clip->setSessionEndSample (2000);
        ASSERT_TRUE (controller.updatePreview (track->getId(), clip->getId(), Side::FadeOut, 1999));
        clip->setSessionEndSample (testCase.end);

        const auto ok = controller.updatePreview (track->getId(), clip->getId(), testCase.side, testCase.requested);
        EXPECT_EQ (ok, testCase.target.has_value());
        if (testCase.target.has_value())
            EXPECT_EQ (controller.getPreview(),
                       (Preview {clip->getId(), track->getId(), testCase.side, *testCase.target}));
        else
            EXPECT_EQ (controller.getPreview(), earlier); // left as it was
    }
}

TEST_F (FadeTrimControllerTest, UnknownTrackOrClipAndEmptyClipsAreRefused)
{
    struct Case
    {
        const char* name;
        juce::String trackId, clipId;
        int64_t end;
    };
    // Each row breaks one thing. An end of 1000 equals the clip start, so the length is zero.
    const Case cases[] = {
        {"empty track id", {}, clip->getId(), 2000},
        {"unknown track", "no such track", clip->getId(), 2000},
        {"not an audio track", folderTrack->getId(), clip->getId(), 2000},
        {"unknown clip", track->getId(), "no such clip", 2000},
        {"clip without length", track->getId(), clip->getId(), 1000},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        clip->setSessionEndSample (testCase.end);
        // Sample 1500 is a valid request on the intact clip, so the id or the missing length
        // causes the refusal.
        EXPECT_FALSE (controller.updatePreview (testCase.trackId, testCase.clipId, Side::FadeIn, 1500));
        EXPECT_FALSE (controller.getPreview().has_value());
    }
}
} // namespace
