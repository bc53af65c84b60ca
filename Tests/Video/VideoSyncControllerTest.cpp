#include "Audio/Transport.h"
#include "Editing/CursorController.h"
#include "Editing/SelectionManager.h"
#include "Editing/VideoCommands.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "TestSupport.h"
#include "Video/TestMedia.h"
#include "Video/VideoBackend_FFmpeg.h"
#include "Video/VideoEngineCache.h"
#include "Video/Views/VideoRenderer.h"
#include "Video/Views/VideoSyncController.h"

#include <gtest/gtest.h>

namespace videosynccontrollertest
{
using namespace std::chrono_literals;

constexpr int64_t samplesPerFrame = 1920; // 48000 Hz at 25 fps

juce::File clip (const juce::String& name, int frames)
{
    testmedia::Spec spec;
    spec.frames = frames;
    return testmedia::cachedVideo (name, spec);
}

/** The controller over a renderer and a cache, ticked by hand, on an edit at 25 fps. */
class VideoSyncControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        edit.getEditState().setFrameRate (25.0f);
        edit.getEditState().setProjectSampleRate (48000.0);
        transport().frameRate = 25.0;
        transport().sampleRate = 48000;
        selection.setCursorController (&cursor);
        controller.onActiveVideoChanged ([this] (const juce::String& name) { activated.add (name); });
    }

    Transport& transport() { return *edit.getTransport(); }

    void mount (const juce::String& name, int64_t start, int64_t frames, int fileFrames)
    {
        AddVideoToProjectCommand add (edit);
        ASSERT_TRUE (add.run ({clip (name + "-" + juce::String (fileFrames) + ".mp4", fileFrames), name, frames, start}));
    }

    void setPlayhead (int64_t frame) { transport().position = frame * samplesPerFrame; }

    /** The frame number on screen, once ticking shows the expected one (or the last seen). */
    std::optional<int> tickUntilShown (int expected)
    {
        std::optional<int> shown;
        test::pumpMessagesUntil ([&] {
            controller.update();
            shown = testmedia::readFrameNumber (renderer.getPicture());
            return shown == expected;
        }, 10s);
        return shown;
    }

    /** Runs the message loop until every still asked of the cache so far has been answered
        or dropped: the cache makes its stills one at a time, in the order asked, so a still
        asked now is answered after them. It asks for one past the end of the file, which
        fails and is never kept: each call adds one job. */
    void answerTheStillsAskedSoFar (int64_t pastTheEnd)
    {
        auto answered = std::make_shared<bool> (false);
        cache.requestFrameIndex (pastTheEnd, 25.0, [answered] (const juce::Image&) { *answered = true; });
        ASSERT_TRUE (test::pumpMessagesUntil ([answered] { return *answered; }, 60s));
    }

    Edit edit;
    SelectionManager selection {edit};
    CursorController cursor {edit, selection};
    VideoRenderer renderer;
    VideoEngineCache cache;
    VideoSyncController controller {edit, selection, renderer, cache};
    juce::StringArray activated;
};

TEST_F (VideoSyncControllerTest, WithoutAVideoThePictureIsBlackAndNothingIsAsked)
{
    setPlayhead (10);
    controller.update();
    EXPECT_TRUE (renderer.getPicture().isNull());
    EXPECT_EQ (cache.getJobCount(), 0);

    mount ("A", 0, 50, 50);
    EXPECT_EQ (tickUntilShown (10), 10);
    setPlayhead (80); // past the video's end
    controller.update();
    EXPECT_TRUE (renderer.getPicture().isNull());
}

TEST_F (VideoSyncControllerTest, StoppedShowsTheExactStillOfThePlayheadOrTheSelectionEdge)
{
    mount ("A", 100, 200, 300); // timeline 100 shows source frame 0
    setPlayhead (130);
    EXPECT_EQ (tickUntilShown (30), 30);
    EXPECT_EQ (activated, juce::StringArray ("A"));

    // A committed selection: the picture follows the edge the selection manager names.
    selection.setSelectionRangeFromCommand (150 * samplesPerFrame, 170 * samplesPerFrame);
    selection.setVideoSelectionEdgeFromSamples (150 * samplesPerFrame, 170 * samplesPerFrame);
    EXPECT_EQ (tickUntilShown (70), 70);
    EXPECT_FALSE (renderer.isPlaying());
}

// A newly active file readies its decoder in the background (its opening frames decoded once)
// so that the first play finds the memory there; stopped ticks let that run to its end.
TEST_F (VideoSyncControllerTest, StoppedTicksLetTheReaderReadyTheNewFileToTheEnd)
{
    mount ("A", 0, 100, 100);
    setPlayhead (20);
    const auto* reader = dynamic_cast<const VideoBackend_FFmpeg*> (renderer.getBackend());
    ASSERT_NE (reader, nullptr);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { controller.update(); return reader->isPrimed(); }, 10s));
    EXPECT_EQ (reader->getPrimedFrameCount(), 8) << "the opening frames were cut short";
    EXPECT_FALSE (renderer.isPlaying());
}

TEST_F (VideoSyncControllerTest, PlayStartCancelsStillsAndStopAsksForTheStopFrameAgain)
{
    mount ("A", 0, 300, 300);
    setPlayhead (40);
    EXPECT_EQ (tickUntilShown (40), 40);

    // A still asked for frame 200, then playback starts at 10 before it arrives: the still
    // never replaces the playing picture.
    setPlayhead (200);
    controller.update();
    setPlayhead (10);
    transport().playing = true;
    EXPECT_EQ (tickUntilShown (10), 10);
    EXPECT_TRUE (renderer.isPlaying());
    answerTheStillsAskedSoFar (1000);
    EXPECT_EQ (testmedia::readFrameNumber (renderer.getPicture()), 10);

    // Playing frames follow the playhead from the reader's buffer.
    for (int64_t frame = 11; frame < 40; frame += 3)
    {
        setPlayhead (frame);
        EXPECT_EQ (tickUntilShown ((int) frame), frame);
    }

    // Stop at 40, whose still was shown before playback: it is asked for again.
    setPlayhead (40);
    transport().playing = false;
    const int jobsBefore = cache.getJobCount();
    const auto playingPicture = renderer.getPicture();
    EXPECT_EQ (tickUntilShown (40), 40);
    EXPECT_FALSE (renderer.isPlaying()) << "the reader thread ended";
    EXPECT_GE (cache.getJobCount(), jobsBefore) << "cancelled stills are gone from the cache";
    test::pumpMessagesUntil ([&] { controller.update(); return ! (renderer.getPicture() == playingPicture); });
    EXPECT_FALSE (renderer.getPicture() == playingPicture) << "the picture is the still, not the last played frame";
}

TEST_F (VideoSyncControllerTest, TheAdjacentVideoBecomesActiveAndNamesItself)
{
    mount ("First", 0, 50, 50);
    mount ("Second", 50, 50, 60);
    setPlayhead (49);
    EXPECT_EQ (tickUntilShown (49), 49);
    setPlayhead (55);
    EXPECT_EQ (tickUntilShown (5), 5);
    EXPECT_EQ (activated, juce::StringArray ({"First", "Second"}));
}

// A still that cannot be made (the mount is longer than the file) used to be asked again on
// every tick; now the wait doubles per failure, and a new frame is asked at once.
TEST_F (VideoSyncControllerTest, AFailingStillIsAskedAgainOnlyAfterAGrowingWait)
{
    mount ("Short", 0, 300, 20);
    setPlayhead (5);
    EXPECT_EQ (tickUntilShown (5), 5);
    setPlayhead (200);
    const int before = cache.getJobCount();
    int answeredByTheTest = 0;
    for (int tick = 0; tick < 60; ++tick)
    {
        // A still asked on a tick is answered before the next, as the view's ticks are far
        // apart.
        const int asked = cache.getJobCount();
        controller.update();
        if (cache.getJobCount() != asked)
        {
            answerTheStillsAskedSoFar (1000);
            ++answeredByTheTest;
        }
    }
    const int askedByTheController = cache.getJobCount() - before - answeredByTheTest;
    EXPECT_LE (askedByTheController, 6);
    EXPECT_GE (askedByTheController, 2) << "it is asked again";

    setPlayhead (7);
    EXPECT_EQ (tickUntilShown (7), 7);
}
} // namespace videosynccontrollertest
