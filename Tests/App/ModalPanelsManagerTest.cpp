#include "ShellTestFixture.h"

#include "Gui/Components/Track/WheelForwardingViewport.h"
#include "Gui/Windows/AddVideoCallOut.h"
#include "Gui/Windows/ExportTemplateCallOut.h"
#include "TestSupport.h"
#include "Video/TestMedia.h"

#include <gtest/gtest.h>

// The main window's call-out host: one call-out at a time, replaced without notice, closed
// by its own request, kept inside the host when it shrinks, and taking every click and wheel
// turn over the host while it shows.

namespace
{
using shelltest::ShellFixture;

std::vector<RenameTracksCallOut::RowEntry> rowsNamed (int count)
{
    std::vector<RenameTracksCallOut::RowEntry> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back ({"t" + juce::String (i), "Track " + juce::String (i), TrackType::Audio, 0, {}});
    return rows;
}

TEST (ModalPanelsManager, ShowsOneCallOutAtATimeAndReplacesItWithoutNotice)
{
    ShellFixture f;
    EXPECT_FALSE (f.host.hasActiveCallOut());

    f.host.showCreateNewTrackCallOut ({});
    auto* create = f.activeAs<CreateNewTrackCallOut>();
    ASSERT_NE (create, nullptr);

    f.host.showRenameTracksCallOut ({});
    EXPECT_EQ (f.host.getActiveCallOut(), create) << "an empty rename list leaves the open call-out";

    f.host.showAddVideoCallOut (f.edit);
    EXPECT_NE (f.activeAs<AddVideoCallOut>(), nullptr) << "add-video replaces create-tracks";
    EXPECT_TRUE (f.created.empty()) << "the replaced call-out's callback is not called";
    EXPECT_EQ (f.host.getNumChildComponents(), 1) << "only the layer; the old panel is gone";

    // Escape's default action is the close request: the host is empty as soon as it ran.
    f.host.getActiveCallOut()->triggerSecondaryAction();
    EXPECT_FALSE (f.host.hasActiveCallOut());
    EXPECT_EQ (f.videoRequests, 0);
}

//==============================================================================
// A call-out's callback that shows another call-out in the host deletes the call-out that
// called it, and with it the copy of the callback it held. What runs after the replacement,
// the callback reading what it holds and the call-out's code after its call, must read no
// freed memory: the test build's address sanitizer stops the run at such a read. Each
// callback here reads what it holds again after the replacement, as the shell's callbacks
// read their `this` (held as a named capture, which the compiler reads at each use).
enum class CallOutWithCallback
{
    createTracks,
    renameTracks,
    addVideo,
    exportTemplate
};

struct CallbackReplacingItsCallOut : ::testing::TestWithParam<CallOutWithCallback>
{
    /** Shows an alert in place of the open call-out, as a command's own message would. */
    void replaceTheCallOut()
    {
        MessageCallOut::Config alert;
        alert.title = "Shown by the callback";
        host.showAlertCallOut (std::move (alert));
    }

    /** Opens the call-out under test, ready for its primary action to call its callback. */
    void open (CallOutWithCallback kind)
    {
        switch (kind)
        {
            case CallOutWithCallback::createTracks:
                host.showCreateNewTrackCallOut ({});
                break;
            case CallOutWithCallback::renameTracks:
                host.showRenameTracksCallOut ({{"t1", "Track 1", TrackType::Audio, 0, {}}});
                break;
            case CallOutWithCallback::addVideo:
            {
                host.showAddVideoCallOut (edit);
                auto* addVideo = dynamic_cast<AddVideoCallOut*> (host.getActiveCallOut());
                ASSERT_NE (addVideo, nullptr);
                testmedia::Spec spec;
                spec.frames = 25;
                spec.width = 16;
                spec.height = 16;
                const auto video = testmedia::cachedVideo ("Replaced.mp4", spec);
                addVideo->setFileChooser ([video] (std::function<void (const juce::File&)> done) { done (video); });
                addVideo->handleSelectVideoFile();
                break;
            }
            case CallOutWithCallback::exportTemplate:
            {
                auto callOut = std::make_unique<ExportTemplateCallOut> (edit);
                callOut->setDirectoryChooser ([this] (const juce::File&, std::function<void (const juce::File&)> done)
                                              { done (templates.getFolder()); });
                callOut->handleChooseDirectory();
                callOut->setExporter (
                    [shell = this] (const Edit&, const juce::File&, const juce::String&, bool, juce::String* error)
                    {
                        shell->replaceTheCallOut();
                        shell->ran.add ("export");
                        *error = "Not written";
                        return false;
                    });
                host.showModalPanel (std::move (callOut));
                break;
            }
        }
    }

    Edit edit;
    test::TemporaryFolder templates;
    juce::StringArray ran;
    ModalPanelsManager host {[shell = this] (const std::vector<AddTracksCommand::Request>& requests)
                             {
                                 shell->replaceTheCallOut();
                                 shell->ran.add ("create " + juce::String ((int) requests.size()));
                             },
                             [shell = this] (const std::vector<RenameTracksCommand::Request>& requests)
                             {
                                 shell->replaceTheCallOut();
                                 shell->ran.add ("rename " + juce::String ((int) requests.size()));
                             },
                             [shell = this] (const AddVideoToProjectCommand::Request&)
                             {
                                 shell->replaceTheCallOut();
                                 shell->ran.add ("add video");
                                 return false; // the call-out would then show why
                             }};
};

TEST_P (CallbackReplacingItsCallOut, RunsToItsEndAndLeavesTheNewCallOutShowing)
{
    host.setSize (1200, 800);
    open (GetParam());
    auto* callOut = host.getActiveCallOut();
    ASSERT_NE (callOut, nullptr);
    ASSERT_TRUE (ran.isEmpty());

    callOut->triggerPrimaryAction(); // OK, or Return

    const juce::StringArray expected[] {{"create 1"}, {"rename 1"}, {"add video"}, {"export"}};
    EXPECT_EQ (ran, expected[(int) GetParam()]);
    auto* shown = dynamic_cast<MessageCallOut*> (host.getActiveCallOut());
    ASSERT_NE (shown, nullptr) << "the call-out did not close the one its callback showed";
    EXPECT_EQ (shown->getTitle(), "Shown by the callback");
}

std::string nameOf (const ::testing::TestParamInfo<CallOutWithCallback>& info)
{
    static const char* const names[] {"CreateTracks", "RenameTracks", "AddVideo", "ExportTemplate"};
    return names[(int) info.param];
}

INSTANTIATE_TEST_SUITE_P (ModalPanelsManager, CallbackReplacingItsCallOut,
                          ::testing::Values (CallOutWithCallback::createTracks, CallOutWithCallback::renameTracks,
                                             CallOutWithCallback::addVideo, CallOutWithCallback::exportTemplate),
                          nameOf);

TEST (ModalPanelsManager, AlertsHaveOneButtonAndConfirmationsTwo)
{
    ShellFixture f;
    for (const bool confirmation : {false, true})
    {
        MessageCallOut::Config config;
        config.title = "Title";
        config.message = "Message";
        config.showSecondaryButton = ! confirmation; // the host decides
        if (confirmation)
            f.host.showConfirmationCallOut (config);
        else
            f.host.showAlertCallOut (config);
        auto* message = f.activeAs<MessageCallOut>();
        ASSERT_NE (message, nullptr);
        EXPECT_EQ (message->getSecondaryButton().isVisible(), confirmation);
    }
}

TEST (ModalPanelsManager, AnOpenCallOutStaysInsideAShrinkingHostAndFollowsHalfItsHeight)
{
    ShellFixture f;
    f.host.setSize (1000, 1200);
    f.host.showRenameTracksCallOut (rowsNamed (30)); // wants 32 + 30 x 52 + 28 + 32 = 1652 px
    auto* panel = f.host.getActiveCallOut();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (190, 300, 620, 600)) << "centred, half the host high";

    struct Case
    {
        int width, height;
        juce::Rectangle<int> expected;
    };
    const std::vector<Case> cases {
        {1000, 500, {190, 250, 620, 250}}, // the same top-left does not fit: pulled back inside
        {700, 300, {80, 150, 620, 150}},
        {300, 2400, {0, 150, 620, 1200}}, // narrower than the panel: its left edge stays visible
    };
    for (const auto& c : cases)
    {
        f.host.setSize (c.width, c.height);
        EXPECT_EQ (panel->getBounds(), c.expected) << c.width << " x " << c.height;
        EXPECT_EQ (f.host.getActiveCallOut(), panel);
    }
}

TEST (ModalPanelsManager, WhileACallOutShowsTheHostTakesEveryPointUnderItsArea)
{
    // The host over the lanes, as the main window places it.
    juce::Component window, lanes;
    ShellFixture f;
    window.setSize (800, 600);
    window.setVisible (true);
    window.addAndMakeVisible (lanes);
    window.addAndMakeVisible (f.host);
    lanes.setBounds (window.getLocalBounds());
    f.host.setBounds (window.getLocalBounds());

    const juce::Point<int> outsideThePanel (10, 10);
    EXPECT_EQ (window.getComponentAt (outsideThePanel), &lanes) << "idle, clicks and wheel pass through";

    f.host.showCreateNewTrackCallOut ({});
    auto* taken = window.getComponentAt (outsideThePanel);
    EXPECT_NE (taken, &lanes);
    EXPECT_TRUE (f.host.isParentOf (taken)) << "swallowed by the host";
    auto* panel = f.host.getActiveCallOut();
    auto* inside = window.getComponentAt (panel->getBounds().getCentre());
    EXPECT_TRUE (inside == panel || panel->isParentOf (inside)) << "the panel takes its own area";

    f.host.getActiveCallOut()->requestClose();
    EXPECT_EQ (window.getComponentAt (outsideThePanel), &lanes);
}

TEST (ModalPanelsManagerWindow, AnOpenCallOutSwallowsTheWheelOverTheLanes)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display";

    // The tracks viewport under the host, as the main window stacks them; its handler counts
    // the wheel turns that reach it.
    struct CountingHandler : WheelForwardingViewport::Handler
    {
        bool handleWheel (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { return ++turns, true; }
        int turns = 0;
    } handler;
    ShellFixture f;
    juce::Component main, trackContent;
    WheelForwardingViewport lanes (&handler);
    main.setSize (800, 600);
    main.addAndMakeVisible (lanes);
    main.addAndMakeVisible (f.host);
    lanes.setBounds (main.getLocalBounds());
    trackContent.setSize (800, 1200);
    lanes.setViewedComponent (&trackContent, false);
    f.host.setBounds (main.getLocalBounds());
    main.addToDesktop (0);
    main.setVisible (true);
    auto* peer = main.getPeer();
    ASSERT_NE (peer, nullptr);

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    const auto turn = [&] (juce::Point<float> at)
    {
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, juce::Time::currentTimeMillis(),
                                wheel);
    };

    turn ({20.0f, 20.0f});
    EXPECT_EQ (handler.turns, 1) << "idle, the wheel reaches the lanes";

    f.host.showCreateNewTrackCallOut ({});
    turn ({20.0f, 20.0f});
    turn (f.host.getActiveCallOut()->getBounds().getCentre().toFloat());
    EXPECT_EQ (handler.turns, 1) << "outside and over the call-out, the wheel is swallowed";

    f.host.getActiveCallOut()->requestClose();
    turn ({20.0f, 20.0f});
    EXPECT_EQ (handler.turns, 2);
    main.removeFromDesktop();
}
} // namespace
