/*
 * Drives the commands that mount a video, remove the one under the cursor and move it to a typed
 * timecode, all on one Edit. Videos are placed in frames while the cursor is in samples, so the
 * results depend on the conversion by the project's sample rate and frame rate. Each test mounts
 * its videos first and then checks what is left in the video track state.
 */
#include "Audio/Transport.h"
#include "Editing/VideoCommands.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/Shot.h"
#include "Model/Video.h"
#include "Model/VideoTrackState.h"

#include <gtest/gtest.h>

namespace
{
/** 48000 Hz and 25 fps: 1920 samples per frame. */
class VideoCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override { edit.getEditState().setFrameRate (25.0f); }

    AddVideoToProjectCommand::Request request (const juce::String& name, int64_t start, int64_t duration) const
    {
        // The struct takes duration before start, the reverse of the parameters here. The name
        // stays empty so that the command derives it from the file.
        return {juce::File ("/tmp/reels/" + name + ".mov"), {}, duration, start};
    }

    std::vector<juce::String> mountedNames() const
    {
        std::vector<juce::String> names;
        for (const auto& video : edit.getVideoTrackState().getVideos())
            names.push_back (video.getName());
        return names;
    }

    Edit edit;
    // The commands are built from edit and so must stay declared after it.
    AddVideoToProjectCommand add {edit};
    RemoveVideoAtCursorCommand remove {edit};
    SetVideoStartTimecodeCommand setStart {edit};
};

TEST_F (VideoCommandsTest, MountingGivesOneShotOverTheWholeVideoOrLeavesNothing)
{
    EXPECT_FALSE (add.run ({juce::File(), "x", 10, 0}));
    EXPECT_FALSE (add.run (request ("zero", 0, 0)));
    EXPECT_TRUE (mountedNames().empty());

    ASSERT_TRUE (add.run (request ("Reel1", 0, 25)));
    const auto& video = edit.getVideoTrackState().getVideos().front();
    EXPECT_EQ (video.getName(), "Reel1") << "the file name without extension";
    EXPECT_EQ (video.getTimelineInFrame(), 0);
    EXPECT_EQ (video.getTimelineOutFrame(), 25);
    ASSERT_EQ (video.getShots().size(), 1u);
    EXPECT_EQ (video.getShots().front()->getName(), "Shot 1");
    EXPECT_EQ (video.getShots().front()->getStartFrame(), 0);
    EXPECT_EQ (video.getShots().front()->getEndFrame(), 25);

    // Frames 10 to 40 would run into Reel1, which ends at 25. Reel2 below starts at exactly 25 and
    // is accepted, so the out frame is not part of the video.
    EXPECT_FALSE (add.run (request ("Overlap", 10, 30)));
    EXPECT_EQ (mountedNames(), std::vector<juce::String> {"Reel1"});

    auto named = request ("Reel2", 25, 25);
    named.name = "Second reel";
    ASSERT_TRUE (add.run (named));
    EXPECT_EQ (mountedNames(), (std::vector<juce::String> {"Reel1", "Second reel"}));
}

TEST_F (VideoCommandsTest, RemoveLooksAtTheFrameUnderTheCursorRoundedDown)
{
    ASSERT_TRUE (add.run (request ("First", 0, 25)));
    ASSERT_TRUE (add.run (request ("Second", 25, 25)));

    edit.getEditState().setCursorSample (48000); // frame 25
    // 48000 / 1920 is 25, the first frame of "Second" and just past "First".
    ASSERT_TRUE (remove.run());
    EXPECT_EQ (mountedNames(), std::vector<juce::String> {"First"});

    edit.getEditState().setCursorSample (96000); // frame 50: nothing there
    EXPECT_FALSE (remove.run());

    // The project's rate converts, whatever the transport runs at: at 44100 Hz the sample
    // 44100 is frame 25, where nothing is left, and 44099 is frame 24.
    edit.getTransport()->sampleRate = 0;
    // At 44100 Hz a frame is 1764 samples, so 44099 / 1764 is 24.99 and rounds down to the last
    // frame of "First".
    edit.getEditState().setProjectSampleRate (44100.0);
    edit.getEditState().setCursorSample (44100);
    EXPECT_FALSE (remove.run());
    edit.getEditState().setCursorSample (44099);
    ASSERT_TRUE (remove.run());
    EXPECT_TRUE (mountedNames().empty());
}

TEST_F (VideoCommandsTest, SetStartMovesTheVideoUnderTheCursorToTheTypedTimecode)
{
    ASSERT_TRUE (add.run (request ("Reel", 0, 25)));
    ASSERT_TRUE (add.run (request ("Later", 100, 25)));
    edit.getEditState().setCursorSample (0);

    EXPECT_FALSE (setStart.run ("no digits"));
    EXPECT_FALSE (setStart.run ("00:00:04:00")) << "would overlap the video at frame 100";
    EXPECT_EQ (edit.getVideoTrackState().getVideos().front().getTimelineInFrame(), 0);

    // The project's rate converts both ways, whatever the transport runs at.
    edit.getTransport()->sampleRate = 0;
    edit.getEditState().setProjectSampleRate (44100.0);
    // Two seconds and five frames are 2 * 25 + 5 = 55. The 25 frames then end at 80, clear of
    // "Later" at 100.
    ASSERT_TRUE (setStart.run ("  00:00:02:05  "));
    const auto* moved = edit.getVideoTrackState().findVideoForTimelineFrame (55);
    ASSERT_NE (moved, nullptr);
    EXPECT_EQ (moved->getName(), "Reel");
    EXPECT_EQ (moved->getTimelineInFrame(), 55);
    EXPECT_EQ (moved->getTimelineOutFrame(), 80);

    edit.getEditState().setCursorSample (48000 * 10); // frame 250: nothing there
    // The timecode is valid, but the cursor lies past both videos, so there is nothing to move.
    EXPECT_FALSE (setStart.run ("00:00:20:00"));
}

} // namespace
