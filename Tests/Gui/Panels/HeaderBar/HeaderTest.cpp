/*
 * Tests the parts of the header bar, some on their own and some inside a whole Header, against the
 * edit's state, its transport and the command manager. Nothing waits for the refresh clock: the
 * tests store the transport's playing flag and position themselves, then call the update or tick
 * method and read the result. Button clicks are judged by what the recording target has received
 * once the message queue has run. The layout and colour tests compare with exact rectangles and
 * with sampled pixels.
 */
#include "HeaderFixture.h"

#include "Gui/Panels/Header.h"
#include "Video/VideoTimecode.h"

// The header bar: its timecodes, transport buttons, master meter, stem toggles and layout.

namespace headerbartest
{
using namespace headertest;

class HeaderTest : public HeaderFixture
{
protected:
    // The header works over the fixture's edit, commands and clock, and each test owns the one it
    // gets, so it is destroyed before them. Without a provider the master meter has no source of
    // levels.
    std::unique_ptr<Header> makeHeader (MeteringProvider* provider = nullptr)
    {
        auto header = std::make_unique<Header> (edit, commands, provider, clock);
        header->setBounds (0, 0, 1168, 69);
        return header;
    }
};

TEST_F (HeaderTest, TimecodesCountFramesFromSampleZeroAtTheEditsRates)
{
    struct Case
    {
        const char* what;
        float fps;
        int64_t cursor;
        std::optional<std::pair<int64_t, int64_t>> selection;
        // A null in means that the row checks the position alone.
        const char *position, *in, *out, *length;
    };
    // At 25 fps the cursor at 96000 is 96000 / 48000 * 25 = frame 50, two seconds. A frame rate of
    // zero gives zeros throughout instead of a division by zero. For the backwards range the
    // smaller sample becomes In: frames 13 and 25, and the length 12 is the difference of those
    // rounded frames, where rounding 12.5 by itself would give 13.
    const Case cases[] = {
        {"cursor at 2 s", 25.0f, 96000, std::nullopt, "00:00:02:00", nullptr, nullptr, nullptr},
        {"no frame rate", 0.0f, 96000, std::pair<int64_t, int64_t> {24000, 48000}, "00:00:00:00", "00:00:00:00",
         "00:00:00:00", "00:00:00:00"},
        // 24000 samples are frame 12.5, rounded away from zero to 13.
        {"selection given backwards", 25.0f, 0, std::pair<int64_t, int64_t> {48000, 24000}, "00:00:00:00",
         "00:00:00:13", "00:00:01:00", "00:00:00:12"},
        // Frame 29 at 29.97 fps: the remainder reaches floor (29.97) and shows as 00.
        {"fractional rate", 29.97f, 46446, std::nullopt, "00:00:00:00", nullptr, nullptr, nullptr},
        // Frame 59: one whole second, and a remainder of 29.03 that rounds to 29.
        {"fractional rate, second 1", 29.97f, 94494, std::nullopt, "00:00:01:00", nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        state().setFrameRate (c.fps);
        state().setCursorSample (c.cursor);
        // The state outlives a row, so a row without a selection has to clear the one left by an
        // earlier row.
        if (c.selection)
            state().setSelectionRange (c.selection->first, c.selection->second);
        else
            state().clearSelectionRange();

        // Built after the state is set and read without a tick, so the constructor alone has to
        // produce the right text.
        TimecodesDisplay display (edit, clock);
        EXPECT_EQ (display.getTimecode(), c.position) << c.what;
        if (c.in != nullptr)
        {
            EXPECT_EQ (display.getInTimecode(), c.in) << c.what;
            EXPECT_EQ (display.getOutTimecode(), c.out) << c.what;
            EXPECT_EQ (display.getLengthTimecode(), c.length) << c.what;
        }
    }
}

TEST_F (HeaderTest, WithoutASelectionInAndOutAreTheViewAndATickChangesOnlyWhatMoved)
{
    state().setViewRange (0, 10 * 48000);
    TimecodesDisplay display (edit, clock);
    display.setBounds (0, 0, 400, 67);
    EXPECT_EQ (display.getInTimecode(), "00:00:00:00");
    // The view's end is read back from the state, so the check holds even if the state adjusts the
    // range it was given.
    EXPECT_EQ (display.getOutTimecode(),
               formatFrameTimecode (std::llround (25.0 * (double) state().getViewEndSample() / 48000.0), 25.0));

    // Stopped and nothing moved: the tick changes nothing.
    EXPECT_FALSE (display.updateTimecodes (false));

    state().setCursorSample (48000);
    // True reports that a text changed; the position has moved one second since the last update.
    EXPECT_TRUE (display.updateTimecodes (false));
    EXPECT_EQ (display.getTimecode(), "00:00:01:00");

    // Playing: the position follows the transport, not the cursor, and every tick counts.
    transport().position.store (3 * 48000 + 1920 * 2);
    // At 25 fps a frame is 48000 / 25 = 1920 samples, so the position stored above is 3 s and 2
    // frames. The cursor still stands at 1 s, which tells the two sources apart.
    transport().playing.store (true);
    EXPECT_TRUE (display.updateTimecodes (false));
    EXPECT_EQ (display.getTimecode(), "00:00:03:02");
    // Nothing has moved since the last call, yet the result is true again because the transport is
    // playing.
    EXPECT_TRUE (display.updateTimecodes (false));
    transport().playing.store (false);
}

TEST_F (HeaderTest, PlayInvokesThePlayCommandTheOtherButtonsNothingAndPlayWearsTheAccentWhilePlaying)
{
    auto header = makeHeader();
    auto& controls = header->getControlsPanel();
    // Each of these buttons must show the press and let go of it again, although no command
    // follows.
    for (auto index : {ControlsPanel::rewind, ControlsPanel::stop, ControlsPanel::record, ControlsPanel::moveLeft,
                       ControlsPanel::moveRight})
    {
        auto& button = controls.getButton (index);
        const auto centre = button.getLocalBounds().getCentre().toFloat();
        button.mouseDown (guitest::mouseEvent (button, centre, guitest::left));
        EXPECT_TRUE (button.isHeldDown()) << button.getName() << " shows the press";
        button.mouseUp (guitest::mouseEvent (button, centre, guitest::none));
        EXPECT_FALSE (button.isHeldDown());
    }
    EXPECT_TRUE (performedAfterQueue().empty()) << "only play acts";

    auto& play = controls.getButton (ControlsPanel::play);
    EXPECT_EQ (play.getName(), "play");
    const auto centre = play.getLocalBounds().getCentre().toFloat();
    play.mouseDown (guitest::mouseEvent (play, centre, guitest::left));
    play.mouseUp (guitest::mouseEvent (play, centre, guitest::none));
    EXPECT_TRUE (target.performed.empty()) << "invoked asynchronously";
    // The target keeps everything since the start of the test, so a single entry also confirms
    // that the five buttons before it sent nothing.
    EXPECT_EQ (performedAfterQueue(), std::vector<int> {0x2000});

    // The click does not light the button; setTransportPlayingState does, in both directions.
    EXPECT_FALSE (play.isActive());
    header->setTransportPlayingState (true);
    EXPECT_TRUE (play.isActive());
    EXPECT_TRUE (header->isShowingPlaying());
    header->setTransportPlayingState (false);
    EXPECT_FALSE (play.isActive());
}

TEST_F (HeaderTest, LayoutFollowsTheBarsWidth)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> controls;
        int timecodesX, meterWidth, automationWidth, stemsWidth;
    };
    auto header = makeHeader();
    // The display's own preferred size is used in the sums, so the expectations do not depend on
    // how wide its text turns out.
    const auto tc = header->getTimecodesDisplay().getPreferredSize();
    // The controls start at 180 and are 216 wide; with a gap of 8 the timecodes start at 404, and
    // a further gap after them gives the place where the meter begins.
    const int afterTimecodes = 180 + 216 + 8 + tc.x + 8;
    // The first width is the exact sum of the meter's 38, the automation panel's 200, the stem
    // toggles' 166 and the gaps between them. The second is 66 px narrower, all of it taken from
    // the toggles. In the third the controls are centred on x = 180, as 180 - 108 = 72, and the
    // parts after the timecodes shrink to nothing.
    const Case cases[] = {
        // Room for everything.
        {afterTimecodes + 38 + 8 + 200 + 8 + 166, {180, 6, 216, 56}, 404, 38, 200, 166},
        // The stem toggles take what is left.
        {afterTimecodes + 38 + 8 + 200 + 8 + 100, {180, 6, 216, 56}, 404, 38, 200, 100},
        // No room right of the title: the controls still 216 wide, shifted half their width.
        {150, {72, 6, 216, 56}, 180, 0, 0, 0},
    };
    // One header goes through all the widths, so a row also fails if something stays behind from
    // the size before.
    for (const auto& c : cases)
    {
        header->setSize (c.width, 69);
        EXPECT_EQ (header->getControlsPanel().getBounds(), c.controls) << c.width;
        EXPECT_EQ (header->getTimecodesDisplay().getX(), c.timecodesX) << c.width;
        EXPECT_EQ (header->getMasterMeter().getWidth(), c.meterWidth) << c.width;
        EXPECT_EQ (header->getMasterMeter().getHeight(), 69) << c.width;
        EXPECT_EQ (header->getAutomationPanel().getWidth(), c.automationWidth) << c.width;
        EXPECT_EQ (header->getStemToggles().getWidth(), c.stemsWidth) << c.width;
    }
    header->setSize (1400, 69);
    EXPECT_EQ (header->getTimecodesDisplay().getBounds(), juce::Rectangle<int> (404, (69 - tc.y) / 2, tc.x, tc.y));
    EXPECT_EQ (header->getMasterMeter().getX(), 404 + tc.x + 8);

    // Six 24 px buttons 8 px apart, centred in the panel, in layout order.
    auto& controls = header->getControlsPanel();
    // The names stand in the order of the ButtonIndex values, since the loop turns its counter
    // into one.
    const char* names[] = {"rewind", "play", "stop", "record", "move-left", "move-right"};
    for (int i = 0; i < 6; ++i)
    {
        auto& button = controls.getButton ((ControlsPanel::ButtonIndex) i);
        EXPECT_EQ (button.getName(), names[i]);
        // Six buttons and five gaps take 6 * 24 + 5 * 8 = 184 px, which leaves (216 - 184) / 2 =
        // 16 on either side. Vertically it is (56 - 24) / 2 = 16 too, and each button starts 24 +
        // 8 = 32 px after the last.
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (16 + 32 * i, 16, 24, 24)) << names[i];
    }
}

TEST_F (HeaderTest, TheMasterMeterShowsTheMasterWhilePlayingAndFallsAfterTheStop)
{
    trackheadertest::FakeMeteringProvider provider;
    provider.levels["master"] = trackheadertest::stereoPeak (0.5f, 0.25f);
    GlobalLevelMeter meter (clock, &edit, &provider);
    EXPECT_EQ (meter.getPreferredWidth(), 38);

    // The provider already offers levels here, so the zero comes from the transport being stopped.
    // The argument is the time passed in seconds, one tick at 30 Hz.
    meter.playbackUiRefreshTick (1.0f / 30.0f);
    EXPECT_EQ (meter.getMeter().getDisplayedLevel (0), 0.0f) << "stopped: silence";

    transport().playing.store (true);
    meter.playbackUiRefreshTick (1.0f / 30.0f);
    const auto playingLeft = meter.getMeter().getDisplayedLevel (0);
    EXPECT_GT (playingLeft, 0.0f);
    EXPECT_GT (playingLeft, meter.getMeter().getDisplayedLevel (1)) << "each channel its own level";

    transport().playing.store (false);
    // The provider goes on reporting the same peaks, so the fall is due to the stop alone. Ten
    // ticks cover a third of a second, and the level has to sink at each one without reaching
    // zero.
    float previous = playingLeft;
    for (int tick = 0; tick < 10; ++tick)
    {
        meter.playbackUiRefreshTick (1.0f / 30.0f);
        const auto level = meter.getMeter().getDisplayedLevel (0);
        EXPECT_LT (level, previous) << "falls at the release rate, tick " << tick;
        EXPECT_GT (level, 0.0f) << "smoothly, not at once";
        previous = level;
    }
    EXPECT_EQ (meter.getMeter().getActiveChannelCount(), 2) << "the channels stay while silent";

    // A null provider is accepted, and a tick leaves the level at zero.
    GlobalLevelMeter withoutProvider (clock, &edit, nullptr);
    withoutProvider.playbackUiRefreshTick (1.0f / 30.0f);
    EXPECT_EQ (withoutProvider.getMeter().getDisplayedLevel (0), 0.0f);
}

TEST_F (HeaderTest, StemTogglesStartOnInTheirStemColoursAndFlipWithoutActing)
{
    auto header = makeHeader();
    auto& stems = header->getStemToggles();
    stems.setSize (166, 69);
    // One default colour for each toggle, by index, so the array needs toggleCount entries.
    const juce::uint32 colours[] = {0xff00cc66, 0xff00bfff, 0xffd16bff, 0xffff6382, 0xff4c8cff};
    for (int i = 0; i < TrackFolderActivationPanel::toggleCount; ++i)
    {
        auto& toggle = stems.getToggle (i);
        EXPECT_TRUE (toggle.isToggled()) << i;
        // Painted on, the toggle's middle shows its stem colour at 80 %.
        const auto image = guitest::paintIntoImage (toggle, juce::Colours::black);
        // The toggle is painted over black, so each channel comes out at 80 %: the first colour's
        // green of 0xcc, or 204, becomes about 163. The sample may be off by 4.
        const auto expected = juce::Colours::black.interpolatedWith (juce::Colour (colours[i]), 0.8f);
        EXPECT_TRUE (guitest::pixelNear (image, 8, toggle.getHeight() / 2, expected, 4)) << i;
        toggle.mouseDown (guitest::mouseEvent (toggle, {2.0f, 2.0f}, guitest::left));
        // The press alone flips the toggle, and no release follows. After the loop all of them are
        // off.
        EXPECT_FALSE (toggle.isToggled()) << i;
    }
    EXPECT_TRUE (performedAfterQueue().empty());

    // The user's stem colours replace the defaults, each on its own stem's toggle.
    const StemType order[] = {StemType::Dial, StemType::Foley, StemType::Ambience, StemType::Effects, StemType::Music};
    // Red rises by 40 from one stem value to the next, about 32 after the 80 % blend. That is far
    // more than the tolerance of 4, so a colour on the wrong toggle is noticed.
    const auto userColour = [] (StemType stem)
    { return juce::Colour ((juce::uint8) (40 * (int) stem + 10), 0x20, 0xe0); };
    stems.setStemColours (userColour);
    for (int i = 0; i < TrackFolderActivationPanel::toggleCount; ++i)
    {
        auto& toggle = stems.getToggle (i);
        // The presses in the first loop left the toggles off, and the colour to be sampled is the
        // one shown when on.
        toggle.setActive (true);
        const auto image = guitest::paintIntoImage (toggle, juce::Colours::black);
        const auto expected = juce::Colours::black.interpolatedWith (userColour (order[i]), 0.8f);
        EXPECT_TRUE (guitest::pixelNear (image, 8, toggle.getHeight() / 2, expected, 4)) << i;
    }

    // Three columns and two rows with 12 px gaps; the first cell stays empty.
    const auto area = stems.getContainerBounds();
    // Three columns have two gaps between them, 24 px in all, and two rows have one of 12. The
    // integer division drops any remainder.
    const int w = (area.getWidth() - 24) / 3, h = (area.getHeight() - 12) / 2;
    // Because the first cell is empty, toggle i sits in cell i + 1: toggle 0 in the middle of the
    // top row, toggle 2 at the start of the second.
    EXPECT_EQ (stems.getToggle (0).getBounds(), juce::Rectangle<int> (area.getX() + w + 12, area.getY(), w, h));
    EXPECT_EQ (stems.getToggle (2).getBounds(), juce::Rectangle<int> (area.getX(), area.getY() + h + 12, w, h));
}
} // namespace headerbartest
