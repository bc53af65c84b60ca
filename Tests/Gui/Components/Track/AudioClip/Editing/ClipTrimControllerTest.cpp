/*
 * Asks a trim controller for previews of clips in a real edit and checks the stored preview
 * against the request, the track and the untouched clip. The first test runs a table of head and
 * tail trims with their limits, the second checks that clip gain is left out of the copy, and the
 * third checks that a refused request leaves the last good preview in place. A preview lasts until
 * a later request succeeds or clearPreview is called.
 */
#include "ClipEditingFixture.h"

#include "Automation/VolumeDbCurve.h"
#include "Gui/Components/Track/AudioClip/Editing/ClipTrimController.h"

// Trim previews built from clips of a real edit: the copy follows the edit model's trim
// rules and never changes the clip itself.

namespace cliptrimtest
{
using namespace clipeditingtest;

// A clip to create, one trim request and the range expected from it. The target is a session
// sample: the new start when head is true, otherwise the new end.
struct TrimCase
{
    const char* name;
    int64_t start, end, fileStart;
    int64_t fadeIn, fadeOut;
    int64_t target;
    bool head, trimFade;
    // A head trim shifts the file start by as much as the session start. Dragged to 5000, the head
    // of a clip ending at 2000 stops at 1998, two samples before the end, or at 1700 when fades of
    // 100 and 200 must fit. With file start 500 it can go back only to session sample 500, where
    // the file begins. A tail can reach 1000 + 16384 = 17384.
    int64_t expectedStart, expectedEnd, expectedFileStart;
};

// The file holds 16384 samples; fades are linear.
const TrimCase trimCases[] = {
    {"a tail trim inside the clip", 1000, 2000, 0, 0, 0, 1600, false, false, 1000, 1600, 0},
    {"a head trim inside the clip", 1000, 2000, 0, 0, 0, 1400, true, false, 1400, 2000, 400},
    {"a head dragged past the tail keeps the shortest clip", 1000, 2000, 0, 0, 0, 5000, true, false, 1998, 2000, 998},
    {"a head dragged past the tail keeps both fades", 1000, 2000, 0, 100, 200, 5000, true, false, 1700, 2000, 700},
    {"a tail dragged before the head keeps the shortest clip", 1000, 2000, 0, 0, 0, 0, false, false, 1000, 1002, 0},
    {"a head stops at the file's first sample", 1000, 2000, 500, 0, 0, 0, true, false, 500, 2000, 0},
    {"a tail stops after the file's last sample", 1000, 2000, 0, 0, 0, 40000, false, false, 1000, 17384, 0},
};

TEST (ClipTrimPreview, FollowsTheEditModelsTrimRulesOnACopy)
{
    for (const auto& c : trimCases)
    {
        SCOPED_TRACE (c.name);
        ClipScene scene ({TrackType::Audio, TrackType::Audio});
        // The second track gets a colour of its own, so neither a default colour nor a track index
        // of 0 could pass the checks below.
        scene.tracks[1]->setColour (juce::Colour (0xff3366ff));
        const auto id = scene.createClip (1, c.start, c.end, c.fileStart);
        const auto clip = scene.findClip (id, 1);
        ASSERT_NE (clip, nullptr);
        clip->setFadeInLength (c.fadeIn, FadeCurveType::Linear, 2.0f);
        clip->setFadeOutLength (c.fadeOut, FadeCurveType::ExponentialIn, 3.0f);

        ClipTrimController controller (scene.edit);
        EXPECT_FALSE (controller.isPreviewActive());
        ASSERT_TRUE (controller.updatePreview (scene.trackId (1), id, c.target, c.head, c.trimFade));
        ASSERT_TRUE (controller.isPreviewActive());
        // Refers to the preview stored in the controller, so it must not be used after
        // clearPreview at the end of the case.
        const auto& preview = *controller.getPreview();
        EXPECT_EQ (preview.clipId, id);
        EXPECT_EQ (preview.trackId, scene.trackId (1));
        EXPECT_EQ (preview.trackIndex, scene.displayIndex (1));
        EXPECT_EQ (preview.sessionStart, c.expectedStart);
        EXPECT_EQ (preview.sessionEnd, c.expectedEnd);
        EXPECT_EQ (preview.fileStart, c.expectedFileStart);
        EXPECT_EQ (preview.trimHead, c.head);
        EXPECT_EQ (preview.trimFade, c.trimFade);
        EXPECT_EQ (preview.colour, juce::Colour (0xff3366ff));

        ASSERT_NE (preview.clip, nullptr);
        // The copy is a separate object with its own id, while preview.clipId still names the clip
        // being trimmed.
        EXPECT_NE (preview.clip.get(), clip.get());
        EXPECT_NE (preview.clip->getId(), id);
        EXPECT_EQ (preview.clip->getSessionStartSample(), c.expectedStart);
        EXPECT_EQ (preview.clip->getSessionEndSample(), c.expectedEnd);
        EXPECT_EQ (preview.clip->getFadeIn().lengthSamples, c.fadeIn);
        EXPECT_EQ (preview.clip->getFadeOut().lengthSamples, c.fadeOut);
        // Without a fade-out the copy is expected to have the linear curve, although the clip was
        // given another one. Only the case with a length of 200 shows the curve being carried
        // over.
        EXPECT_EQ (preview.clip->getFadeOut().curveType, c.fadeOut > 0 ? FadeCurveType::ExponentialIn
                                                                        : FadeCurveType::Linear);

        // The clip itself is untouched.
        EXPECT_EQ (clip->getSessionStartSample(), c.start);
        // Compared through the pointer fetched before the request, so a change made to the clip in
        // place would show up.
        EXPECT_EQ (clip->getSessionEndSample(), c.end);
        EXPECT_EQ (clip->getFileStartSample(), c.fileStart);

        controller.clearPreview();
        EXPECT_FALSE (controller.isPreviewActive());
    }
}

TEST (ClipTrimPreview, ACopyOfAClipWithGainIsAt0dB)
{
    ClipScene scene ({TrackType::Audio});
    const auto id = scene.createClip (0, 1000, 2000);
    const auto clip = scene.findClip (id, 0);
    // A flat envelope from the clip's first sample, 1000, to its last, 1999. A gain of 6 dB is a
    // factor of about 1.995, hence the tolerance around 2.
    ClipGainEnvelope plus6;
    plus6.setClipStartSample (1000);
    plus6.setPoints ({{1000, VolumeDbCurve::dbToNormalized (6.0f)}, {1999, VolumeDbCurve::dbToNormalized (6.0f)}});
    clip->setClipGainEnvelope (plus6);
    // Proves that the gain works on the clip itself, as the check of the copy would otherwise mean
    // nothing.
    ASSERT_NEAR (clip->getClipGainLinearAtSessionSample (1500), 2.0f, 0.01f);

    ClipTrimController controller (scene.edit);
    ASSERT_TRUE (controller.updatePreview (scene.trackId (0), id, 1200, true, false));
    const auto& copy = *controller.getPreview()->clip;
    // The first sample left after the trim, one in the middle and the last one.
    for (const auto sample : {1200, 1500, 1999})
        EXPECT_FLOAT_EQ (copy.getClipGainLinearAtSessionSample (sample), 1.0f) << sample;
}

TEST (ClipTrimPreview, AFailedRequestKeepsTheLastPreview)
{
    ClipScene scene ({TrackType::Audio, TrackType::Folder});
    const auto id = scene.createClip (0, 1000, 2000);
    // This clip has an id and a place on the track but no audio file. It is added with
    // replaceClips and not by an undoable action, so the creation of the first clip stays the step
    // the later undo reverts.
    auto unresolved = AudioClip::createUnresolved ({}, 0, 3000, 4000);
    auto clips = scene.audioTrack (0)->getClips();
    clips.push_back (unresolved);
    scene.audioTrack (0)->replaceClips (clips);

    ClipTrimController controller (scene.edit);
    ASSERT_TRUE (controller.updatePreview (scene.trackId (0), id, 1500, false, false));
    // Holding the copy lets the checks below tell the same preview object from an equal one built
    // again.
    const auto kept = controller.getPreview()->clip;

    struct Request
    {
        const char* name;
        juce::String trackId, clipId;
    };
    const Request refused[] = {
        {"an unknown track", "no-such-track", id},
        {"a track that holds no clips", scene.trackId (1), id},
        {"an unknown clip", scene.trackId (0), "no-such-clip"},
        {"a clip without an audio file", scene.trackId (0), unresolved->getId()},
    };
    for (const auto& r : refused)
    {
        // buildPreview reports a refusal as an empty optional, and updatePreview reports it as
        // false. Both are tried, since neither may disturb the stored preview.
        EXPECT_FALSE (controller.buildPreview (r.trackId, r.clipId, 1200, true, false).has_value()) << r.name;
        EXPECT_FALSE (controller.updatePreview (r.trackId, r.clipId, 1200, true, false)) << r.name;
        ASSERT_TRUE (controller.isPreviewActive()) << r.name;
        EXPECT_EQ (controller.getPreview()->clip, kept) << r.name;
        // The good request moved the tail to 1500, while the refused ones ask for a head at 1200.
        // An end still at 1500 shows that nothing of them was taken over.
        EXPECT_EQ (controller.getPreview()->sessionEnd, 1500) << r.name;
    }

    // The clip disappears with an undo of its creation: the last preview stays until cleared.
    ASSERT_TRUE (scene.edit.getUndoManager().undo());
    ASSERT_EQ (scene.findClip (id, 0), nullptr);
    // The id that worked before is now unknown on its track, so the request fails like those
    // above. The preview survives because it holds its own copy and doesn't depend on the removed
    // clip.
    EXPECT_FALSE (controller.updatePreview (scene.trackId (0), id, 1200, false, false));
    ASSERT_TRUE (controller.isPreviewActive());
    EXPECT_EQ (controller.getPreview()->clipId, id);
    EXPECT_EQ (controller.getPreview()->clip, kept);
    controller.clearPreview();
    EXPECT_FALSE (controller.isPreviewActive());
}

} // namespace cliptrimtest
