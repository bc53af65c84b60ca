/*
 * Checks the whole view from the outside: what it paints, which video name it reports, and whether
 * it survives destruction in mid-work. Nothing ticks the view here but the tests, which alternate
 * ticks with the message loop because stills arrive asynchronously. Frames are recognised by a
 * number read back from the picture.
 */
#include "Audio/Transport.h"
#include "Editing/SelectionManager.h"
#include "Editing/VideoCommands.h"
#include "Gui/GuiTestSupport.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "TestSupport.h"
#include "Video/TestMedia.h"
#include "Video/Views/VideoView.h"

#include <gtest/gtest.h>

namespace videoviewtest
{
TEST (VideoViewTest, BlackWithoutAVideoThenTheStillOfThePlayheadStretchedOverTheView)
{
    Edit edit;
    edit.getEditState().setFrameRate (25.0f);
    edit.getTransport()->frameRate = 25.0;
    edit.getTransport()->sampleRate = 48000;
    SelectionManager selection (edit);
    VideoView view (edit, selection);
    juce::StringArray names;
    view.onActiveVideoChanged ([&] (const juce::String& name) { names.add (name); });
    view.setSize (480, 270);
    view.tick();
    // Painted over white, so a view that draws nothing fails the black check below.
    auto image = guitest::paintIntoImage (view, juce::Colours::white);
    for (auto [x, y] : {std::pair {0, 0}, std::pair {479, 269}, std::pair {240, 135}})
        EXPECT_TRUE (guitest::pixelNear (image, x, y, juce::Colours::black)) << x << "," << y;

    testmedia::Spec spec;
    // 640x360 has the same 16:9 shape as the 480x270 view, so the picture can fill it without
    // bars.
    spec.width = 640;
    spec.height = 360;
    spec.frames = 50;
    AddVideoToProjectCommand add (edit);
    ASSERT_TRUE (add.run ({testmedia::cachedVideo ("view.mp4", spec), "Reel", 50, 0}));
    // At 48000 Hz and 25 fps a frame lasts 1920 samples; the video starts at 0, so sample 40320
    // shows source frame 21.
    edit.getTransport()->position = 21 * 1920;
    ASSERT_TRUE (test::pumpMessagesUntil ([&] {
        view.tick();
        return testmedia::readFrameNumber (view.getRenderer().getPicture()) == 21;
    }));
    EXPECT_EQ (names, juce::StringArray ("Reel"));
    image = guitest::paintIntoImage (view);
    EXPECT_EQ (testmedia::readFrameNumber (image), 21) << "the picture fills the view";

    for (const float scale : {1.0f, 2.0f})
    {
        juce::Image shot (juce::Image::ARGB, (int) (480 * scale), (int) (270 * scale), true);
        juce::Graphics g (shot);
        // The view keeps its 480x270 layout and only the drawing is scaled, giving 960x540 pixels
        // at 2x.
        g.addTransform (juce::AffineTransform::scale (scale));
        view.paintEntireComponent (g, false);
        EXPECT_TRUE (guitest::writePng (shot, guitest::screenshotFolder().getChildFile (scale == 1.0f ? "video-view.png" : "video-view@2x.png")));
    }
}

// Destroying the view while a still is being made: it waits for the job, and the queued
// answer finds nothing.
TEST (VideoViewTest, DestroyingTheViewWithAStillInFlightIsSafe)
{
    Edit edit;
    edit.getEditState().setFrameRate (25.0f);
    edit.getTransport()->frameRate = 25.0;
    SelectionManager selection (edit);
    AddVideoToProjectCommand add (edit);
    ASSERT_TRUE (add.run ({testmedia::cachedVideo ("view-1080.mp4", testmedia::h264 (1920, 1080, 25, 25, 50)), "Big", 50, 0}));
    for (int round = 0; round < 3; ++round)
    {
        auto view = std::make_unique<VideoView> (edit, selection);
        edit.getTransport()->position = (20 + round) * 1920;
        view->tick();
        // No messages run between the tick and this reset, so an answer already posted is
        // delivered only afterwards, by the call below. There is no expectation to check: a crash
        // is the failure.
        view.reset();
        test::runPostedMessages();
    }
}
} // namespace videoviewtest
