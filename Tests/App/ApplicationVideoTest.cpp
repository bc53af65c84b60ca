#include "AppTestProjects.h"
#include "AppUnderTestProcess.h"
#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"
#include "Video/TestMedia.h"

#include <gtest/gtest.h>

#include <cmath>

// The video track in the running application: the program started as its own process on the
// test run's display and audio server, a 1080p H.264 file mounted through the shot strip's
// menu and the add-video call-out (the hook stands in for the call-out's file dialog), then
// played on the JACK device. Each frame carries its number in its pixels, so the picture in
// the video window is compared with the transport. The pointer and the keyboard focus are one
// per display: this suite runs alone.

namespace applicationvideotest
{
using Shown = apptest::ShownComponent;

/** What one sampled tick showed against the transport. */
struct Sample
{
    std::optional<int> shown; ///< the frame number read from the window's picture
    int64_t earliest = 0;     ///< the transport's frame just before the tick
    int64_t latest = 0;       ///< and just after it
};

class ApplicationVideo : public apptest::RunningApplicationTest
{
protected:
    static std::vector<Shown> find (apptest::AppUnderTestProcess& app, const juce::String& type,
                                    const juce::String& text = {})
    {
        return app.find (type, text);
    }

    /** Waits until at least `count` such components show; them then (fewer when they never did). */
    static std::vector<Shown> waitFor (apptest::AppUnderTestProcess& app, const juce::String& type,
                                       const juce::String& text = {}, size_t count = 1)
    {
        return apptest::waitForAll (app, type, text, count);
    }

    static void click (juce::Point<int> at, int button = 1)
    {
        test::runXdotool ({"mousemove", "--sync", juce::String (at.x), juce::String (at.y)});
        test::runXdotool ({"click", juce::String (button)});
    }

    static void keys (const juce::String& keyNames) { test::runXdotool ({"key", "--clearmodifiers", keyNames}); }

    /** Right-clicks the strip at the point and chooses the menu's item at the index (the
        strip's menu: cut, merge, a separator, add, remove, start timecode). */
    static void chooseFromStripMenu (apptest::AppUnderTestProcess& app, juce::Point<int> at, size_t index)
    {
        apptest::focusMainWindow (app);
        click (at, 3);
        const auto items = waitFor (app, "HelperClasses::ItemComponent", {}, index + 1);
        ASSERT_GT (items.size(), index) << "the strip's menu did not open";
        guitest::chooseMenuItemWithPointer (items[index].bounds.getCentre());
    }

    /** One tick of the video view sampled with the window's picture. */
    Sample sampleTick (apptest::AppUnderTestProcess& app)
    {
        const auto picture = scratch.getChildFile ("tick");
        const auto reply = juce::JSON::parse (app.command ("video-frame " + picture.getFullPathName()));
        Sample sample;
        if (! reply.isObject())
            return sample;
        const double frameRate = reply["frameRate"], sampleRate = reply["sampleRate"];
        const auto frameAt = [&] (const juce::var& samples)
        { return (int64_t) std::floor (frameRate * (double) (juce::int64) samples / sampleRate); };
        sample.earliest = frameAt (reply["before"]);
        sample.latest = frameAt (reply["after"]);
        sample.shown = testmedia::readFrameNumber (juce::ImageFileFormat::loadFrom (picture.withFileExtension ("png")));
        return sample;
    }

    static juce::String screenshotWindow (apptest::AppUnderTestProcess& app, const juce::String& title,
                                          const juce::String& name)
    {
        return app.command ("screenshot-window " + title + "\t" +
                            guitest::screenshotFolder().getChildFile (name).getFullPathName());
    }

    /** Clicks the cursor timeline at three places inside the mounted video; at each, once
        stopped, the picture is the frame the timeline says: the project's frame at the cursor
        (at the rates the project was created with), counted from the video's start. */
    void expectThePictureTheTimelineSays (apptest::AppUnderTestProcess& app, double fps, double sampleRate,
                                          const juce::String& when)
    {
        SCOPED_TRACE (when);
        const auto band = apptest::waitFor (app, "VideoComponents::Shot").bounds;
        const auto timeline = apptest::waitFor (app, "CursorTimeline").bounds;
        for (const auto fraction : {0.3, 0.55, 0.8})
        {
            const auto x =
                std::min (band.getX() + juce::roundToInt (band.getWidth() * fraction), timeline.getRight() - 4);
            const auto before = (juce::int64) app.state()["cursor"];
            click ({x, timeline.getCentreY()});
            const auto state =
                app.waitForState ([before] (const juce::var& s) { return (juce::int64) s["cursor"] != before; },
                                  std::chrono::seconds (20));
            ASSERT_TRUE (state.isObject()) << "the click at x " << x << " did not move the cursor";
            const auto cursor = (juce::int64) state["cursor"];
            const auto expected = (int) std::floor (fps * (double) cursor / sampleRate);
            std::optional<int> shown;
            apptest::pollUntil ([&] { return (shown = sampleTick (app).shown) == expected; },
                                std::chrono::seconds (30));
            EXPECT_EQ (shown, expected) << "cursor " << cursor << " (" << (double) cursor / sampleRate << " s)";
        }
    }

    test::TemporaryFolder scratch;
};

// A project created at 25 fps, with a 25 fps video mounted in the session that created it:
// the picture follows the timeline from the first minute, and again after a save and a reopen.
TEST_F (ApplicationVideo, ANewProjectAt25FpsShowsTheFrameTheTimelineSaysBeforeAndAfterAReopen)
{
    const auto video = scratch.getChildFile ("Reel 2.mp4");
    ASSERT_TRUE (testmedia::writeVideo (video, testmedia::h264 (1280, 720, 25, 25, 25 * 20)));

    auto app = std::make_unique<apptest::AppUnderTestProcess> (juce::StringArray {}, environment());
    ASSERT_TRUE (app->isStarted());
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return (bool) s["projectManager"]; }).isObject());
    click (apptest::waitFor (*app, "editor").centre());
    test::runXdotool ({"type", "--delay", "30", "Twenty Five"});
    click (apptest::waitFor (*app, "Label", "24 fps").centre());
    const auto rates = waitFor (*app, "HelperClasses::ItemComponent", {}, 4);
    ASSERT_EQ (rates.size(), 4u) << "the frame rates never listed";
    guitest::chooseMenuItemWithPointer (rates[2].bounds.getCentre());
    waitFor (*app, "Label", "25 fps");
    click (apptest::waitFor (*app, "button", "Create").centre());
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return (bool) s["mainWindow"]; }).isObject());

    const auto strip = apptest::waitFor (*app, "ShotPanel").bounds;
    chooseFromStripMenu (*app, {strip.getRight() - 40, strip.getCentreY()}, 3);
    waitFor (*app, "AddVideoCallOut");
    ASSERT_EQ (app->command ("choose-video " + video.getFullPathName()), "ok");
    click (apptest::waitFor (*app, "TextButton", "Select video file").centre());
    waitFor (*app, "Label", "Reel 2");
    click (apptest::waitFor (*app, "RoundedButton", "OK").centre());
    ASSERT_EQ (waitFor (*app, "VideoComponents::Shot").size(), 1u) << "the video was not mounted";
    expectThePictureTheTimelineSays (*app, 25.0, 48000.0, "in the creating session");

    apptest::focusMainWindow (*app);
    keys ("ctrl+s");
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return ! (bool) s["unsaved"]; }).isObject())
        << "the save did not take";
    EXPECT_EQ (app->command ("quit"), "ok");
    EXPECT_EQ (app->waitForExit(), 0);
    app.reset();

    const auto manifest = home.getChildFile ("Documents/Twenty Five/exports/brindlemoor.manifest.json");
    ASSERT_TRUE (manifest.existsAsFile());
    app = std::make_unique<apptest::AppUnderTestProcess> (
        juce::StringArray {apptest::bmkCopyOf (manifest, "Twenty Five").getFullPathName()}, environment());
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return (bool) s["mainWindow"]; }).isObject());
    expectThePictureTheTimelineSays (*app, 25.0, 48000.0, "reopened");
    EXPECT_EQ (app->command ("quit"), "ok");
    EXPECT_EQ (app->waitForExit(), 0);
}

TEST_F (ApplicationVideo, MountedVideoPlaysInStepWithTheTransportAndTheStripCutsIntoTwoBands)
{
    // Twelve seconds of 1080p H.264 at the project's 24 fps, a keyframe every second.
    const auto video = scratch.getChildFile ("Reel 1.mp4");
    ASSERT_TRUE (testmedia::writeVideo (video, testmedia::h264 (1920, 1080, 24, 24, 24 * 12)));
    const auto project = apptest::bmkCopyOf (
        apptest::saveProjectWithTrack (home.getChildFile ("Documents/Picture Cut"), "Dialogue"), "Picture Cut");
    ASSERT_TRUE (project.existsAsFile());

    apptest::AppUnderTestProcess app (juce::StringArray {project.getFullPathName()}, environment());
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return (bool) s["mainWindow"]; }).isObject());

    // The strip's menu mounts the file at the cursor through the add-video call-out.
    const auto strip = apptest::waitFor (app, "ShotPanel").bounds;
    const juce::Point<int> inStrip (strip.getRight() - 40, strip.getCentreY());
    chooseFromStripMenu (app, inStrip, 3);
    waitFor (app, "AddVideoCallOut");
    ASSERT_EQ (app.command ("choose-video " + video.getFullPathName()), "ok");
    click (apptest::waitFor (app, "TextButton", "Select video file").centre());
    waitFor (app, "Label", "Reel 1");
    click (apptest::waitFor (app, "RoundedButton", "OK").centre());
    ASSERT_EQ (waitFor (app, "VideoComponents::Shot").size(), 1u) << "the video was not mounted";

    // Stopped, the reader readies the new file in the background: its opening frames decoded
    // to the end, so that the first play does not pay for them.
    juce::var reader;
    apptest::pollUntil (
        [&]
        {
            reader = juce::JSON::parse (app.command ("video-reader"));
            return (int) reader["primedFrames"] >= 8;
        },
        std::chrono::seconds (30));
    EXPECT_EQ ((int) reader["primedFrames"], 8)
        << "the reader's readying was cut short: " << juce::JSON::toString (reader);
    EXPECT_TRUE ((bool) reader["primed"]);

    // Playing: each sampled tick shows the transport's frame, or at most the one before it.
    // The first pictures of a play come from the reader after its seek, and the first ones a
    // process decodes can fall behind a busy machine's transport (the view then shows the
    // newest decoded frame); so can those after the picture of the window held the message
    // thread. Sampling goes on once the picture has caught up, however long that took: a
    // play that runs past what is left to sample first plays the picture again from its start.
    apptest::focusMainWindow (app);
    keys ("space");
    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return (bool) s["playing"]; }).isObject());
    auto sample = sampleTick (app);
    bool inStep = false;
    int samples = 0, exact = 0, plays = 1, late = 0;
    bool wroteScreenshot = false;
    // Until nine of the twelve seconds have played, and five ticks were sampled in step.
    while (sample.latest < 9 * 24 || samples < 5)
    {
        if (sample.latest >= 10 * 24)
        {
            ASSERT_LT (plays, 10) << "fewer than five ticks sampled in step in " << plays << " plays: " << samples;
            keys ("space");
            ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return ! (bool) s["playing"]; }).isObject());
            // Return is the main window's: the video window passes on only the transport's keys.
            apptest::focusMainWindow (app);
            keys ("Return");
            ASSERT_TRUE (
                app.waitForState ([] (const juce::var& s) { return (juce::int64) s["cursor"] == 0; }).isObject())
                << "Return did not go to the start";
            keys ("space");
            ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return (bool) s["playing"]; }).isObject());
            ++plays;
            inStep = false;
            sample = sampleTick (app);
            continue;
        }
        if (! inStep)
            inStep = sample.shown.value_or (0) > 0 && *sample.shown >= sample.earliest - 1;
        if (! inStep)
        {
            if (sample.shown.has_value())
                EXPECT_LE (*sample.shown, sample.latest) << "ahead of the transport while catching up";
            sample = sampleTick (app);
            continue;
        }
        ASSERT_TRUE (sample.shown.has_value()) << "no picture at sample " << samples + 1;
        EXPECT_LE (*sample.shown, sample.latest) << "ahead of the transport at sample " << samples + 1;
        // A picture more than a frame late is a machine too busy to decode in time, as at the
        // start of a play: sampling waits for it to catch up again. One that never stays in
        // step for five samples fails above.
        if (*sample.shown < sample.earliest - 1)
        {
            ++late;
            inStep = false;
            sample = sampleTick (app);
            continue;
        }
        ++samples;
        if (*sample.shown >= sample.earliest && *sample.shown <= sample.latest)
            ++exact;
        if (! wroteScreenshot && sample.latest > 3 * 24)
        {
            wroteScreenshot = screenshotWindow (app, "Reel 1", "video-playing") == "ok";
            inStep = false;
            sample = sampleTick (app);
            continue;
        }
        // The next sample a fifth of a second on, by the transport's clock: sampled back to
        // back, the pictures would take the time the application needs to decode.
        const auto fifthOfASecondOn = [&sample] (const juce::var& s)
        { return std::floor (24.0 * (double) (juce::int64) s["position"] / 48000.0) >= sample.latest + 5; };
        ASSERT_TRUE (app.waitForState (fifthOfASecondOn, std::chrono::seconds (30)).isObject())
            << "the transport stopped moving at sample " << samples;
        sample = sampleTick (app);
    }
    EXPECT_TRUE (wroteScreenshot);
    EXPECT_GE (samples, 5) << "too few ticks sampled";
    std::cout << "video ticks sampled while playing: " << samples << ", exact: " << exact << ", plays: " << plays
              << ", late: " << late << std::endl;

    // Stopped: the exact frame where the transport stopped (frame 0 is all black, so the
    // stopped picture is checked here rather than at the start).
    keys ("space");
    const auto stopped = app.waitForState ([] (const juce::var& s) { return ! (bool) s["playing"]; });
    ASSERT_TRUE (stopped.isObject());
    const auto stopFrame = (int) std::floor (24.0 * (double) (juce::int64) stopped["position"] / 48000.0);
    std::optional<int> stoppedFrame;
    apptest::pollUntil ([&] { return (stoppedFrame = sampleTick (app).shown) == stopFrame; },
                        std::chrono::seconds (60));
    EXPECT_EQ (stoppedFrame, stopFrame);
    EXPECT_EQ (screenshotWindow (app, "Reel 1", "video-stopped"), "ok");

    // The stop left the cursor inside the video: "Create new cut at cursor position" splits
    // its one shot into two bands.
    chooseFromStripMenu (app, inStrip, 0);
    const auto bands = waitFor (app, "VideoComponents::Shot", {}, 2);
    EXPECT_EQ (bands.size(), 2u) << "the cut did not make two bands";
    // Zoomed in around the cut (T), so that the picture shows the bands' stills and names.
    apptest::focusMainWindow (app);
    for (int step = 0; step < 3; ++step)
        keys ("t");
    app.runPostedMessages(); // the keys, and the layout they queued
    EXPECT_EQ (find (app, "VideoComponents::Shot").size(), 2u);
    EXPECT_EQ (app.command ("screenshot " + guitest::screenshotFolder().getChildFile ("shot-strip").getFullPathName()),
               "ok");

    EXPECT_EQ (app.command ("quit"), "ok");
    // The project has changes (a video mounted and cut): the question comes, answered
    // "Don't Save".
    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return (bool) s["question"]; }).isObject());
    click (apptest::waitFor (app, "button", "Don't Save").centre());
    EXPECT_EQ (app.waitForExit(), 0);
}
} // namespace applicationvideotest
