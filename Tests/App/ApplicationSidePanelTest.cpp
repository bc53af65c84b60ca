#include "AppUnderTestProcess.h"
#include "Editing/TrackLifecycleCommands.h"
#include "Editing/VideoCommands.h"
#include "Gui/GuiTestSupport.h"
#include "Model/Edit.h"
#include "Persistence/Session.h"
#include "TestSupport.h"
#include "Video/TestMedia.h"

#include <gtest/gtest.h>

// The header bar and the side panel in the running application: the program started as its
// own process on the test run's display and JACK dummy device, its main window at
// 1440 x 900, driven with the real pointer and keys (xdotool). A fresh project with two group
// folders and a mounted video: Play plays and stops, "Touch" is chosen, "+ add send" makes
// the family "Reverb", its volume fader dragged while playing writes automation on every
// family track, and the current shot is renamed in place. The pointer and the keyboard focus
// are one per display: this suite runs alone.

namespace applicationsidepaneltest
{
using Shown = apptest::ShownComponent;
using apptest::waitFor;
using namespace std::chrono_literals;

class ApplicationSidePanel : public apptest::RunningApplicationTest
{
protected:
    /** A project with "Dialogue" in DIR and "Score" in MUS and a two-minute video at the start (shot
        "Shot 1"), saved in the documents folder; its ".bmk" file. */
    juce::File makeProject()
    {
        testmedia::Spec spec;
        spec.rateNumerator = 24;
        spec.frames = 24 * 120; // longer than the test plays: the cursor stays on the shot
        const auto video = scratch.getChildFile ("Reel.mp4");
        if (! testmedia::writeVideo (video, spec))
            return {};

        const auto folder = home.getChildFile ("Documents/Side Panel");
        Session session;
        session.initEmpty();
        session.setProjectDirectory (folder);
        auto& edit = session.getEdit();
        edit.getEditState().getProjectSettings().setProjectName ("Side Panel");
        std::vector<AddTracksCommand::Request> requests;
        for (const auto& [name, category] : {std::pair {"Dialogue", "DIR"}, std::pair {"Score", "MUS"}})
        {
            AddTracksCommand::Request request;
            request.count = 1;
            request.name = name;
            request.categoryKey = category;
            requests.push_back (request);
        }
        AddTracksCommand (edit, nullptr).run (requests);
        if (! AddVideoToProjectCommand (edit).run ({video, {}, spec.frames, 0}) || ! session.save())
            return {};
        const auto manifest = session.getExportDirectory().getChildFile ("brindlemoor.manifest.json");
        const auto bmk = manifest.getSiblingFile ("Side Panel.bmk");
        return manifest.copyFileTo (bmk) ? bmk : juce::File();
    }

    static void click (juce::Point<int> at)
    {
        test::runXdotool ({"mousemove", "--sync", juce::String (at.x), juce::String (at.y)});
        test::runXdotool ({"click", "1"});
    }

    static void keys (const juce::String& keyNames) { test::runXdotool ({"key", "--clearmodifiers", keyNames}); }

    /** The hook's "panels" reply, once the predicate holds (60 s at most; void when it never
        did). */
    static juce::var waitForPanels (apptest::AppUnderTestProcess& app, const std::function<bool (const juce::var&)>& holds)
    {
        juce::var panels;
        const auto held = apptest::pollUntil (
            [&]
            {
                panels = juce::JSON::parse (app.command ("panels"));
                return panels.isObject() && holds (panels);
            },
            60s);
        return held ? panels : juce::var();
    }

    static juce::Rectangle<int> parseBounds (const juce::String& text)
    {
        const auto n = juce::StringArray::fromTokens (text, " ", {});
        return {n[0].getIntValue(), n[1].getIntValue(), n[2].getIntValue(), n[3].getIntValue()};
    }

    static juce::String screenshot (apptest::AppUnderTestProcess& app, const juce::String& command,
                                    const juce::String& name)
    {
        return app.command (command + guitest::screenshotFolder().getChildFile (name).getFullPathName());
    }

    static int countPixelsNear (const juce::Image& image, juce::Colour colour)
    {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += guitest::pixelNear (image, x, y, colour, 6) ? 1 : 0;
        return count;
    }

    /** The regions of the window on its 1x picture, from the frames' outlines: the header band
        85 px with 8 px to the timeline's frame, the shot strip 60, the ruler 18, the track
        header column 220 and the side column 240, 8 px right of the timeline's frame. */
    static void measureRegions (const juce::Image& image)
    {
        ASSERT_TRUE (image.isValid());
        const auto rgb = [&image] (int x, int y) { return image.getPixelAt (x, y).getARGB() & 0xffffffu; };
        const juce::uint32 frame = 0x453f4a, sunken = 0x0d0b0e, panel = 0x1a171c;
        const auto nextRow = [&] (int x, int from, juce::uint32 colour)
        {
            for (int y = from; y < image.getHeight(); ++y)
                if (rgb (x, y) == colour)
                    return y;
            return -1;
        };
        const auto runDown = [&] (int x, int from)
        {
            int y = from;
            while (y < image.getHeight() && rgb (x, y) == rgb (x, from))
                ++y;
            return y - from;
        };

        // Down the middle of the header band: its frame's top, its bottom, the timeline's top.
        const int headerTop = nextRow (600, 0, frame);
        const int headerBottom = nextRow (600, headerTop + 1, frame);
        const int timelineTop = nextRow (600, headerBottom + 1, frame);
        ASSERT_GT (headerTop, 0);
        EXPECT_EQ (timelineTop - headerTop, 85) << "header band";
        EXPECT_EQ (timelineTop - headerBottom - 1, 8) << "gap between the frames";

        // Down the track header column: the strip's title column, then the ruler's title.
        EXPECT_EQ (rgb (150, timelineTop + 1), panel);
        EXPECT_EQ (runDown (150, timelineTop + 1), 60) << "shot strip";
        EXPECT_EQ (rgb (150, timelineTop + 61), sunken);
        EXPECT_EQ (runDown (150, timelineTop + 61), 18) << "ruler";

        // Across the shot strip: the title column (the track headers' width, its divider
        // included), then from the right the side panel's frame and the timeline's.
        const int y = timelineTop + 30;
        int x = 0;
        while (x < image.getWidth() && rgb (x, y) != frame)
            ++x;
        const int titleStart = x + 1;
        int titleEnd = titleStart;
        while (titleEnd < image.getWidth() && rgb (titleEnd, y) == panel)
            ++titleEnd;
        EXPECT_EQ (titleEnd + 1 - titleStart, 220) << "track header column";

        int right = image.getWidth() - 1;
        while (right > 0 && rgb (right, y) == sunken)
            --right;
        int sideLeft = right - 1;
        while (sideLeft > 0 && rgb (sideLeft, y) != frame)
            --sideLeft;
        int timelineRight = sideLeft - 1;
        while (timelineRight > 0 && rgb (timelineRight, y) == sunken)
            --timelineRight;
        EXPECT_EQ (right - timelineRight, 240) << "side column";
        EXPECT_EQ (sideLeft - timelineRight - 1, 8) << "gap before the side panel";
        std::cout << "[ regions  ] header band " << timelineTop - headerTop << ", shot strip " << runDown (150, timelineTop + 1)
                  << ", ruler " << runDown (150, timelineTop + 61) << ", track headers " << titleEnd + 1 - titleStart
                  << ", side column " << right - timelineRight << std::endl;
    }

    test::TemporaryFolder scratch;
};

TEST_F (ApplicationSidePanel, PlayTouchAddSendWriteWithTheFamilyFaderAndRenameTheShot)
{
    const auto project = makeProject();
    ASSERT_TRUE (project.existsAsFile());
    apptest::AppUnderTestProcess app (juce::StringArray {project.getFullPathName()}, environment());
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return (bool) s["mainWindow"]; }).isObject());
    ASSERT_EQ (app.command ("resize-main-window 1440 900"), "ok");
    waitFor (app, "AuxBusFamilyList");
    waitFor (app, "ShotContextPanel");

    // Without a window manager nothing hands the keyboard back to the main window (at the
    // start, or once a popup menu closed): a click on the header's title does, as a person's.
    apptest::focusMainWindow (app);

    // Play plays, the icon takes the accent; a second click stops.
    const auto play = waitFor (app, "ControlsPanel::SvgButton", "play").centre();
    click (play);
    const auto playing = app.waitForState ([] (const juce::var& s) { return (bool) s["playing"]; });
    ASSERT_TRUE (playing.isObject()) << "Play did not play";
    EXPECT_TRUE (app.waitForState ([&] (const juce::var& s)
                                   { return (juce::int64) s["position"] > (juce::int64) playing["position"]; })
                     .isObject())
        << "the transport does not advance";
    EXPECT_TRUE (waitForPanels (app, [] (const juce::var& p) { return (bool) p["playActive"]; }).isObject())
        << "the play icon never took the accent tint";
    const auto controls = scratch.getChildFile ("controls-playing");
    ASSERT_EQ (app.command ("screenshot-component ControlsPanel\t" + controls.getFullPathName()), "ok");
    EXPECT_GT (countPixelsNear (juce::ImageFileFormat::loadFrom (controls.withFileExtension ("png")),
                                juce::Colour (0xffd7a256)),
               40)
        << "no accent in the transport buttons while playing";
    click (play);
    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return ! (bool) s["playing"]; }).isObject());
    EXPECT_TRUE (waitForPanels (app, [] (const juce::var& p) { return ! (bool) p["playActive"]; }).isObject());

    // "Touch" from the automation panel's mode list.
    const auto automation = waitFor (app, "AutomationPanel").bounds;
    std::optional<Shown> modeList;
    for (const auto& list : app.find ("SelectableList"))
        if (automation.contains (list.bounds))
            modeList = list;
    ASSERT_TRUE (modeList.has_value());
    click (modeList->centre());
    const auto items = apptest::waitForAll (app, "HelperClasses::ItemComponent", {}, 3);
    ASSERT_EQ (items.size(), 3u) << "Read, Latch, Touch";
    guitest::chooseMenuItemWithPointer (items[2].centre());
    ASSERT_TRUE (waitForPanels (app, [] (const juce::var& p) { return p["automationMode"] == "Touch"; }).isObject());

    // "+ add send", Return: "Reverb", one aux bus track per group folder, in the rebuilt graph.
    apptest::focusMainWindow (app);
    click (waitFor (app, "RoundedButton", "+ add send").centre());
    waitFor (app, "AddAuxBusModal");
    keys ("Return");
    const auto added = waitForPanels (app, [] (const juce::var& p) { return p["families"].size() == 1; });
    ASSERT_TRUE (added.isObject()) << "no family";
    const auto family = added["families"][0];
    EXPECT_EQ (family["name"].toString(), "Reverb");
    ASSERT_EQ (family["tracks"].size(), 2) << "DIR and MUS";
    const auto graph = app.command ("graph");
    for (int i = 0; i < family["tracks"].size(); ++i)
        EXPECT_TRUE (graph.contains (family["tracks"][i]["name"].toString())) << "not in the graph: "
                                                                              << family["tracks"][i]["name"].toString();
    const int pointsBefore = family["tracks"][0]["volumePoints"];

    // Touch, playing: the family's volume fader dragged down writes on both tracks. Each step
    // of the drag waits for the transport to move on, as a hand's steps come while it plays.
    juce::int64 seenAt = 0;
    const auto playsOn = [&app, &seenAt]
    {
        const auto state = app.waitForState ([&seenAt] (const juce::var& s)
                                             { return (bool) s["playing"] && (juce::int64) s["position"] > seenAt; });
        if (state.isObject())
            seenAt = (juce::int64) state["position"];
        return state.isObject();
    };
    click (play);
    ASSERT_TRUE (playsOn()) << "Play did not play";
    const auto cap = parseBounds (waitForPanels (app, [] (const juce::var& p) { return p["volumeCap"].isString(); })
                                      ["volumeCap"].toString())
                         .getCentre();
    test::runXdotool ({"mousemove", "--sync", juce::String (cap.x), juce::String (cap.y)});
    test::runXdotool ({"mousedown", "1"});
    for (int step = 1; step <= 8; ++step)
    {
        test::runXdotool ({"mousemove", "--sync", juce::String (cap.x), juce::String (cap.y + 6 * step)});
        EXPECT_TRUE (playsOn()) << "step " << step;
    }
    test::runXdotool ({"mouseup", "1"});
    EXPECT_TRUE (playsOn()) << "stopped before the release";
    click (play);
    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return ! (bool) s["playing"]; }).isObject());
    const auto written = waitForPanels (app,
                                        [pointsBefore] (const juce::var& p)
                                        {
                                            const auto tracks = p["families"][0]["tracks"];
                                            for (int i = 0; i < tracks.size(); ++i)
                                                if ((int) tracks[i]["volumePoints"] <= pointsBefore)
                                                    return false;
                                            return tracks.size() == 2;
                                        });
    EXPECT_TRUE (written.isObject()) << "the drag wrote no automation on every family track: "
                                     << app.command ("panels");

    // The current shot, clicked, typed over and committed.
    const auto shotName = waitFor (app, "EditableText", "Shot 1");
    click (shotName.centre());
    waitFor (app, "TextEditTooltip");
    // The editor takes the focus on a later pass.
    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return s["focus"].toString() == "ControlledTextEditor"; })
                     .isObject())
        << "the shot's name editor never took the keys";
    test::runXdotool ({"type", "--delay", "30", "Opening"});
    keys ("Return");
    EXPECT_TRUE (waitForPanels (app, [] (const juce::var& p) { return p["shots"][0] == "Opening"; }).isObject())
        << app.command ("panels");
    waitFor (app, "EditableText", "Opening");

    // "Dialogue" selected: the inspector shows its sections in the pictures.
    click (waitFor (app, "Label", "Dialogue").centre());
    waitFor (app, "VolumeAndPan");
    app.runPostedMessages(); // the layout that follows the selection
    ASSERT_EQ (screenshot (app, "screenshot-main-window ", "main-window"), "ok");
    measureRegions (juce::ImageFileFormat::loadFrom (guitest::screenshotFolder().getChildFile ("main-window.png")));
    EXPECT_EQ (screenshot (app, "screenshot-component ContextualSection\t", "side-panel"), "ok");

    EXPECT_EQ (app.command ("quit"), "ok");
    if (app.waitForState ([] (const juce::var& s) { return (bool) s["question"]; }, 10s).isObject())
        click (waitFor (app, "button", "Don't Save").centre());
    EXPECT_EQ (app.waitForExit(), 0);
}
} // namespace applicationsidepaneltest
