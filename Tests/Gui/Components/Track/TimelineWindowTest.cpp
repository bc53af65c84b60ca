#include "../../../Audio/EngineTestSupport.h"
#include "../../../Audio/JackTestSupport.h"
#include "../../../Editing/CommandCenterTestSupport.h"
#include "../../../Model/EditTestSupport.h"

#include "Audio/AudioEngine.h"
#include "Audio/AudioOutputEngine.h"
#include "Audio/Transport.h"
#include "Editing/ClipSelectionManager.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/PrimaryContainer.h"
#include "Gui/Components/Common/ui/ScrollBarLook.h"
#include "Gui/Components/Track/CursorTimeline.h"
#include "Gui/Components/Track/EditToolsToolbar.h"
#include "Gui/Components/Track/PlaybackUiRefreshController.h"
#include "Gui/Components/Track/PlayheadLineComponent.h"
#include "Gui/Components/Track/TimelineRuler.h"
#include "Gui/Components/Track/TrackContent.h"
#include "Gui/Components/Track/TrackContentPanel.h"
#include "Gui/Components/Track/TrackHorizontalScrollBar.h"
#include "Gui/Components/Track/WheelForwardingViewport.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/PeakCacheManager.h"
#include "Model/Shot.h"
#include "Model/TrackDisplayController.h"
#include "Model/TrackHierarchyController.h"
#include "Model/Video.h"
#include "Model/VideoFile.h"
#include "Model/VideoTrackState.h"
#include "Platform/Windows/WindowEventQueueDrain.h"

#include "../../ScreenCapture_linux.h"
#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// The whole timeline in a real 1440 x 900 window, its pieces placed as the main window
// places them (header band, side column, shot strip, ruler row with the cursor timeline,
// the tracks viewport holding the track headers and the panel, the playhead line, the
// scroll bar and the floating edit tools), over a project of twelve tracks: three group
// folders, a folded folder, stereo and mono tracks and a video cut into shots. The header
// band, the side column, the shot strip and the track headers are plain stand-ins. Driven by
// the refresh clock, by an engine playing on the JACK test server, and by the real pointer
// through the X server (xdotool). Screenshots: timeline.png (and -2x), and two while
// playing.

namespace fulltimelinewindowtest
{
constexpr int windowWidth = 1440;
constexpr int windowHeight = 900;
constexpr int scrollBarHeight = 6; // the horizontal scroll bar's preferred height
constexpr int viewportScrollBarThickness = 8;
constexpr int trackHeight = 72;
constexpr int sampleRate = 48000;

int roundHalfAway (double value)
{
    return (int) std::round (value);
}

/** A plain block standing in for a view another part of the application provides. */
class StandIn : public juce::Component
{
public:
    explicit StandIn (juce::String titleToShow, juce::Colour fillColour = juce::Colour (0xff1a171c))
        : title (std::move (titleToShow)), fill (fillColour)
    {
        setInterceptsMouseClicks (false, false);
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (fill);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
        g.setColour (juce::Colour (0xff8e8694));
        g.setFont (Fonts::p (12.0f, Fonts::regular));
        g.drawText (title, getLocalBounds().reduced (12, 4), juce::Justification::topLeft);
    }

private:
    juce::String title;
    juce::Colour fill;
};

/** The track header column's stand-in: each visible track's name on a row of its height. */
class TrackHeaders : public juce::Component
{
public:
    explicit TrackHeaders (Edit& e) : edit (e) {}

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff1a171c));
        int y = 0;
        for (const auto& track : edit.getTrackDisplayController().getVisibleTracksInOrder())
        {
            if (track == nullptr)
                continue;
            const auto h = std::max (1, (int) track->getHeight());
            const auto* info = edit.getEditState().getTrackHierarchyTrackInfo (track->getId());
            const auto depth = info != nullptr ? info->depth : 0;
            g.setColour (juce::Colour (0xff252129));
            g.fillRect (4, y + 2, getWidth() - 8, h - 4);
            g.setColour (juce::Colour (0xffe0dde3));
            g.setFont (Fonts::p (12.0f, Fonts::regular));
            g.drawText (track->getName(), 14 + 12 * depth, y + 8, getWidth() - 28, 16,
                        juce::Justification::centredLeft);
            y += h;
        }
    }

private:
    Edit& edit;
};

/** The viewport's content: the header column and the lanes side by side. */
class TrackArea : public juce::Component
{
};

/** The main window's share of the timeline: its layout and its command target, which
    forwards to the command center as the main component does. */
class Frame : public juce::Component, public juce::ApplicationCommandTarget
{
public:
    explicit Frame (commandcentertest::Shell& s)
        : shell (s), edit (s.edit()), refresh (edit.getEditState(), 30), clipSelection (edit),
          ruler (edit, rulerHeightFor (windowHeight)), cursorTimeline (edit, refresh, rulerHeightFor (windowHeight)),
          headers (edit), panel (edit, shell.selection, clipSelection, refresh), bar (edit), toolbar (edit)
    {
        panel.setShowsEmbeddedRulerRow (false);
        CursorTimeline::Callbacks callbacks;
        callbacks.press = [this] (int64_t atPress, int64_t sample) { shell.cursor.onPointerDown (atPress, sample); };
        callbacks.drag = [this] (int64_t sample) { shell.cursor.onPointerDrag (sample); };
        callbacks.release = [this] (int64_t atPress, int64_t sample, bool dragged)
        { shell.cursor.onPointerUp (atPress, sample, dragged); };
        cursorTimeline.setCallbacks (std::move (callbacks));

        viewport.setScrollBarsShown (true, false);
        viewport.setScrollBarThickness (viewportScrollBarThickness);
        viewport.setLookAndFeel (&scrollBarLook);
        viewport.setViewedComponent (&trackArea, false);
        trackArea.addAndMakeVisible (headers);
        trackArea.addAndMakeVisible (panel);
        trackArea.addAndMakeVisible (playheadLine);

        addAndMakeVisible (header);
        addAndMakeVisible (side);
        addAndMakeVisible (container);
        for (auto* child : std::initializer_list<juce::Component*> {&viewport, &shotStrip, &rulerTitle, &ruler,
                                                                     &cursorTimeline, &bar, &toolbar})
            container.addAndMakeVisible (child);
        setSize (windowWidth, windowHeight);
    }

    ~Frame() override
    {
        viewport.setViewedComponent (nullptr, false);
        viewport.setLookAndFeel (nullptr);
    }

    static int topBandFor (int h) { return std::max (roundHalfAway (std::max (h, 1) * 0.08), 1); }
    static int rulerHeightFor (int h) { return std::max (roundHalfAway (topBandFor (h) * 0.2558139534883721), 1); }

    /** The main window's layout, step by step. */
    void resized() override
    {
        const auto w = getWidth(), h = getHeight();
        headerHeight = std::max (roundHalfAway (std::max (h, 1) * 0.08), 85);
        rulerHeight = rulerHeightFor (h);
        shotHeight = std::max (topBandFor (h) - rulerHeight, 60);
        sideWidth = std::max (roundHalfAway (std::max (w, 1) * 0.16), 240);
        headerColumnWidth = std::max (roundHalfAway (std::max (w, 1) * 0.14), 220);
        auto& state = edit.getEditState();
        if (state.getHeaderHeight() != headerHeight)
            state.setHeaderHeight (headerHeight);
        if (state.getTimelineHeight() != rulerHeight)
            state.setTimelineHeight (rulerHeight);

        const juce::Rectangle<int> inner (8, 8, std::max (w - 16, 0), std::max (h - 16, 0));
        const auto s = std::min (inner.getWidth(), sideWidth);
        const auto m = inner.getWidth() - s;
        const auto top = std::min (inner.getHeight(), headerHeight);
        side.setBounds (juce::Rectangle<int> (8 + inner.getWidth() - s, 8, s, inner.getHeight()).reduced (4));
        header.setBounds (juce::Rectangle<int> (8, 8, m, top).reduced (4));
        container.setBounds (juce::Rectangle<int> (8, 8 + top, m, inner.getHeight() - top).reduced (4));

        const auto r = container.getLocalBounds().reduced (1);
        const auto shot = std::min (r.getHeight(), shotHeight);
        const auto rulerRow = std::min (r.getHeight() - shot, rulerHeight);
        const auto rows = r.getHeight() - shot - rulerRow;
        viewport.setBounds (r.getX(), r.getY() + shot + rulerRow, r.getWidth(), rows);
        const auto laneWidth = viewport.getWidth() - viewport.getScrollBarThickness() - headerColumnWidth;
        const auto lanes = std::max (laneWidth, 0);
        int contentHeight = scrollBarHeight + 110;
        for (const auto& track : edit.getTracks())
            if (track != nullptr)
                contentHeight += std::max ((int) track->getHeight(), 1);
        trackArea.setSize (lanes + headerColumnWidth, contentHeight);
        headers.setBounds (0, 0, headerColumnWidth, contentHeight);
        panel.setBounds (headerColumnWidth, 0, lanes, contentHeight);

        shotStrip.setBounds (r.getX(), r.getY(), r.getWidth(), shot);
        rulerTitle.setBounds (r.getX(), r.getY() + shot, headerColumnWidth, rulerRow);
        const auto t = std::min (r.getWidth(), headerColumnWidth);
        const juce::Rectangle<int> rulerArea (r.getX() + t, r.getY() + shot, r.getWidth() - t, rulerRow);
        ruler.setRulerHeight (rulerHeight);
        ruler.setBounds (rulerArea);
        cursorTimeline.setRulerHeight (rulerHeight);
        cursorTimeline.setBounds (rulerArea);
        cursorTimeline.setLineComponent (&playheadLine);
        playheadLine.setBounds (headerColumnWidth, 0, lanes, contentHeight);

        const auto b = std::min (rows, scrollBarHeight);
        bar.setBounds (r.getX() + t, r.getBottom() - b, std::min (std::max (laneWidth, 8) - 8, r.getWidth() - t), b);
        bar.toFront (false);

        toolbar.setBounds (0, 0, 1, EditToolsToolbar::getPreferredHeight());
        const auto tw = EditToolsToolbar::getPreferredWidth(), th = EditToolsToolbar::getPreferredHeight();
        const auto tp = std::min (viewport.getWidth(), headerColumnWidth);
        toolbar.setBounds (viewport.getX() + tp + (viewport.getWidth() - tp) / 2 - tw / 2,
                           viewport.getBottom() - th - 24, tw, th);
        toolbar.toFront (false);

        shotStrip.toFront (false);
        rulerTitle.toFront (false);
        ruler.toFront (false);
        playheadLine.toFront (false);
        cursorTimeline.toFront (false);
    }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colour (0xff0d0b0e));
    }

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override { shell.center->getAllCommands (commands); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) override
    {
        shell.center->getCommandInfo (id, result);
    }
    bool perform (const InvocationInfo& info) override { return shell.center->perform (info); }

    commandcentertest::Shell& shell;
    Edit& edit;
    PlaybackUiRefreshController refresh;
    ClipSelectionManager clipSelection;
    ScrollBarLook scrollBarLook;
    StandIn header {"Header"};
    StandIn side {"Inspector"};
    PrimaryContainer container {nullptr};
    StandIn shotStrip {"Shots", juce::Colour (0xff252129)};
    StandIn rulerTitle {"Timecode", juce::Colour (0xff0d0b0e)};
    TimelineRuler ruler;
    CursorTimeline cursorTimeline;
    WheelForwardingViewport viewport;
    TrackArea trackArea;
    TrackHeaders headers;
    TrackContentPanel panel;
    PlayheadLineComponent playheadLine;
    TrackHorizontalScrollBar bar;
    EditToolsToolbar toolbar;
    int headerHeight = 0, rulerHeight = 0, shotHeight = 0, sideWidth = 0, headerColumnWidth = 0;
    int paints = 0;
};

/** Records the view start after each refresh tick; registered after the panel, so it runs
    right after the panel's tick. */
class TickRecorder : private PlaybackUiRefreshController::Listener
{
public:
    TickRecorder (PlaybackUiRefreshController& c, const EditState& s) : controller (c), state (s)
    {
        controller.addListener (this);
    }
    ~TickRecorder() override { controller.removeListener (this); }

    std::vector<double> starts;

private:
    void playbackUiRefreshTick (float) override { starts.push_back (state.getViewStartSampleF()); }

    PlaybackUiRefreshController& controller;
    const EditState& state;
};

class TimelineWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
            << "needs an X display (scripts/test starts Xvfb)";
        // Zoomed out, the lanes draw waveforms from peak files: they are built here.
        const auto peaks = folder.getChildFile ("peaks");
        peaks.createDirectory();
        PeakCacheManager::get().setResolvePeakStorageTargetFn (
            [peaks] (const juce::File& audio, const std::optional<juce::String>&)
            {
                return std::optional<PeakCacheManager::PeakStorageTarget> (
                    {peaks.getChildFile (audio.getFileNameWithoutExtension() + ".peak"),
                     "test:" + audio.getFullPathName()});
            });
        buildProject();

        frame = std::make_unique<Frame> (shell);
        window.setWantsKeyboardFocus (false);
        window.setContentNonOwned (frame.get(), true);
        window.setTopLeftPosition (0, 0);
        window.setVisible (true);
        window.toFront (true);
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return frame->paints > 0 && frame->isShowing(); },
                                              std::chrono::seconds (20)))
            << "the window was never painted";
        // The real pointer reaches the window once the X server shows it.
        ASSERT_TRUE (waitFor ([this] { return screencapture::isViewable (window.getWindowHandle()); }))
            << "the X server never showed the window";
        test::runPostedMessages(); // the lanes' first layouts
        // A refresh tick over them places the playhead glyph.
        TickRecorder tick (frame->refresh, edit().getEditState());
        ASSERT_TRUE (waitFor ([&tick] { return ! tick.starts.empty(); })) << "the refresh clock never ticked";
    }

    void TearDown() override
    {
        if (buttonHeld) // a failure mid-drag: the display's pointer is shared by the tests after this one
            test::runXdotool ({"mouseup", "1"});
        window.clearContentComponent();
        frame.reset();
        PeakCacheManager::get().setResolvePeakStorageTargetFn ({});
    }

    Edit& edit() { return shell.edit(); }

    std::shared_ptr<AudioTrack> addAudio (const juce::String& name, const std::shared_ptr<Track>& parent,
                                          ChannelsFormat format)
    {
        auto track = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit(), TrackType::Audio, name, parent));
        EXPECT_NE (track, nullptr) << name;
        if (track != nullptr)
            track->setFormat (format);
        return track;
    }

    /** A clip [startSeconds, endSeconds) of the file on the track. */
    std::shared_ptr<AudioClip> addClip (AudioTrack& track, const std::shared_ptr<AudioFile>& file, double startSeconds,
                                        double endSeconds)
    {
        auto clip = AudioClip::create (file, 0, (int64_t) (startSeconds * sampleRate),
                                       (int64_t) (endSeconds * sampleRate));
        auto clips = track.getClips();
        clips.push_back (clip);
        track.replaceClips (clips);
        return clip;
    }

    std::shared_ptr<AudioFile> writeFile (const juce::String& name, int channels, double hz)
    {
        const auto file = folder.getChildFile (name + ".wav");
        const auto written = test::writeFloatWavFile (file, channels, 12 * sampleRate, sampleRate,
                                                      [hz] (int channel, juce::int64 i)
                                                      {
                                                          const auto t = (double) i / sampleRate;
                                                          const auto swell = 0.35 + 0.3 * std::sin (t * 1.7 + channel);
                                                          return (float) (swell * std::sin (t * hz * 6.2831853));
                                                      });
        EXPECT_TRUE (written) << name;
        return AudioFile::get (file);
    }

    /** Twelve tracks: DIR with three stereo dialogue tracks and a folded folder of two mono
        room tones, FX with a mono and a stereo track, MUS with a stereo score; a
        video of 20 s in eight shots. */
    void buildProject()
    {
        auto& e = edit();
        const auto dir = edittest::groupFolder (e, "DIR");
        dialogue1 = addAudio ("Dialogue 1", dir, ChannelsFormat::Stereo);
        dialogue2 = addAudio ("Dialogue 2", dir, ChannelsFormat::Stereo);
        dialogue3 = addAudio ("Dialogue 3", dir, ChannelsFormat::Stereo);
        roomTones = edittest::addTrack (e, TrackType::Folder, "Room tones", dir);
        const auto roomA = addAudio ("Room tone A", roomTones, ChannelsFormat::Mono);
        const auto roomB = addAudio ("Room tone B", roomTones, ChannelsFormat::Mono);
        const auto fx = edittest::groupFolder (e, "FX");
        const auto steps = addAudio ("Footsteps", fx, ChannelsFormat::Mono);
        const auto doors = addAudio ("Doors", fx, ChannelsFormat::Stereo);
        const auto mus = edittest::groupFolder (e, "MUS");
        const auto score = addAudio ("Score", mus, ChannelsFormat::Stereo);
        ASSERT_EQ (e.getTracks().size(), 12u);
        for (const auto& track : e.getTracks())
            track->setHeight ((float) trackHeight);

        const auto voice = writeFile ("voice", 2, 180.0);
        const auto mono = writeFile ("mono", 1, 90.0);
        const auto music = writeFile ("music", 2, 55.0);
        addClip (*dialogue1, voice, 0.5, 2.5);
        addClip (*dialogue1, voice, 3.0, 4.2);
        addClip (*dialogue2, voice, 1.0, 3.5);
        addClip (*dialogue2, voice, 4.0, 6.0);
        addClip (*dialogue3, voice, 2.0, 3.0);
        addClip (*roomA, mono, 0.0, 10.0);
        addClip (*roomB, mono, 0.0, 10.0);
        addClip (*steps, mono, 0.8, 1.6);
        addClip (*steps, mono, 1.9, 2.4);
        addClip (*doors, voice, 3.3, 4.4);
        addClip (*score, music, 0.0, 9.0);

        auto& state = e.getEditState();
        state.setFolderCollapsed (roomTones->getId(), true);
        e.getTrackHierarchyController().rebuild();

        Video video ("v", std::make_shared<VideoFile> ("f", juce::File ("/tmp/reel.mov"), "Reel"), 0, 480, 0, 480, 480);
        std::vector<std::shared_ptr<Shot>> shots;
        const std::vector<int64_t> cuts {0, 40, 95, 130, 200, 260, 330, 410, 480}; // frames at 24 fps
        for (size_t i = 0; i + 1 < cuts.size(); ++i)
            shots.push_back (std::make_shared<Shot> ("v", cuts[i], cuts[i + 1], "Shot " + juce::String (i + 1)));
        ASSERT_TRUE (video.setShotsForRestore (shots));
        ASSERT_TRUE (e.getVideoTrackState().setVideos ({video}));

        state.setFrameRate (24.0f);
        state.setProjectSampleRate (sampleRate);
        state.setSamplesPerPixel (256.0);
        state.setViewStartSampleF (0.0);
        state.setProjectEndSample (20 * sampleRate);
        shell.cursor.setCursorSample (sampleRate); // the transport's position too: the glyph stands there
        e.getUndoManager().clearUndoHistory();
    }

    juce::Point<int> screenOf (juce::Component& component, juce::Point<int> local) const
    {
        return component.localPointToGlobal (local);
    }

    void moveTo (juce::Component& component, juce::Point<int> local)
    {
        const auto p = screenOf (component, local);
        // Synchronous: the pointer is there when it returns, and the framework takes the
        // motions in order; a step that reads what they did waits for that.
        test::runXdotool ({"mousemove", "--sync", juce::String (p.x), juce::String (p.y)});
    }

    void clickOn (juce::Component& component)
    {
        moveTo (component, {4, 4});
        moveTo (component, component.getLocalBounds().getCentre());
        test::runXdotool ({"click", "1"});
    }

    void press()
    {
        test::runXdotool ({"mousedown", "1"});
        buttonHeld = true;
    }

    void release()
    {
        test::runXdotool ({"mouseup", "1"});
        buttonHeld = false;
    }

    bool waitFor (const std::function<bool()>& condition)
    {
        return test::pumpMessagesUntil (condition, std::chrono::seconds (20));
    }

    /** The centre of the clip's view in panel coordinates. */
    juce::Point<int> clipCentre (const Track& track, const AudioClip& clip)
    {
        auto* lane = frame->panel.findLane (track.getId());
        EXPECT_NE (lane, nullptr) << track.getName();
        for (const auto& view : lane->getClipViews())
            if (view->getClip().getId() == clip.getId())
                return frame->panel.getLocalPoint (view.get(), view->getLocalBounds().getCentre());
        ADD_FAILURE() << "no view for the clip";
        return {};
    }

    double viewStart() { return edit().getEditState().getViewStartSampleF(); }

    juce::Image snapshot (float scale = 1.0f)
    {
        frame->repaint();
        test::runPostedMessages();
        return frame->createComponentSnapshot (frame->getLocalBounds(), true, scale);
    }

    platform::WindowEventQueueDrain windowEvents;
    test::TemporaryFolder folder;
    commandcentertest::Shell shell;
    std::shared_ptr<AudioTrack> dialogue1, dialogue2, dialogue3;
    std::shared_ptr<Track> roomTones;
    std::unique_ptr<Frame> frame;
    bool buttonHeld = false;
    juce::DocumentWindow window {"Timeline", juce::Colours::black, 0};
};

TEST_F (TimelineWindow, LaysOutTheTimelineAsTheMainWindowAndWritesItsScreenshot)
{
    EXPECT_EQ (frame->headerHeight, 85);
    EXPECT_EQ (frame->rulerHeight, 18);
    EXPECT_EQ (frame->shotHeight, 60);
    EXPECT_EQ (frame->sideWidth, 240);
    EXPECT_EQ (frame->headerColumnWidth, 220);
    EXPECT_EQ (edit().getEditState().getTimelineHeight(), 18);

    // The timeline container (8, 93) reduced by 4, its content by 1 more: the shot strip on
    // top, the ruler row under it right of the header column, the viewport below.
    EXPECT_EQ (frame->container.getBounds(), juce::Rectangle<int> (12, 97, 1176, 791));
    EXPECT_EQ (frame->ruler.getBounds(), juce::Rectangle<int> (221, 61, 954, 18));
    EXPECT_EQ (frame->cursorTimeline.getBounds(), frame->ruler.getBounds());
    EXPECT_EQ (frame->viewport.getBounds(), juce::Rectangle<int> (1, 79, 1174, 711));
    EXPECT_EQ (frame->panel.getBounds().withHeight (0), juce::Rectangle<int> (220, 0, 946, 0));
    EXPECT_EQ (frame->bar.getBounds(), juce::Rectangle<int> (221, 784, 938, 6));
    EXPECT_EQ (frame->toolbar.getBounds(), juce::Rectangle<int> (591, 702, 214, 64));
    EXPECT_EQ (edit().getEditState().getViewWidthPixels(), 946.0f);

    // Ten rows, a folder below its tracks: the folded folder's two tracks have no lane.
    EXPECT_EQ (frame->panel.getLanes().size(), 10u);
    EXPECT_EQ (frame->panel.findLane (dialogue1->getId())->getBounds(), juce::Rectangle<int> (0, 0, 946, trackHeight));
    EXPECT_EQ (frame->panel.findLane (dialogue3->getId())->getY(), 2 * trackHeight);

    // Shot bands behind the lanes, on an empty part of the Doors lane between the frame grid
    // lines (a frame is 7.8 px): the first shot (to 1.67 s) even, the second (to 3.96 s) odd.
    {
        const auto plain = snapshot();
        const auto doors = frame->getLocalPoint (&frame->panel, juce::Point<int> (0, 6 * trackHeight + 36));
        EXPECT_TRUE (guitest::pixelNear (plain, doors.x + 190, doors.y, juce::Colour (0xff0d0b0e), 2))
            << plain.getPixelAt (doors.x + 190, doors.y).toDisplayString (true);
        const auto odd = juce::Colour (0xff0d0b0e).interpolatedWith (juce::Colour (0xff252129), 0.3f);
        EXPECT_TRUE (guitest::pixelNear (plain, doors.x + 566, doors.y, odd, 2))
            << plain.getPixelAt (doors.x + 566, doors.y).toDisplayString (true);
    }

    // A time selection on the second and third dialogue tracks, a selected clip.
    shell.selection.setSelection ({dialogue2->getId(), dialogue3->getId()});
    edit().getEditState().setSelectionRange (sampleRate * 3 / 2, sampleRate * 11 / 4);
    frame->clipSelection.setSelectedClips ({{dialogue1->getClips().back()->getId(), dialogue1->getId()}});

    const auto image = snapshot();
    ASSERT_EQ (image.getWidth(), windowWidth);
    ASSERT_TRUE (guitest::writePng (image, guitest::screenshotFolder().getChildFile ("timeline.png")));
    const auto doubled = snapshot (2.0f);
    ASSERT_EQ (doubled.getWidth(), 2 * windowWidth);
    ASSERT_TRUE (guitest::writePng (doubled, guitest::screenshotFolder().getChildFile ("timeline-2x.png")));

    // The ruler's background between its labels, the playhead glyph at the cursor's column
    // (1 s at 256 samples per pixel), the scroll bar's thumb at the bar's left end.
    const auto rulerOrigin = frame->getLocalPoint (&frame->ruler, juce::Point<int>());
    EXPECT_TRUE (guitest::pixelNear (image, rulerOrigin.x + 100, rulerOrigin.y + 8, juce::Colour (0xff0d0b0e), 3));
    EXPECT_TRUE (frame->cursorTimeline.getGlyphComponent().isVisible());
    EXPECT_NEAR (frame->cursorTimeline.getGlyphComponent().getBounds().getCentreX(), 188, 1);
    const auto barOrigin = frame->getLocalPoint (&frame->bar, juce::Point<int>());
    EXPECT_TRUE (guitest::pixelNear (image, barOrigin.x + 8, barOrigin.y + 3, juce::Colour (0xff8e8694), 3));
}

TEST_F (TimelineWindow, PlayingOnTheJackServerMovesThePlayheadLineAndTheViewFollows)
{
    if (! test::jackServerAvailable())
        GTEST_SKIP() << "No JACK test server: run the tests through scripts/test, which starts one";

    // A short view (128 samples per pixel: 2.5 s) that the playhead leaves soon.
    auto& state = edit().getEditState();
    state.setSamplesPerPixel (128.0);
    test::runPostedMessages();

    // The capture client outlives this engine's device.
    test::JackCaptureClient capture (2, 30 * sampleRate);
    ASSERT_TRUE (capture.getError().isEmpty()) << capture.getError();
    std::unique_ptr<AudioEngine> engine;
    {
        const enginetest::ScopedDeviceChoice jack ("JACK", "system");
        engine = std::make_unique<AudioEngine> (shell.session.getEditShared());
    }
    auto& output = *engine->getOutputEngine();
    ASSERT_TRUE (output.hasRunningDevice()) << output.getDeviceError();
    ASSERT_EQ (output.getDeviceManager().getCurrentAudioDeviceType(), "JACK");
    ASSERT_TRUE (capture.connectToOutputsOf (test::juceJackClientName).isEmpty());

    auto& transport = *edit().getTransport();
    auto& line = frame->playheadLine;
    engine->start();
    const auto shown = waitFor ([&]
                                { return line.isVisible() && transport.position.load() > sampleRate / 4; });
    // What a snapshot shows is read right after it: no message runs in between.
    const auto first = snapshot();
    const auto firstX = line.getLineX();
    const auto firstStart = viewStart();
    const auto followed = waitFor (
        [&] { return viewStart() > firstStart && line.isVisible() && line.getLineX() != firstX; });
    const auto second = snapshot();
    const auto secondX = line.getLineX();
    const auto secondStart = viewStart();
    const auto played = capture.waitForRecordedSamples (sampleRate / 2, std::chrono::seconds (10));
    transport.stop();
    engine->shutdown();
    capture.stop();
    engine.reset();

    ASSERT_TRUE (shown) << "the playhead line never showed";
    ASSERT_TRUE (followed) << "the view never followed the playhead";
    EXPECT_TRUE (played) << "the device played nothing";
    EXPECT_GT (secondStart, firstStart);
    ASSERT_TRUE (firstX.has_value() && secondX.has_value());
    EXPECT_NE (*firstX, *secondX);
    ASSERT_TRUE (guitest::writePng (first, guitest::screenshotFolder().getChildFile ("timeline-playing-1.png")));
    ASSERT_TRUE (guitest::writePng (second, guitest::screenshotFolder().getChildFile ("timeline-playing-2.png")));

    // The line is drawn in the accent colour across the lanes, where the component said.
    const auto lineOrigin = frame->getLocalPoint (&line, juce::Point<int>());
    EXPECT_TRUE (guitest::pixelNear (first, lineOrigin.x + *firstX, lineOrigin.y + 300, juce::Colour (0xffd7a256), 3));
}

TEST_F (TimelineWindow, RealPointerMovesAClipAcrossLanesScrollsAtTheEdgeAndSwitchesTools)
{
    ASSERT_TRUE (juce::File ("/usr/bin/xdotool").existsAsFile()) << "scripts/setup installs xdotool";
    auto& state = edit().getEditState();
    auto& panel = frame->panel;
    auto& toolbar = frame->toolbar;

    // The toolbar's buttons switch the tool.
    ASSERT_TRUE (toolbar.getTimeSelectionButton().isSelected());
    clickOn (toolbar.getObjectSelectionButton());
    ASSERT_TRUE (waitFor ([&state] { return state.getSelectedEditTool() == EditState::kObjectSelectionToolId; }));
    EXPECT_FALSE (toolbar.getTimeSelectionButton().isSelected());
    clickOn (toolbar.getTimeSelectionButton());
    ASSERT_TRUE (waitFor ([&state] { return state.getSelectedEditTool() == EditState::kTimeSelectionToolId; }));
    clickOn (toolbar.getObjectSelectionButton());
    ASSERT_TRUE (waitFor ([&state] { return state.getSelectedEditTool() == EditState::kObjectSelectionToolId; }));

    // A clip of the first dialogue lane dragged two lanes down, onto the third.
    const auto clip = dialogue1->getClips().front();
    const auto from = clipCentre (*dialogue1, *clip);
    moveTo (panel, from);
    press();
    moveTo (panel, from + juce::Point<int> (10, 10));
    moveTo (panel, from + juce::Point<int> (30, 2 * trackHeight));
    waitFor ([&panel] { return panel.isDragOverlayShown(); });
    EXPECT_TRUE (panel.isDragOverlayShown());
    release();
    ASSERT_TRUE (waitFor ([this] { return edit().getUndoManager().getUndoDescription() == "Move Clips"; }));
    EXPECT_EQ (shell.selection.getSelectedTrackIds(), std::vector<juce::String> {dialogue3->getId()});
    ASSERT_EQ (frame->clipSelection.getSelectedClips().size(), 1u);
    EXPECT_EQ (frame->clipSelection.getSelectedClips().front().clipId, clip->getId());
    EXPECT_EQ (frame->clipSelection.getSelectedClips().front().trackId, dialogue3->getId());
    EXPECT_EQ (dialogue1->getClips().size(), 1u);
    EXPECT_EQ (dialogue3->getClips().size(), 2u);

    // A clip of the second lane held in the right edge zone: no scroll where the pointer
    // entered, then the same step on every tick while it rests deeper.
    test::runPostedMessages();
    const auto held = dialogue2->getClips().front();
    const auto grab = clipCentre (*dialogue2, *held);
    const auto zone = juce::roundToInt (0.1 * panel.getWidth());
    const auto entry = panel.getWidth() - zone + 10, deeper = panel.getWidth() - 10;
    moveTo (panel, grab);
    press();
    moveTo (panel, {grab.x + 20, grab.y});
    moveTo (panel, {entry, grab.y});
    ASSERT_TRUE (waitFor ([&panel] { return panel.isDragOverlayShown(); }));
    {
        TickRecorder atEntry (frame->refresh, state); // several ticks at the entry point
        ASSERT_TRUE (waitFor ([&atEntry] { return atEntry.starts.size() >= 3; }));
    }
    const auto startAtEntry = viewStart();
    moveTo (panel, {deeper, grab.y}); // every tick from here on reads the pointer there
    TickRecorder recorder (frame->refresh, state);
    ASSERT_TRUE (waitFor ([&recorder] { return recorder.starts.size() >= 4; }));
    release();
    ASSERT_TRUE (waitFor ([&panel] { return ! panel.isDragOverlayShown(); }));
    EXPECT_EQ (startAtEntry, 0.0) << "resting where it entered scrolls nothing";
    const auto viewLength = 256.0 * panel.getWidth();
    const auto step = std::round (viewLength / panel.getWidth() * (deeper - entry) * 0.3);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ (recorder.starts[i] - recorder.starts[i - 1], step) << "tick " << i;

    // The scroll bar's thumb dragged to the right moves the view, keeping its length.
    state.setViewStartSampleF (0.0);
    test::runPostedMessages();
    const auto length = state.getViewEndSample() - state.getViewStartSample();
    auto& bar = frame->bar;
    const auto geometry = TrackHorizontalScrollBar::computeGeometry (
        state.getViewStartSample(), state.getViewEndSample(), state.getProjectEndSample(), (float) bar.getWidth());
    const auto thumbMiddle = juce::roundToInt (geometry.thumbX + geometry.thumbWidth / 2.0f);
    moveTo (bar, {thumbMiddle, 3});
    press();
    moveTo (bar, {thumbMiddle + 100, 3});
    moveTo (bar, {thumbMiddle + 200, 3});
    release();
    const auto travel = bar.getWidth() - geometry.thumbWidth;
    const auto expected = std::round (200.0f / travel * (float) (state.getProjectEndSample() - length));
    ASSERT_TRUE (waitFor ([&] { return std::abs (viewStart() - expected) < 1.0; })) << viewStart();
    EXPECT_EQ (state.getViewEndSample() - state.getViewStartSample(), length);
}
} // namespace fulltimelinewindowtest
