#include "AutomationLaneFixture.h"

#include "Audio/Transport.h"
#include "Gui/Components/Track/Automation/AutomationOverlay.h"
#include "Platform/ViewModifiers.h"

#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

// The overlay of a lane on a real edit, driven with synthetic mouse events and painted into
// images: what it takes from the lane below, its gestures and undo steps, what cancels
// them, and the red preview layer up to the playhead.

namespace automationoverlaytest
{
using namespace automationlanetest;
using automation_test::expectPoints;

/** Reddish: the preview colour over a transparent or dark background. */
bool isPreviewRed (juce::Colour c)
{
    return c.getAlpha() > 60 && c.getRed() > 120 && c.getRed() > c.getGreen() + 60 && c.getRed() > c.getBlue() + 50;
}

/** Whether any pixel of the column is preview red. */
bool columnHasRed (const juce::Image& image, int x)
{
    for (int y = 0; y < image.getHeight(); ++y)
        if (isPreviewRed (image.getPixelAt (x, y)))
            return true;
    return false;
}

bool imageIsEmpty (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

class AutomationOverlayTest : public AutomationLaneFixture
{
protected:
    void SetUp() override
    {
        AutomationLaneFixture::SetUp();
        overlay = std::make_unique<AutomationOverlay> (edit, selection, trackA);
        overlay->setBounds (0, 0, (int) laneWidth, laneHeight);
        overlay->setVisible (true);
    }

    void TearDown() override { overlay.reset(); }

    void press (juce::Point<float> at, juce::ModifierKeys modifiers = guitest::left)
    {
        pressedAt = at;
        overlay->mouseDown (guitest::mouseEvent (*overlay, at, modifiers));
    }

    void drag (juce::Point<float> to) { overlay->mouseDrag (guitest::mouseEvent (*overlay, to, guitest::left, pressedAt)); }

    void release (juce::Point<float> at) { overlay->mouseUp (guitest::mouseEvent (*overlay, at, guitest::none, pressedAt)); }

    /** Preview points written as Touch would write them: 0.9 from 0 to 4000, then 0.1. */
    void writePreview()
    {
        manager().writePreviewPoint (idA, 0, 0.9f);
        manager().writePreviewPoint (idA, 4000, 0.9f);
        manager().writePreviewPoint (idA, 4800, 0.1f);
        ASSERT_TRUE (manager().hasPreviewDataForLane (idA));
    }

    // Point at 1000 (x 125) and 3000 (x 375).
    const juce::Point<float> pointAt1000 {125.0f, yOf (0.25f)};
    const juce::Point<float> pointAt3000 {375.0f, yOf (0.75f)};

    const platform::ViewModifiers::ScopedCurrentOverride nothingHeld {{false, false, false}};
    std::unique_ptr<AutomationOverlay> overlay;
    juce::Point<float> pressedAt;
};

TEST_F (AutomationOverlayTest, InContentModeItPaintsNothingAndTakesNoClick)
{
    writePreview();
    showContent (trackA);
    for (const auto at : {pointAt1000, pointAt3000, juce::Point<float> {250.0f, yOf (0.5f)}})
        EXPECT_FALSE (overlay->hitTest ((int) at.x, (int) std::lround (at.y)));
    EXPECT_TRUE (imageIsEmpty (guitest::paintIntoImage (*overlay)));
}

TEST_F (AutomationOverlayTest, TakesTheMouseOnlyOverTheCurve)
{
    struct Case
    {
        const char* where;
        juce::Point<float> at;
        bool hit;
    };
    const Case cases[] = {
        {"on the point at 1000", pointAt1000, true},
        {"on the segment 1000..3000", {250.0f, yOf (0.5f)}, true},
        {"on the open end after the last point", {600.0f, yOf (0.75f)}, true},
        {"far above the curve", {250.0f, 3.0f}, false},
        {"far below the curve", {600.0f, 78.0f}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (overlay->hitTest ((int) c.at.x, (int) std::lround (c.at.y)), c.hit) << c.where;
}

TEST_F (AutomationOverlayTest, CtrlClickInsertsAltClickDeletesEachOneStep)
{
    const juce::Point<float> onSegment {250.0f, yOf (0.5f)}; // sample 2000
    press (onSegment, guitest::command);
    release (onSegment);
    EXPECT_EQ (undoSteps(), "Insert Automation Point");
    ASSERT_EQ (committed (idA).size(), 4u);
    EXPECT_EQ (committed (idA)[2].sample, 2000);

    press (pointAt3000, guitest::alt);
    release (pointAt3000);
    EXPECT_EQ (undoSteps(), "Delete Automation Point|Insert Automation Point");
    ASSERT_EQ (committed (idA).size(), 3u);
    EXPECT_EQ (committed (idA)[2].sample, 2000);
}

TEST_F (AutomationOverlayTest, DraggingAPointMovesItInOneStep)
{
    press (pointAt1000);
    drag (pointAt1000.translated (25.0f, 0.0f)); // 200 samples later
    release (pointAt1000.translated (25.0f, 0.0f));
    EXPECT_EQ (undoSteps(), "Move Automation Point");
    EXPECT_EQ (committed (idA)[1].sample, 1200);
}

TEST_F (AutomationOverlayTest, EscapeOrLeavingAutomationModeCancelsADrag)
{
    press (pointAt1000);
    drag (pointAt1000.translated (25.0f, -20.0f));
    EXPECT_FALSE (overlay->keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    release (pointAt1000.translated (25.0f, -20.0f));

    press (pointAt1000);
    drag (pointAt1000.translated (25.0f, -20.0f));
    showContent (trackA);
    guitest::paintIntoImage (*overlay); // the next paint finds the mode left and cancels
    edit.getEditState().setTrackSelectedDisplayMode (trackA, TrackContentTypeStore::automationDisplayModeId());
    release (pointAt1000.translated (25.0f, -20.0f));

    EXPECT_EQ (undoSteps(), "");
    expectPoints (committed (idA), laneA);
}

// A lane of over twelve points to a pixel: the drawing keeps four of each pixel's points, but
// every point can be picked and every segment dragged, on the lane's own neighbours.
TEST_F (AutomationOverlayTest, OnADenseLaneEveryPointCanBePickedAndEverySegmentDragged)
{
    Points dense;
    for (int i = 0; i <= 3000; ++i)
        dense.push_back ({i * 10, (float) ((i * 7) % 11) / 10.0f});
    manager().restoreCommittedPoints (idA, dense);
    edit.getEditState().setSamplesPerPixel (128.0);
    const auto xOf = [] (int64_t sample) { return (float) sample / 128.0f; };

    // Point 1230 (0.3) lies among its pixel's twelve (1160 .. 1270) where the drawing leaves it
    // out (it keeps 1160, 1210, 1240 and 1270): Alt-click picks it, and deletes it alone.
    const juce::Point<float> hidden (xOf (1230), yOf (0.3f));
    press (hidden, guitest::alt);
    release (hidden);
    EXPECT_EQ (undoSteps(), "Delete Automation Point");
    auto lane = committed (idA);
    ASSERT_EQ (lane.size(), dense.size() - 1);
    EXPECT_EQ (lane[122].sample, 1220);
    EXPECT_EQ (lane[123].sample, 1240);

    // The segment from 1250 (0.6) to 1260 (0.2), whose ends the drawing also leaves out,
    // moves as a segment of the lane: both ends, and no other point.
    const juce::Point<float> segment (xOf (1255), yOf (0.4f));
    press (segment);
    drag (segment.translated (0.0f, 7.6f)); // down by 0.1
    release (segment.translated (0.0f, 7.6f));
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Move Automation Segment Value");
    lane = committed (idA);
    ASSERT_EQ (lane[124].sample, 1250);
    EXPECT_NEAR (lane[124].value, 0.5f, 0.01f);
    EXPECT_NEAR (lane[125].value, 0.1f, 0.01f);
    EXPECT_EQ (lane[123].value, dense[124].value);
    EXPECT_EQ (lane[126].value, dense[127].value);
}

TEST_F (AutomationOverlayTest, ThePreviewIsDrawnUpToThePlayheadHeldInsideTheView)
{
    writePreview();
    auto& position = edit.getTransport()->position;

    struct Case
    {
        juce::int64 playhead;
        int lastRedColumnAtMost;  ///< -1: no red at all
        int redColumnAtLeast;     ///< a column that must hold red, -1 for none
    };
    const Case cases[] = {
        {-500, -1, -1},    // before 0: held at 0, nothing drawn yet
        {2400, 302, 290},  // x 300
        {60000, 749, 700}, // past the view end: held at the end (x 750)
    };

    for (const auto& c : cases)
    {
        position.store (c.playhead);
        const auto image = guitest::paintIntoImage (*overlay);
        int lastRed = -1;
        for (int x = 0; x < image.getWidth(); ++x)
            if (columnHasRed (image, x))
                lastRed = x;
        EXPECT_LE (lastRed, c.lastRedColumnAtMost) << c.playhead;
        if (c.redColumnAtLeast >= 0)
            EXPECT_GE (lastRed, c.redColumnAtLeast) << c.playhead;
        else
            EXPECT_EQ (lastRed, -1) << c.playhead;
    }
}

TEST_F (AutomationOverlayTest, OnlyItsOwnLaneChangesRepaintIt)
{
    juce::Component parent;
    parent.setBounds (0, 0, 800, 100);
    parent.addAndMakeVisible (*overlay);
    auto* counter = new guitest::RepaintCounter (*overlay); // owned by the overlay
    overlay->setCachedComponentImage (counter);
    counter->count = 0;

    manager().restoreCommittedPoints (idB, {{0, 0.1f}});
    EXPECT_EQ (counter->count, 0);
    manager().restoreCommittedPoints (idA, {{0, 0.1f}});
    EXPECT_GE (counter->count, 1);
    // The new lane is what it shows now.
    EXPECT_EQ (overlay->hitTest (300, (int) std::lround (yOf (0.1f))), true);

    parent.removeChildComponent (overlay.get());
}

TEST_F (AutomationOverlayTest, LaneScreenshotWithPointsAndPreview)
{
    writePreview();
    edit.getTransport()->position.store (3600); // x 450
    edit.getEditState().setSelectionRange (2000, 4000);

    juce::Component lane;
    lane.setBounds (0, 0, (int) laneWidth, laneHeight);
    lane.addAndMakeVisible (*overlay);
    overlay->mouseMove (guitest::mouseEvent (*overlay, pointAt3000, guitest::none));

    for (const float scale : {1.0f, 2.0f})
    {
        juce::Image image (juce::Image::ARGB, (int) (laneWidth * scale), (int) (laneHeight * scale), true);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.fillAll (juce::Colour (0xff1a171c));
            g.setColour (juce::Colour (0x26d7a256)); // the time selection, as the lane shades it
            g.fillRect (juce::Rectangle<float> (250.0f, 0.0f, 250.0f, (float) laneHeight));
            overlay->paintEntireComponent (g, false);
        }
        const auto name = scale == 1.0f ? "automation-lane.png" : "automation-lane@2x.png";
        EXPECT_TRUE (guitest::writePng (image, guitest::screenshotFolder().getChildFile (name)));
        EXPECT_TRUE (columnHasRed (image, (int) (200 * scale)));
        EXPECT_FALSE (columnHasRed (image, (int) (600 * scale)));
    }
    lane.removeChildComponent (overlay.get());
}
} // namespace automationoverlaytest
