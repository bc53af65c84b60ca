/*
 * Checks the strip that draws the playhead glyph and turns mouse gestures into sample positions,
 * the separate line component it drives, and the glyph component on its own. The fixture joins an
 * Edit, a refresh controller, the strip and the line. Playhead tests store a position and a
 * playing flag in the transport, run one timer tick by hand and then read glyph bounds, the line's
 * column or recorded repaint areas. Mouse tests call the strip's handlers directly and compare the
 * text its callbacks logged.
 */
#include "Gui/Components/Track/CursorTimeline.h"
#include "Gui/Components/Track/PlayheadLineComponent.h"

#include "Audio/Transport.h"
#include "Gui/GuiTestSupport.h"
#include "Model/Edit.h"
#include "Model/EditState.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** Stands in as a component's cached image and keeps every area a repaint asks for. */
struct RepaintAreaRecorder : juce::CachedComponentImage
{
    explicit RepaintAreaRecorder (juce::Component& c) : component (c) {}
    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override
    {
        areas.push_back (component.getLocalBounds());
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}

    juce::Component& component;
    std::vector<juce::Rectangle<int>> areas;
};

struct CursorTimelineTest : ::testing::Test
{
    CursorTimelineTest()
    {
        // 1000 px over 100000 samples: 100 samples per pixel.
        state().setViewStartSampleF (0.0);
        // Written straight into the VIEW tree with no undo manager. At this zoom the 1000 px strip
        // ends at sample 100000, which the clamping cases below rely on.
        state().getRoot().getChildWithName ("VIEW").setProperty ("samplesPerPixel", 100.0, nullptr);
        parent.setBounds (0, 0, 1000, 100);
        strip.setBounds (0, 0, 1000, 20);
        line.setBounds (0, 20, 1000, 80);
        parent.addAndMakeVisible (strip);
        // Added hidden, unlike the strip, so a visible line in a test is the result of a tick and
        // not of the set-up.
        parent.addChildComponent (line);
        strip.setLineComponent (&line);
        strip.setCallbacks ({[this] (int64_t at, int64_t s) { calls.add ("press " + juce::String (at) + " " + juce::String (s)); },
                             [this] (int64_t s) { calls.add ("drag " + juce::String (s)); },
                             [this] (int64_t at, int64_t s, bool dragged)
                             {
                                 calls.add ("release " + juce::String (at) + " " + juce::String (s) + " "
                                            + (dragged ? "dragged" : "clicked"));
                             }});
    }

    EditState& state() { return edit.getEditState(); }
    Transport& transport() { return *edit.getTransport(); }

    void playAt (juce::int64 position, bool playing)
    {
        // Both values must be stored before the tick, since the glyph and the line are placed from
        // what the transport holds when timerCallback() runs.
        transport().position.store (position);
        transport().playing.store (playing);
        refresh.timerCallback();
    }

    juce::MouseEvent at (float x) { return guitest::mouseEvent (strip, {x, 10.0f}, guitest::left); }

    Edit edit;
    PlaybackUiRefreshController refresh {edit.getEditState(), 30, false, nullptr};
    juce::Component parent;
    // Members are constructed in declaration order: the strip takes edit and refresh, so both have
    // to stand above it.
    CursorTimeline strip {edit, refresh, 20};
    PlayheadLineComponent line;
    juce::StringArray calls;
};

// At 100 samples per pixel x = 250 gives sample 25000. An x outside the strip is held to the view:
// -30 gives 0 and 1500 gives 100000, the view end. The transport position 7000 is passed along as
// the first number on both press and release.
TEST_F (CursorTimelineTest, PressMapsXIntoTheViewAndPassesThePositionAtPress)
{
    struct Case
    {
        float x;
        juce::int64 sample;
    };
    for (const auto c : {Case {250.0f, 25000}, Case {0.0f, 0}, Case {-30.0f, 0}, Case {1500.0f, 100000}})
    {
        calls.clear();
        transport().position.store (7000);
        strip.mouseDown (at (c.x));
        strip.mouseUp (at (c.x));
        EXPECT_EQ (calls, (juce::StringArray {"press 7000 " + juce::String (c.sample),
                                              "release 7000 " + juce::String (c.sample) + " clicked"}))
            << c.x;
    }
}

// The release uses its own x (30 px, sample 3000), not that of the last drag. The second press and
// release have no drag between them, so "clicked" shows that the drag flag does not carry over
// from the gesture before.
TEST_F (CursorTimelineTest, ReleaseReportsWhetherADragCameBetween)
{
    transport().position.store (500);
    strip.mouseDown (at (10.0f));
    strip.mouseDrag (at (20.0f));
    strip.mouseUp (at (30.0f));
    strip.mouseDown (at (40.0f));
    strip.mouseUp (at (40.0f));
    EXPECT_EQ (calls, (juce::StringArray {"press 500 1000", "drag 2000", "release 500 3000 dragged", "press 500 4000",
                                          "release 500 4000 clicked"}));
}

TEST_F (CursorTimelineTest, OnlyTheRulerRowTakesTheMouse)
{
    // The strip is made taller than its 20 px ruler to show that the ruler height, not the
    // component height, limits hits. Row 20 still counts; row 21 is refused.
    strip.setSize (1000, 100);
    EXPECT_TRUE (strip.hitTest (5, 0));
    EXPECT_TRUE (strip.hitTest (5, 20));
    EXPECT_FALSE (strip.hitTest (5, 21));
}

TEST_F (CursorTimelineTest, GlyphAndLineFollowThePlayheadInsideTheView)
{
    struct Case
    {
        const char* name;
        juce::int64 position;
        bool playing;
        int rulerHeight;
        bool glyph;
        std::optional<int> lineX;
    };
    // Position 100000 maps to x = 1000, one past the last column, so the line is held at 999 while
    // the glyph is still centred on 1000. One sample more and both vanish. The line also needs
    // playback, and a ruler height of 0 hides both even inside the view.
    const Case cases[] = {
        {"playing inside", 25000, true, 20, true, 250},
        {"stopped: glyph only", 25000, false, 20, true, std::nullopt},
        {"at the view end", 100000, true, 20, true, 999},
        {"one sample past the end", 100001, true, 20, false, std::nullopt},
        {"at the view start", 0, true, 20, true, 0},
        {"ruler height 0", 25000, true, 0, false, std::nullopt},
    };
    for (const auto& c : cases)
    {
        strip.setRulerHeight (c.rulerHeight);
        playAt (c.position, c.playing);
        EXPECT_EQ (strip.getGlyphComponent().isVisible(), c.glyph) << c.name;
        EXPECT_EQ (line.getLineX(), c.lineX) << c.name;
        EXPECT_EQ (line.isVisible(), c.lineX.has_value()) << c.name;
        if (c.glyph)
        {
            const auto bounds = strip.getGlyphComponent().getBounds();
            // Integer halving matches the placement: a 12 px glyph on column 50 starts at 44, and
            // 44 + 6 is 50 again.
            EXPECT_EQ (bounds.getX() + bounds.getWidth() / 2, (int) (c.position / 100)) << c.name;
            EXPECT_EQ (bounds.getHeight(), c.rulerHeight) << c.name;
            EXPECT_EQ (bounds.getY(), 0) << c.name;
        }
    }
}

TEST_F (CursorTimelineTest, AOnePixelWideLineStaysAtZero)
{
    // The line is limited by its own width, not the strip's: its last column is width - 1 = 0, so
    // even sample 25000, at x = 250 in the strip, lands on 0.
    line.setBounds (0, 20, 1, 80);
    for (const juce::int64 position : {0, 25000, 100000})
    {
        playAt (position, true);
        EXPECT_EQ (line.getLineX(), 0) << position;
    }
}

TEST_F (CursorTimelineTest, ALineMoveRepaintsExactlyTheOldAndTheNewColumn)
{
    // The first tick shows the line at column 100 before the recorder is attached, so the repaints
    // of appearing stay out of the recorded areas.
    playAt (10000, true);
    ASSERT_EQ (line.getLineX(), 100);
    auto& recorder = *new RepaintAreaRecorder (line); // owned by the line
    line.setCachedComponentImage (&recorder);

    struct Case
    {
        juce::int64 position;
        std::vector<juce::Rectangle<int>> areas;
    };
    const Case cases[] = {
        {50000, {{100, 0, 1, 80}, {500, 0, 1, 80}}}, // a jump: two columns, not the span
        {50000, {}},                                 // no move, no repaint
        {50300, {{500, 0, 1, 80}, {503, 0, 1, 80}}},
        {20000, {{503, 0, 1, 80}, {200, 0, 1, 80}}},
    };
    // A case starts where the one before ended, so the order of the rows matters: 50300 / 100 =
    // 503 is a move from column 500.
    for (const auto& c : cases)
    {
        recorder.areas.clear();
        playAt (c.position, true);
        EXPECT_EQ (recorder.areas, c.areas) << c.position;
    }

    // Stopping hides the line and repaints the column it left.
    recorder.areas.clear();
    playAt (20000, false);
    ASSERT_FALSE (recorder.areas.empty());
    // JUCE drops repaints of an invisible component, so the column at 200 has to be invalidated
    // while the line is still showing. Further areas are allowed; just the first is fixed.
    EXPECT_EQ (recorder.areas.front(), juce::Rectangle<int> (200, 0, 1, 80));
    EXPECT_FALSE (line.isVisible());
}

TEST_F (CursorTimelineTest, AGlyphThatDoesNotMoveKeepsItsBounds)
{
    // The glyph moves by its bounds (which repaint the old and new place in a window):
    // a tick that leaves it on its pixel must not set them.
    struct MoveCounter : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component&, bool, bool) override { ++moves; }
        int moves = 0;
    } counter;
    playAt (25000, false);
    auto* glyph = strip.getChildComponent (0);
    ASSERT_EQ (glyph, &strip.getGlyphComponent());
    glyph->addComponentListener (&counter);
    playAt (25000, false);
    // 25040 / 100 is 250.4, still column 250, whereas 26000 below moves the glyph to 260 and
    // counts once.
    playAt (25040, false); // the same pixel
    EXPECT_EQ (counter.moves, 0);
    playAt (26000, false);
    EXPECT_EQ (counter.moves, 1);
    // The counter dies with this test body but the glyph lives on in the fixture, so the listener
    // has to come off first.
    glyph->removeComponentListener (&counter);
}

/** A window without a window system: counts how often the framework asks whether it is
    minimised (with X11 a round trip to the server) and keeps every area given to repaint. */
struct QuestionCountingWindow : juce::Component
{
    struct Peer : juce::ComponentPeer
    {
        Peer (QuestionCountingWindow& w, int style) : juce::ComponentPeer (w, style), window (w) {}
        void* getNativeHandle() const override { return nullptr; }
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setBounds (const juce::Rectangle<int>& b, bool) override { bounds = b; }
        juce::Rectangle<int> getBounds() const override { return bounds; }
        juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
        juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
        void setMinimised (bool) override {}
        bool isMinimised() const override
        {
            // Component::isShowing() climbs to the top-level component and ends in this call,
            // which makes the count a measure of such queries during a tick.
            ++window.minimisedQuestions;
            return false;
        }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return false; }
        void toFront (bool) override {}
        void toBehind (juce::ComponentPeer*) override {}
        bool isFocused() const override { return false; }
        void grabFocus() override {}
        void repaint (const juce::Rectangle<int>& area) override { window.repainted.push_back (area); }
        void performAnyPendingRepaintsNow() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return {}; }
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

        QuestionCountingWindow& window;
        juce::Rectangle<int> bounds;
    };

    // addToDesktop() calls this to get its peer, so no native window is created.
    juce::ComponentPeer* createNewPeer (int style, void*) override { return new Peer (*this, style); }

    mutable int minimisedQuestions = 0;
    std::vector<juce::Rectangle<int>> repainted;
};

TEST_F (CursorTimelineTest, AMovingGlyphAsksTheWindowSystemNothing)
{
    // Asked on every tick while playing, the question waited for a busy X server and made
    // single ticks take several milliseconds.
    QuestionCountingWindow window;
    window.setBounds (parent.getBounds());
    window.addAndMakeVisible (parent);
    window.setVisible (true);
    window.addToDesktop (0);
    playAt (25000, true);
    const auto before = strip.getGlyphComponent().getBounds();
    window.minimisedQuestions = 0;
    window.repainted.clear();

    playAt (26000, true);
    const auto after = strip.getGlyphComponent().getBounds();
    // Compared before isShowing() below, which asks the peer itself and would raise the count.
    EXPECT_EQ (window.minimisedQuestions, 0);
    EXPECT_TRUE (strip.getGlyphComponent().isShowing());
    // What a move repaints is unchanged: the line's old and new columns, then where the
    // glyph was and where it is.
    EXPECT_EQ (window.repainted, (std::vector<juce::Rectangle<int>> {{250, 20, 1, 80}, {260, 20, 1, 80}, before, after}));
    // The peer writes into the window's members. Were this left to the base destructor, those
    // members would already be destroyed.
    window.removeFromDesktop();
}

TEST (PlayheadCursorComponent, WidthAndPlacement)
{
    PlayheadCursorComponent glyph;
    EXPECT_EQ (glyph.computeVisualWidth(), 1); // no drawable
    // The first number is the column to centre on, the second the row height. At width 1 the glyph
    // starts on the column itself.
    glyph.setGlyphVisual (50, 20);
    EXPECT_EQ (glyph.getBounds(), juce::Rectangle<int> (50, 0, 1, 20));
    EXPECT_TRUE (glyph.isVisible());

    // A 12 x 30 drawable at height 20 is drawn 20 px tall... two thirds of it: 13.3 px, so
    // 5.3 px wide, ceil 6, plus 3 px each side.
    juce::DrawablePath path;
    juce::Path rect;
    rect.addRectangle (0.0f, 0.0f, 12.0f, 30.0f);
    path.setPath (rect);
    glyph.setDrawable (&path);
    glyph.setGlyphVisual (50, 20);
    EXPECT_EQ (glyph.computeVisualWidth(), 12);
    EXPECT_EQ (glyph.getBounds(), juce::Rectangle<int> (44, 0, 12, 20));

    glyph.setGlyphVisual (50, 0);
    EXPECT_FALSE (glyph.isVisible());
}

TEST (PlayheadCursorComponent, GlyphStandsOnTheRowBottomCentredOnTheColumn)
{
    PlayheadCursorComponent glyph;
    juce::DrawablePath path;
    juce::Path rect;
    rect.addRectangle (0.0f, 0.0f, 12.0f, 30.0f);
    path.setPath (rect);
    path.setFill (juce::Colours::white);
    glyph.setDrawable (&path);
    glyph.setGlyphVisual (50, 30); // scale 2/3: an 8 x 20 rectangle
    const auto image = guitest::paintIntoImage (glyph);
    ASSERT_EQ (image.getWidth(), 14);
    // Centred on column 7 (+0.5): x from 3.5 to 11.5; y from 10 to 30.
    EXPECT_TRUE (guitest::pixelNear (image, 7, 29, juce::Colours::white));
    EXPECT_TRUE (guitest::pixelNear (image, 4, 15, juce::Colours::white));
    EXPECT_TRUE (guitest::pixelNear (image, 10, 15, juce::Colours::white));
    // Row 8 lies above the drawn top at 10; columns 1 and 13 lie in the side padding, outside 3.5
    // to 11.5.
    EXPECT_EQ (image.getPixelAt (7, 8).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (1, 20).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (13, 20).getAlpha(), 0);
}
} // namespace
