/*
 * Checks the strip that shows a video's shots as bands: their layout, painting, timecodes, menu
 * and mouse selection. The fixture mounts a real clip through the add command and cuts it through
 * the cut action, both working on one shared edit. The panel reads shots, zoom and view start from
 * that edit, so a test changes the edit first, then refreshes the layout, then looks at layouts or
 * bands. Clicks end in the selection manager, while adding, removing and setting a timecode go out
 * through callbacks that the fixture notes by name.
 */
#include "Audio/Transport.h"
#include "Editing/CursorController.h"
#include "Editing/SelectionManager.h"
#include "Editing/VideoCommands.h"
#include "Gui/GuiTestSupport.h"
#include "Model/CreateVideoCutAtCursorAction.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/Shot.h"
#include "Model/Video.h"
#include "Model/VideoTrackState.h"
#include "TestSupport.h"
#include "Video/TestMedia.h"
#include "Video/VideoTimecode.h"
#include "Video/Views/ShotPanel.h"
#include "Video/Views/ShotPanelContextualMenuProvider.h"

#include <gtest/gtest.h>

namespace shotpaneltest
{
using VideoComponents::ShotPanel;
// 48000 / 25 = 1920. Tests think in frames and multiply by this to get the samples the edit works
// in.
constexpr int64_t samplesPerFrame = 1920; // 48000 Hz at 25 fps

const juce::Colour evenFill (0xff0d0b0e);
const juce::Colour oddFill = juce::Colour (0xff0d0b0e).interpolatedWith (juce::Colour (0xff252129), 0.3f);
const juce::Colour border (0xff2a262e);

/** An edit at 25 fps and 48 kHz with one 100-frame video at `start`, cut into shots of 40
    and 60 frames, and a strip with a 50-pixel title column. */
class ShotPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto& state = edit.getEditState();
        state.setFrameRate (25.0f);
        state.setProjectSampleRate (48000.0);
        // The edit state and the transport hold their own rates, so both are set to the same
        // values; otherwise frames and samples would not agree between them.
        edit.getTransport()->sampleRate = 48000;
        edit.getTransport()->frameRate = 25.0;
        state.setSamplesPerPixel (1024.0);
        // The cursor controller takes the selection in its constructor, so the link back can be
        // made only once both exist.
        selection.setCursorController (&cursor);
        mountCutVideo (0, 40);
    }

    // Mounts the clip at timeline frame `start` and cuts it `cutAt` frames into the video, not at
    // that timeline frame. The cut is made at the cursor, so the cursor has to move first, and it
    // stays there afterwards. A failed assertion leaves only this helper; a test that calls it
    // runs on.
    void mountCutVideo (int64_t start, int64_t cutAt)
    {
        testmedia::Spec spec;
        spec.width = 640;
        spec.height = 360;
        spec.frames = 100;
        AddVideoToProjectCommand add (edit);
        ASSERT_TRUE (add.run ({testmedia::cachedVideo ("strip.mp4", spec), "Reel", 100, start}));
        setCursorFrame (start + cutAt);
        ASSERT_TRUE (CreateVideoCutAtCursorAction::run (edit));
    }

    void setCursorFrame (int64_t frame) { edit.getEditState().setCursorSample (frame * samplesPerFrame); }

    // Reads the layouts rather than the bands, since bands are kept for reuse and can outnumber
    // the shots in view.
    std::vector<juce::Rectangle<int>> bandBounds() const
    {
        std::vector<juce::Rectangle<int>> bounds;
        for (const auto& layout : panel.getLayouts())
            bounds.push_back (layout.bounds);
        return bounds;
    }

    // The order of these members matters: the selection needs the edit, the cursor needs both, and
    // the panel's callbacks write to `calls`, so the panel comes last.
    Edit edit;
    SelectionManager selection {edit};
    CursorController cursor {edit, selection};
    juce::StringArray calls;
    ShotPanel panel {edit, selection, 50, [this] { calls.add ("add"); }, [this] { calls.add ("remove"); },
                     [this] (const juce::Rectangle<int>&) { calls.add ("timecode"); }};
};

TEST_F (ShotPanelTest, BandsAreClippedAtTheViewEdgesAndAtLeastOnePixelWide)
{
    struct Case
    {
        double viewStartFrame, samplesPerPixel;
        int width;
        std::vector<juce::Rectangle<int>> expected;
    };
    // At 1024 samples per pixel a frame is 1.875 pixels: 40 frames are 75, and 60 are 112.5,
    // widened to 113. With the view at frame 20 the first shot has 37.5 pixels left, so it covers
    // 38, while the second starts at 87.5, taken down to 87; neighbours may thus share a pixel. At
    // 262144 the shots take 0.29 and 0.44 pixels and are both held at one.
    const std::vector<Case> cases {
        {0, 1024, 450, {{50, 0, 75, 40}, {125, 0, 113, 40}}},
        {20, 1024, 450, {{50, 0, 38, 40}, {87, 0, 113, 40}}}, // the first shot starts left of the view
        {0, 1024, 150, {{50, 0, 75, 40}, {125, 0, 25, 40}}},  // the second ends right of it
        {0, 262144, 450, {{50, 0, 1, 40}, {50, 0, 1, 40}}},   // narrower than a pixel
        {200, 1024, 450, {}},                                 // after the video
    };
    for (const auto& c : cases)
    {
        edit.getEditState().setViewStartSampleF (c.viewStartFrame * samplesPerFrame);
        edit.getEditState().setSamplesPerPixel (c.samplesPerPixel);
        panel.setBounds (0, 0, c.width, 40);
        panel.refreshShotLayout();
        EXPECT_EQ (bandBounds(), c.expected) << "view start " << c.viewStartFrame << ", width " << c.width;
    }
    EXPECT_EQ (panel.getShotsBounds(), juce::Rectangle<int> (50, 0, 400, 40));
    // A negative width counts as zero, so the shots get the full 450 pixels.
    panel.setTitleColumnWidth (-5);
    EXPECT_EQ (panel.getShotsBounds(), juce::Rectangle<int> (0, 0, 450, 40));
    EXPECT_EQ (panel.getBands().size(), 2u) << "bands are reused, never deleted";
}

TEST_F (ShotPanelTest, BandsAlternateFillsAndOnlyTheLastDrawsARightEdge)
{
    panel.setBounds (0, 0, 450, 40);
    // Thumbnails are delivered through the message loop, so the pictures can be checked only after
    // it has run.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] {
        return panel.getBands().size() == 2 && panel.getBands()[0]->getThumbnail().isValid()
               && panel.getBands()[1]->getThumbnail().isValid();
    }));
    EXPECT_EQ (testmedia::readFrameNumber (panel.getBands()[0]->getThumbnail()), 0);
    EXPECT_EQ (testmedia::readFrameNumber (panel.getBands()[1]->getThumbnail()), 40) << "each shot's first frame";

    const auto image = guitest::paintIntoImage (panel);
    // The bands cover x 50 to 124 and 125 to 237, so 124 and 237 are their last pixels. Edges are
    // sampled at half height, fills near the top.
    EXPECT_TRUE (guitest::pixelNear (image, 49, 20, border)) << "title column edge";
    EXPECT_TRUE (guitest::pixelNear (image, 50, 20, border)) << "first band's left edge";
    EXPECT_TRUE (guitest::pixelNear (image, 52, 2, evenFill));
    EXPECT_TRUE (guitest::pixelNear (image, 124, 2, evenFill)) << "no right edge on the first band";
    EXPECT_TRUE (guitest::pixelNear (image, 125, 20, border));
    EXPECT_TRUE (guitest::pixelNear (image, 127, 2, oddFill));
    EXPECT_TRUE (guitest::pixelNear (image, 237, 20, border)) << "the last band's right edge";
    EXPECT_TRUE (guitest::pixelNear (image, 300, 39, border)) << "strip bottom line";

    // Wider bands for the pictures: a shot of 40 frames is 300 pixels.
    edit.getEditState().setSamplesPerPixel (256.0);
    panel.setBounds (0, 0, 900, 60);
    panel.refreshShotLayout();
    // The layout stays the same at both scales; the image grows and the transform enlarges the
    // drawing. Only the writing of the files is checked here, not what they show.
    for (const float scale : {1.0f, 2.0f})
    {
        juce::Image shot (juce::Image::ARGB, (int) (900 * scale), (int) (60 * scale), true);
        juce::Graphics g (shot);
        g.addTransform (juce::AffineTransform::scale (scale));
        panel.paintEntireComponent (g, false);
        EXPECT_TRUE (guitest::writePng (shot, guitest::screenshotFolder().getChildFile (scale == 1.0f ? "shot-strip.png" : "shot-strip@2x.png")));
    }
}

TEST_F (ShotPanelTest, StartTimecodesCountFromTheVideosTimelineStart)
{
    // The video from SetUp has to go first, or the strip would hold its two shots as well.
    edit.getVideoTrackState().clearVideos();
    mountCutVideo (90, 10);
    edit.getEditState().setViewStartSampleF (0);
    panel.setBounds (0, 0, 450, 40);
    panel.refreshShotLayout();
    ASSERT_EQ (panel.getLayouts().size(), 2u);
    // The shots start at timeline frames 90 and 100: 90 is 3 seconds and 15 frames at 25 fps, 100
    // is exactly 4 seconds.
    EXPECT_EQ (panel.getBands()[0]->getStartTimecodeText(), "00:00:03:15");
    EXPECT_EQ (panel.getBands()[1]->getStartTimecodeText(), "00:00:04:00");

    struct Case
    {
        int64_t frames;
        double rate;
        const char* text;
    };
    // A rate of zero still gives a timecode: 95 frames come out as 3 seconds and 5 frames, which
    // is a count at 30 fps.
    for (const auto& c : {Case {3030, 25.0, "00:02:01:05"}, Case {100, 25.0, "00:00:04:00"}, Case {95, 0.0, "00:00:03:05"},
                          Case {90000, 25.0, "01:00:00:00"}, Case {59, 29.97f, "00:00:01:00"}, Case {48, 23.976f, "00:00:02:00"}})
        EXPECT_EQ (formatFrameTimecode (c.frames, c.rate), c.text) << c.frames << " at " << c.rate;
}

TEST_F (ShotPanelTest, MenuItemsAreEnabledByWhatIsUnderTheCursor)
{
    // Without callbacks the strip can still cut and merge, which it does itself, but the three
    // actions it hands out stay disabled.
    ShotPanel bare {edit, selection, 0, {}, {}, {}};
    struct Case
    {
        int64_t cursorFrame;
        ShotPanel* strip;
        std::array<bool, 5> enabled; // cut, merge, add, remove, timecode
    };
    // Frame 120 lies past the 100-frame video, so only adding is possible. Frame 60 is in the
    // second shot, which has one before it to merge with; frame 20 is in the first, which has
    // none.
    for (const auto& c : {Case {120, &panel, {false, false, true, false, false}},
                          Case {60, &panel, {true, true, false, true, true}},
                          Case {20, &panel, {true, false, false, true, true}},
                          Case {60, &bare, {true, true, false, false, false}}})
    {
        setCursorFrame (c.cursorFrame);
        const std::array<bool, 5> enabled {c.strip->canCreateCutAtCursor(), c.strip->canMergeWithPreviousShot(),
                                           c.strip->canAddVideoAtCursor(), c.strip->canRemoveVideoAtCursor(),
                                           c.strip->canSetVideoStartTimecodeAtCursor()};
        EXPECT_EQ (enabled, c.enabled) << "cursor at " << c.cursorFrame;
    }

    // The flags come in the order cut, merge, add, remove, timecode. The separator takes index 2,
    // so the five actions make six items and the last sits at index 5.
    const auto model = ShotPanelContextualMenuProvider::build (true, false, true, false, true);
    ASSERT_EQ (model.items.size(), 6u);
    EXPECT_EQ (model.items[0].text, "Create new cut at cursor position");
    EXPECT_EQ (model.items[1].enabled, false);
    EXPECT_EQ (model.items[2].kind, ContextualMenuModel::Item::separator);
    EXPECT_EQ (model.items[5].text, "Set video start timecode");
    // Action ids run from 1 to 5; 0 is what a JUCE menu gives when it is dismissed.
    EXPECT_FALSE (ShotPanelContextualMenuProvider::toActionId (0).has_value());
    EXPECT_FALSE (ShotPanelContextualMenuProvider::toActionId (6).has_value());
}

TEST_F (ShotPanelTest, MenuActionsCutAtTheCursorAndCallTheShellBack)
{
    panel.setBounds (0, 0, 450, 40);
    panel.refreshShotLayout();
    ASSERT_EQ (panel.getLayouts().size(), 2u);
    // Frame 70 splits the second shot into 40 to 70 and 70 to 100. The cursor stays on the new
    // cut, so the merge that follows undoes it.
    setCursorFrame (70);
    panel.performMenuAction (1, {});
    EXPECT_EQ (panel.getLayouts().size(), 3u) << "the new band shows at once";
    panel.performMenuAction (2, {});
    EXPECT_EQ (panel.getLayouts().size(), 2u);
    for (int id : {3, 4, 5, 0})
        panel.performMenuAction (id, {});
    EXPECT_EQ (calls, juce::StringArray ({"add", "remove", "timecode"}));
}

TEST_F (ShotPanelTest, ClickingABandSelectsItsShotAndShiftExtends)
{
    panel.setBounds (0, 0, 450, 40);
    panel.refreshShotLayout();
    auto& second = *panel.getBands()[1];
    const auto centre = second.getLocalBounds().getCentre().toFloat();
    second.mouseUp (guitest::mouseEvent (second, centre, guitest::left));
    EXPECT_EQ (selection.getSelectionRangeSamples(), std::make_pair (40 * samplesPerFrame, 100 * samplesPerFrame));

    auto& first = *panel.getBands()[0];
    // The last argument puts the press 20 pixels from the release, which makes this a drag.
    first.mouseUp (guitest::mouseEvent (first, {10, 10}, guitest::left, {30, 10}));
    EXPECT_EQ (selection.getSelectionRangeSamples(), std::make_pair (40 * samplesPerFrame, 100 * samplesPerFrame))
        << "a click that ends a drag does nothing";
    // Shift joins the first shot, frames 0 to 40, to the selected 40 to 100.
    first.mouseUp (guitest::mouseEvent (first, {10, 10}, juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier)));
    EXPECT_EQ (selection.getSelectionRangeSamples(), std::make_pair ((int64_t) 0, 100 * samplesPerFrame));
}
} // namespace shotpaneltest
