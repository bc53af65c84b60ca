/*
 * Drives two clip gain overlays, one per lane, by calling their mouse, key and focus handlers
 * directly, and checks the result in the clips' points, the undo descriptions, the shared preview
 * store and rendered pixels. The base fixture builds the edit and clip views; this one puts an
 * overlay over each lane and listens to the store both overlays share. A gesture runs as press,
 * drag, release, in that order, because the later events carry the position remembered by the
 * press. Expected positions follow from 8 samples per pixel, and expected heights from the clip
 * view's own layout.
 */
#include "ClipGainLaneFixture.h"

#include "Gui/Components/Track/AudioClip/ClipGainOverlay.h"

#include "Platform/ViewModifiers.h"

#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

// The overlay of a lane on a real edit, driven with synthetic mouse events: what it takes
// from the clip views below, the gestures and the undo steps they leave, the shared
// preview and what ends i

namespace clipgainoverlaytest
{
using namespace clipgaintest;

// The value of the two points a new clip starts with, so an untouched clip has a flat curve at
// this height.
constexpr float neutral = ClipGainEnvelope::neutralValue;

class ClipGainOverlayTest : public ClipGainLaneFixture
{
protected:
    void SetUp() override
    {
        // The base must run first: the overlays need its tracks, its clip views and the view
        // mapping set on the edit state.
        ClipGainLaneFixture::SetUp();
        overlayA = makeOverlay (trackA, viewsA);
        overlayB = makeOverlay (trackB, viewsB);
        store.addListener (&recorder);
    }

    // The overlays go first, while the store and the recorder are still there to take whatever
    // ending them reports. The recorder is then unregistered because the store belongs to the base
    // fixture and outlives it.
    void TearDown() override
    {
        overlayA.reset();
        overlayB.reset();
        store.removeListener (&recorder);
    }

    // Covers the whole lane from its origin, so a position in the overlay is also a position in
    // the lane and sample / 8 gives its x. It is made visible explicitly because JUCE components
    // start out hidden.
    std::unique_ptr<ClipGainOverlay> makeOverlay (const std::shared_ptr<AudioTrack>& track,
                                                  const std::vector<std::unique_ptr<AudioClipComponent>>& views)
    {
        auto overlay = std::make_unique<ClipGainOverlay> (edit, store, track->getId(), views);
        overlay->setBounds (0, 0, (int) laneWidth, laneHeight);
        overlay->setVisible (true);
        return overlay;
    }

    /** The y of a value over the clip views' curve area (they all share one layout). */
    float yOf (float value) const
    {
        // Values grow upwards while y grows downwards, with 2 px kept free at both ends: value 1
        // lies 2 px below the top of the area and value 0 lies 2 px above its bottom.
        const auto area = viewsA[0]->getContentLayout().waveformBounds;
        const auto usable = area.getHeight() - 4.0f;
        return area.getY() + 2.0f + usable * (1.0f - value);
    }

    // Starts a gesture and remembers where, since drag() and release() pass that position on as
    // the origin of the press.
    void press (ClipGainOverlay& overlay, juce::Point<float> at, juce::ModifierKeys modifiers = guitest::left)
    {
        pressedAt = at;
        overlay.mouseDown (guitest::mouseEvent (overlay, at, modifiers));
    }

    // Sends the left button without modifiers, so a drag after a Ctrl press acts as if Ctrl had
    // been let go.
    void drag (ClipGainOverlay& overlay, juce::Point<float> to)
    {
        overlay.mouseDrag (guitest::mouseEvent (overlay, to, guitest::left, pressedAt));
    }

    void release (ClipGainOverlay& overlay, juce::Point<float> at)
    {
        overlay.mouseUp (guitest::mouseEvent (overlay, at, guitest::none, pressedAt));
    }

    /** The preview handle's centre for the selection 1500..3500: x 312.5, 0.9 of 80 px. */
    static constexpr juce::Point<float> handleCentre {312.5f, 72.0f};

    // hitTest reads Command from the real-time state: nothing held.
    const platform::ViewModifiers::ScopedCurrentOverride nothingHeld {{false, false, false}};
    StoreRecorder recorder;
    std::unique_ptr<ClipGainOverlay> overlayA, overlayB;
    juce::Point<float> pressedAt;
};

TEST_F (ClipGainOverlayTest, TakesTheMouseOnlyWhereTheEditorHasSomethingToGrab)
{
    // The range reaches into both a1 and a2, which gives the lane a handle at sample 2500, x
    // 312.5.
    edit.getEditState().setSelectionRange (1500, 3500);
    struct Case
    {
        const char* where;
        juce::Point<float> at;
        bool hit;
    };
    // a1 covers x 125 to 250 and a2 starts at x 375, so x 300 is in the gap. The two shifted
    // handle positions bracket the edge of its padding, which lies between 13 and 16 px left of
    // the centre.
    const Case cases[] = {
        {"on a1's curve", {187.0f, yOf (neutral)}, true},
        {"on a1's first point", {125.0f, yOf (neutral)}, true},
        {"on a1, away from its curve", {187.0f, yOf (0.2f)}, false},
        {"in a1's title", {187.0f, 5.0f}, false},
        {"between the clips, at the curve's height", {300.0f, yOf (neutral)}, false},
        {"on the handle", handleCentre, true},
        {"within the handle's padding", handleCentre.translated (-13.0f, 0.0f), true},
        {"beside the handle", handleCentre.translated (-16.0f, 0.0f), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (overlayA->hitTest ((int) c.at.x, (int) std::lround (c.at.y)), c.hit) << c.where;

    // In a lane, above the clip views: a press away from the curve reaches the clip view.
    juce::Component lane;
    lane.setBounds (0, 0, (int) laneWidth, laneHeight);
    lane.setVisible (true);
    // Child order matters: JUCE asks the last added child first, so the overlay must follow the
    // views to be above them.
    for (auto& view : viewsA)
        lane.addAndMakeVisible (*view);
    lane.addAndMakeVisible (*overlayA);
    const juce::Point<int> onCurve {187, (int) std::lround (yOf (neutral))};
    const juce::Point<int> awayFromIt {187, (int) std::lround (yOf (0.2f))};
    EXPECT_EQ (lane.getComponentAt (onCurve), overlayA.get());
    EXPECT_EQ (lane.getComponentAt (awayFromIt), viewsA[0].get());

    // Without clip gain shown the overlay takes nothing.
    edit.getEditState().setTrackClipGainVisibility (trackA->getId(), false);
    EXPECT_FALSE (overlayA->hitTest (onCurve.x, onCurve.y));
    EXPECT_FALSE (overlayA->hitTest ((int) handleCentre.x, (int) handleCentre.y));
    EXPECT_EQ (lane.getComponentAt (onCurve), viewsA[0].get());
    // The fixture owns the views and the overlay; they are detached here, not deleted, before the
    // local lane goes away.
    lane.removeAllChildren();
}

TEST_F (ClipGainOverlayTest, CtrlClickInsertsAPointTheDragMovesAndAltClickDeletes)
{
    // x 187.5 is sample 1500 and the target's x 200 is sample 1600.
    const juce::Point<float> onCurve {187.5f, yOf (neutral)};
    const juce::Point<float> target {200.0f, yOf (0.5f)};

    press (*overlayA, onCurve, guitest::command);
    // The insertion is already an undo step at the press, before any drag. The move that follows
    // adds a second step, listed first because the newest description leads.
    EXPECT_EQ (undoSteps(), juce::StringArray ("Insert Clip Gain Point"));
    EXPECT_EQ (pointsOf (*a1), (GainPoints {{1000, neutral}, {1500, neutral}, {1999, neutral}}));

    drag (*overlayA, target);
    release (*overlayA, target);
    EXPECT_EQ (undoSteps(), juce::StringArray ({"Move Clip Gain Point", "Insert Clip Gain Point"}));
    // The new value was reached through a pixel height, so it is compared with a tolerance, while
    // the sample must match exactly.
    expectNear (pointsOf (*a1), {{1000, neutral}, {1600, 0.5f}, {1999, neutral}});

    press (*overlayA, target, guitest::alt);
    release (*overlayA, target);
    EXPECT_EQ (undoSteps(),
               juce::StringArray ({"Delete Clip Gain Point", "Move Clip Gain Point", "Insert Clip Gain Point"}));
    EXPECT_EQ (pointsOf (*a1), (GainPoints {{1000, neutral}, {1999, neutral}}));
    EXPECT_EQ (pointsOf (*b1), (GainPoints {{1000, neutral}, {1999, neutral}})); // the other lane's clip
}

TEST_F (ClipGainOverlayTest, TheHandleDragPreviewsOnlyThisLaneAndCommitsOneStep)
{
    edit.getEditState().setSelectionRange (1500, 3500);
    auto* repaintsB = new guitest::RepaintCounter (*overlayB); // owned by the overlay
    overlayB->setCachedComponentImage (repaintsB);
    auto* repaintsA = new guitest::RepaintCounter (*overlayA);
    overlayA->setCachedComponentImage (repaintsA);
    // Counting starts here, so repaints caused by installing the counters are left out.
    repaintsA->count = repaintsB->count = 0;

    // 10 px down: the usable height of the curve area is an offset of 1.
    const auto down = handleCentre.translated (0.0f, 10.0f);
    // Negative because down lowers the gain: with a usable height of 50 px, for example, 10 px
    // down would be -0.2.
    const auto offset = -10.0f / (viewsA[0]->getContentLayout().waveformBounds.getHeight() - 4.0f);
    press (*overlayA, handleCentre);
    drag (*overlayA, down);
    ASSERT_TRUE (store.hasPreview());
    // The selection overlaps both clips of track A, so the last report names both and nothing from
    // track B.
    EXPECT_EQ (recorder.calls.back(), (CurveEditorPreviewStore::SeriesIdSet {key (a1, trackA), key (a2, trackA)}));
    EXPECT_GT (repaintsA->count, 0);
    EXPECT_EQ (repaintsB->count, 0); // none of its clips changed
    EXPECT_TRUE (undoSteps().isEmpty());

    release (*overlayA, down);
    EXPECT_FALSE (store.hasPreview());
    EXPECT_EQ (undoSteps(), juce::StringArray ("Offset Clip Gain Points In Range"));
    // The selection starts inside a1, so the commit adds a pair of points at its edge: 1499 holds
    // the old value and 1500 takes the offset one. The curve before the selection thus stays flat,
    // and the existing point at 1999 moves with the range.
    expectNear (pointsOf (*a1), {{1000, neutral}, {1499, neutral}, {1500, neutral + offset}, {1999, neutral + offset}});
    EXPECT_EQ (pointsOf (*b1), (GainPoints {{1000, neutral}, {1999, neutral}}));
    EXPECT_EQ (repaintsB->count, 0);
}

TEST_F (ClipGainOverlayTest, APreviewThatEndsWithoutACommitLeavesNoStepAndNoPreview)
{
    edit.getEditState().setSelectionRange (1500, 3500);
    const auto up = handleCentre.translated (0.0f, -10.0f);
    using Ending = std::function<void()>;
    struct Case
    {
        const char* name;
        Ending end;
    };
    const Case cases[] = {
        {"released where it started",
         [this]
         {
             // Back at the press position the offset is zero, so the release has nothing to commit
             // even though a preview was shown on the way.
             drag (*overlayA, handleCentre);
             release (*overlayA, handleCentre);
         }},
        {"escape", [this] { EXPECT_TRUE (overlayA->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); }},
        {"focus lost", [this] { overlayA->focusLost (juce::Component::focusChangedDirectly); }},
        {"hidden", [this] { overlayA->setVisible (false); }},
        {"clip gain hidden, then the next drag",
         [this, up]
         {
             // The preview is checked after a further drag and release, so neither may commit once
             // clip gain is hidden.
             edit.getEditState().setTrackClipGainVisibility (trackA->getId(), false);
             drag (*overlayA, up.translated (0.0f, -5.0f));
             release (*overlayA, up);
         }},
        {"overlay destroyed", [this] { overlayA.reset(); }},
    };
    for (const auto& c : cases)
    {
        press (*overlayA, handleCentre);
        drag (*overlayA, up);
        // Without a running preview the checks after the ending would pass without proving
        // anything.
        ASSERT_TRUE (store.hasPreview()) << c.name;

        c.end();
        EXPECT_FALSE (store.hasPreview()) << c.name;
        EXPECT_TRUE (undoSteps().isEmpty()) << c.name;
        EXPECT_EQ (pointsOf (*a1), (GainPoints {{1000, neutral}, {1999, neutral}})) << c.name;

        // Endings leave the overlay hidden or destroyed, and one switches clip gain off, so both
        // are restored for the next case.
        overlayA = makeOverlay (trackA, viewsA);
        edit.getEditState().setTrackClipGainVisibility (trackA->getId(), true);
    }
}

TEST_F (ClipGainOverlayTest, PaintsTheCurvesOverTheClipsWithWhitePointMarkers)
{
    // Sample 4000 puts the middle point at x 500, well inside a2, where its marker is looked for
    // below.
    setPoints (*a2, {{3000, 0.25f}, {4000, 0.75f}, {4999, 0.75f}});
    // The colour the fixture gives its clip views, which the curve is expected to share.
    const auto accent = juce::Colour (0xffd7a256);
    const auto black = juce::Colours::black;

    const auto image = guitest::paintIntoImage (*overlayA, black);
    // The cast drops the fraction and the line's edge is smoothed, so the curve may show in this
    // row or the next; the check accepts either, with a wide colour tolerance.
    const auto yNeutral = (int) yOf (neutral);
    // The curve runs over a1 at 0 dB and stops at its end; nothing between the clips.
    EXPECT_TRUE (guitest::pixelNear (image, 190, yNeutral, accent, 60) ||
                 guitest::pixelNear (image, 190, yNeutral + 1, accent, 60));
    EXPECT_TRUE (guitest::pixelNear (image, 300, yNeutral, black, 0));
    EXPECT_TRUE (guitest::pixelNear (image, 300, yNeutral + 1, black, 0));
    // A point of a2 carries a white marker.
    EXPECT_TRUE (guitest::pixelNear (image, 500, (int) std::lround (yOf (0.75f)), juce::Colours::white, 40));
    // The other lane's curve is not this overlay's.
    const auto imageB = guitest::paintIntoImage (*overlayB, black);
    // Track B has no clip at x 500, so a2's marker would show up here if the overlay drew another
    // lane's clips.
    EXPECT_TRUE (guitest::pixelNear (imageB, 500, (int) std::lround (yOf (0.75f)), black, 0));

    // Clip gain visibility stays on for the track; choosing another display mode must be enough to
    // leave the image blank.
    edit.getEditState().setTrackSelectedDisplayMode (trackA->getId(), "automation");
    const auto hidden = guitest::paintIntoImage (*overlayA, black);
    // Samples one column in five at full height, which still crosses a curve running along the
    // lane.
    for (int x = 0; x < hidden.getWidth(); x += 5)
        for (int y = 0; y < hidden.getHeight(); ++y)
            ASSERT_TRUE (guitest::pixelNear (hidden, x, y, black, 0)) << x << ", " << y;
}
} // namespace clipgainoverlaytest
