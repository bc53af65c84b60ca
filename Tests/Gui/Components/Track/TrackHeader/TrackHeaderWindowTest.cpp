#include "TrackHeaderFixture.h"

#include "../../../ScreenCapture_linux.h"
#include "Platform/Windows/WindowEventQueueDrain.h"

// The header column of a real edit with nested folders in a real window: the screenshots
// of all four densities with a selection, a solo, a user mute and lit meters; and reorder,
// resize, Ctrl-click and the context menu driven with the real pointer through the X server.

namespace trackheadertest
{
namespace
{
class TrackHeaderWindow : public TrackHeaderFixture
{
protected:
    void SetUp() override
    {
        TrackHeaderFixture::SetUp();
        makePanel (&provider);
        panel->setOnTrackHeightsChanged ([this] { panel->resized(); });
        parent.setSize (width, 700);
        panel->setBounds (parent.getLocalBounds());
        window.setContentNonOwned (&parent, true);
        window.setTopLeftPosition (40, 40);
        window.setVisible (true);
        window.toFront (true);
        // The real pointer reaches the window once the X server shows it.
        ASSERT_TRUE (test::pumpMessagesUntil (
            [this]
            {
                return window.getPeer() != nullptr && window.isShowing()
                       && screencapture::isViewable (window.getWindowHandle());
            },
            std::chrono::seconds (20)))
            << "the window never showed";
        test::runPostedMessages(); // the first layouts
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        window.clearContentComponent();
        TrackHeaderFixture::TearDown();
    }

    juce::Point<int> screenOf (const std::shared_ptr<Track>& track, int x, int y)
    {
        return headerOf (track).localPointToGlobal (juce::Point<int> (x, y));
    }

    static void moveTo (juce::Point<int> p)
    {
        test::runXdotool ({"mousemove", "--sync", juce::String (p.x), juce::String (p.y)});
    }

    void pressDragRelease (juce::Point<int> from, std::initializer_list<juce::Point<int>> through)
    {
        moveTo (from);
        test::runXdotool ({"mousedown", "1"});
        for (const auto& p : through)
            moveTo (p);
        test::runXdotool ({"mouseup", "1"});
    }

    FakeMeteringProvider provider;
    platform::WindowEventQueueDrain windowEvents;
    juce::DocumentWindow window {"Track headers", juce::Colours::black, 0};
};

TEST_F (TrackHeaderWindow, FourDensitiesWithSelectionSoloMuteAndMetersWriteTheirScreenshots)
{
    // A density 0, M 1, N 2, G 3, F 0, B 2, DIR 1, MUS 3.
    const std::pair<std::shared_ptr<Track>, float> heights[] = {{a, 80.0f}, {m, 60.0f}, {n, 40.0f}, {g, 20.0f},
                                                                {f, 80.0f}, {b, 40.0f}, {dir, 60.0f}, {dir2, 20.0f}};
    for (const auto& [track, h] : heights)
        track->setHeight (h);
    panel->resized();
    select ({a, b});
    commands.clearAndSolo (m->getId());
    commands.toggleMuteState (n->getId());
    provider.levels[a->getId()] = stereoPeak (0.9f, 0.5f);
    provider.levels[b->getId()] = stereoPeak (0.3f, 1.0f);
    provider.levels[dir->getId()] = stereoPeak (0.6f, 0.6f);
    provider.levels[f->getId()] = stereoPeak (0.2f, 0.1f);
    MeteringLevelSnapshot mono;
    mono.channelCount = 1;
    mono.peak[0] = 0.7f;
    provider.levels[m->getId()] = mono;
    edit.getTransport()->playing.store (true);
    for (int i = 0; i < 5; ++i)
        refresh.timerCallback();
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! parent.isCurrentlyBlockedByAnotherModalComponent(); }));
    test::runPostedMessages();

    const juce::Rectangle<int> column (0, 0, width, 400);
    const auto image = parent.createComponentSnapshot (column);
    ASSERT_TRUE (guitest::writePng (image, guitest::screenshotFolder().getChildFile ("track-headers.png")));
    const auto doubled = parent.createComponentSnapshot (column, true, 2.0f);
    ASSERT_EQ (doubled.getWidth(), 2 * width);
    ASSERT_TRUE (guitest::writePng (doubled, guitest::screenshotFolder().getChildFile ("track-headers-2x.png")));

    // The soloed M lights "S" in the solo colour; every other track's "ON" is dark (muted
    // by the solo), M's stays green.
    const auto centre = [this] (const std::shared_ptr<Track>& t, juce::Component& c) {
        return c.getBounds().getCentre() + headerOf (t).getPosition();
    };
    const auto soloM = centre (m, headerOf (m).getSoloToggle());
    EXPECT_TRUE (guitest::pixelNear (image, soloM.x + 5, soloM.y - 6, juce::Colour (0xfff9b03f), 8));
    const auto muteM = centre (m, headerOf (m).getMuteToggle());
    EXPECT_TRUE (guitest::pixelNear (image, muteM.x - 7, muteM.y, juce::Colour (0xff40a02b), 8));
    // A's meter is lit near its bottom on both channels.
    const auto meter = headerOf (a).getLevelMeter().getBounds() + headerOf (a).getPosition();
    for (const auto x : {meter.getX() + 4, meter.getX() + 16})
        EXPECT_GT (image.getPixelAt (x, meter.getBottom() - 3).getBrightness(), 0.3f) << x;
}

TEST_F (TrackHeaderWindow, RealPointerReordersIntoAFolderResizesAndTogglesTheSelection)
{
    ASSERT_TRUE (juce::File ("/usr/bin/xdotool").existsAsFile()) << "scripts/setup installs xdotool";

    // B onto the middle half of the folder G's header: B moves into G.
    const auto gMiddle = screenOf (g, 170, 40);
    pressDragRelease (screenOf (b, 170, 40), {screenOf (b, 170, 30), gMiddle + juce::Point<int> (0, 5), gMiddle});
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return edittest::childNames (edit, g).size() == 2; },
                                          std::chrono::seconds (20)));
    EXPECT_EQ (edittest::childNames (edit, g), (std::vector<juce::String> {"N", "B"}));

    // A's handle, 80 px high, up by 45: 35 snaps to 40.
    const auto handle = screenOf (a, 170, 71);
    pressDragRelease (handle, {handle + juce::Point<int> (0, -20), handle + juce::Point<int> (0, -45)});
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return a->getHeight() < 79.0f; }, std::chrono::seconds (20)));
    test::runPostedMessages(); // the release's relayout
    EXPECT_FLOAT_EQ (a->getHeight(), 40.0f);
    EXPECT_EQ (headerOf (a).getHeight(), 40) << "the owner laid out again";

    // Ctrl-click adds M to the selection (A is selected by the resize press).
    ASSERT_EQ (selectedNames(), names ({a}));
    moveTo (screenOf (m, 170, 40));
    test::runXdotool ({"keydown", "Control_L"});
    test::runXdotool ({"click", "1"});
    test::runXdotool ({"keyup", "Control_L"});
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return selection.getSelectedTrackIds().size() == 2; },
                                          std::chrono::seconds (20)));
    EXPECT_EQ (selectedNames(), names ({a, m}));
}

TEST_F (TrackHeaderWindow, RightClickThenDeleteRunsTheDeleteCommand)
{
    select ({a, m});
    // The framework closes a menu once no window of this process has the keyboard focus,
    // which a display without a window manager gives to nobody on its own.
    parent.setWantsKeyboardFocus (true);
    parent.grabKeyboardFocus();
    ASSERT_TRUE (test::pumpMessagesUntil (
        [this] {
            auto* peer = window.getPeer();
            return peer != nullptr && peer->isFocused() && parent.hasKeyboardFocus (false);
        },
        std::chrono::seconds (20)))
        << "the window never took the keyboard focus";
    const auto before = guitest::desktopComponents();

    moveTo (screenOf (m, 170, 40));
    test::runXdotool ({"click", "3"});

    // The second item of the menu that opened ("Delete").
    std::vector<juce::Point<int>> items;
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return (items = guitest::openedMenuItemCentres (before)).size() >= 2; },
                                          std::chrono::seconds (20)))
        << "the menu never appeared";
    EXPECT_EQ (selectedNames(), names ({a, m})) << "a right press on a selected header keeps the selection";
    guitest::chooseMenuItemWithPointer (items[1]);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! parent.performed.empty(); }, std::chrono::seconds (20)));
    EXPECT_EQ (parent.performed, (std::vector<int> {0x2308}));
}
} // namespace
} // namespace trackheadertest
