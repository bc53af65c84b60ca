/*
 * Checks the parts that put a clip's samples on screen: the mapping between pixels and samples,
 * the time ruler with its ticks and labels, and the overlay that holds the cursor and the in and
 * out boundaries. The mapper and the tick steps are compared as numbers, while the ruler's drawing
 * is judged by pixels of a rendered image. The overlay is driven by synthetic mouse and key
 * events, and since its state carries over from step to step, the order of the steps in that test
 * matters.
 */
#include "Gui/GuiTestSupport.h"
#include "Gui/Windows/FileManager/ClipSelectionOverlay.h"
#include "Gui/Windows/FileManager/ClipTimelineRuler.h"
#include "Gui/Windows/FileManager/ClipViewRangeMapper.h"

#include <gtest/gtest.h>

namespace
{
TEST (ClipViewRangeMapper, MapsTheWholeRangeAcrossTheWidthAndClampsOutside)
{
    // 1000 samples over 100 pixels make 10 samples per pixel, so x = 0.5 is sample 1005 and sample
    // 1250 stands at x = 25.
    const ClipViewRangeMapper mapper (1000, 2000, 100);
    ASSERT_TRUE (mapper.isValid());
    struct Case
    {
        float x;
        int64_t sample;
    };
    for (const auto& c : {Case {-5.0f, 1000}, Case {0.0f, 1000}, Case {0.5f, 1005}, Case {50.0f, 1500},
                          Case {100.0f, 2000}, Case {140.0f, 2000}})
        EXPECT_EQ (mapper.xToSample (c.x), c.sample) << c.x;
    EXPECT_FLOAT_EQ (mapper.sampleToX (1250), 25.0f);
    EXPECT_FLOAT_EQ (mapper.sampleToX (500), 0.0f) << "before the start";
    EXPECT_FLOAT_EQ (mapper.sampleToX (9000), 100.0f) << "after the end";

    const ClipViewRangeMapper reversed (2000, 1000, 100);
    EXPECT_FALSE (reversed.isValid());
    EXPECT_EQ (reversed.getStartSample(), 0) << "a reversed range takes nothing";
    // An empty range or a width of 0 would mean dividing by zero, so the start sample is the
    // answer wherever the pixel lies.
    EXPECT_EQ (ClipViewRangeMapper (5, 5, 100).xToSample (60.0f), 5) << "an empty range maps to its start";
    EXPECT_EQ (ClipViewRangeMapper (5, 50, 0).xToSample (60.0f), 5) << "no width";
    auto kept = mapper;
    // The start lies behind the end, so the call must change nothing at all, not even the width.
    kept.setRange (10, 0, 5);
    EXPECT_EQ (kept.getEndSample(), 2000) << "a refused range keeps the old one";
}

TEST (ClipTimelineRuler, MajorTicksStandAbout80PixelsApartAndLabelsWrapMinutes)
{
    struct Case
    {
        double seconds;
        int width;
        double major;
    };
    // The cases fit the largest 1-2-5 step that is at most 80 pixels wide. Over 1000 pixels, 7200
    // s give 576 s per 80 pixels and so a step of 500; 60 s over 1242 pixels give about 3.9 s and
    // so a step of 2.
    for (const auto& c : {Case {10.0, 800, 1.0}, Case {7200.0, 1000, 500.0}, Case {1.0, 1000, 0.05},
                          Case {60.0, 1242, 2.0}})
    {
        const auto steps = ClipTimelineRuler::computeSteps (c.seconds, c.width);
        EXPECT_DOUBLE_EQ (steps.major, c.major) << c.seconds << " s over " << c.width;
        EXPECT_DOUBLE_EQ (steps.minor, c.major / 2.0);
    }
    EXPECT_EQ (ClipTimelineRuler::formatLabel (1.0), "00:01.000");
    EXPECT_EQ (ClipTimelineRuler::formatLabel (61.25), "01:01.250");
    // 4000 s are 66 minutes and 40 seconds, and 66 wraps to 06.
    EXPECT_EQ (ClipTimelineRuler::formatLabel (4000.0), "06:40.000") << "minutes modulo 60";

    // 10 s over 800 px: a full-height major tick on every second's pixel centre.
    ClipTimelineRuler ruler;
    ruler.setSize (800, 24);
    // 480000 samples at 48 kHz are 10 s, so one second takes 80 pixels and the minor tick halfway
    // stands at x = 40. Row 2 is reached by major ticks alone, row 20 by both kinds.
    ruler.setRange (0, 480000, 48000.0);
    const auto image = guitest::paintIntoImage (ruler);
    EXPECT_TRUE (guitest::pixelNear (image, 80, 2, juce::Colour (0xff8e8694), 40)) << "major tick at 1 s";
    EXPECT_TRUE (guitest::pixelNear (image, 40, 2, juce::Colour (0xff252129), 2)) << "a minor tick is short";
    EXPECT_TRUE (guitest::pixelNear (image, 40, 20, juce::Colour (0xff8e8694), 40)) << "minor tick at 0.5 s";
}

TEST (ClipTimelineRuler, LabelsThatWouldTouchAreSkippedAtOneAndTwoTimes)
{
    // Over the extractor's 1242 px, major steps stand 32 to 80 px apart, wider than a label or
    // not: 76 ms of a file (major step 2 ms, 33 px apart), 30 ms (1 ms, 42 px) and 50 ms (2 ms,
    // 50 px) ran their labels into one line; 10 s (0.5 s, 62 px) did not.
    ClipTimelineRuler ruler;
    ruler.setSize (1242, 24);
    const auto background = juce::Colour (0xff252129);
    for (const auto samples : {juce::int64 {3652}, juce::int64 {1416}, juce::int64 {2400}, juce::int64 {480000}})
    {
        ruler.setRange (0, samples, 48000.0);
        for (const int scale : {1, 2})
        {
            SCOPED_TRACE (juce::String (samples) + " samples at " + juce::String (scale) + "x");
            // The snapshot is scale times as large as the component, so the pixel distances below
            // are multiplied by scale.
            const auto image = ruler.createComponentSnapshot (ruler.getLocalBounds(), true, (float) scale);
            // Pictures are written for the shortest major step alone, where labels are most
            // crowded, and nothing compares them.
            if (scale == 2 && samples == 3652)
            {
                EXPECT_TRUE (
                    guitest::writePng (ruler.createComponentSnapshot (ruler.getLocalBounds(), true, 1.0f),
                                       guitest::screenshotFolder().getChildFile ("clip-ruler-short-file.png")));
                EXPECT_TRUE (guitest::writePng (
                    image, guitest::screenshotFolder().getChildFile ("clip-ruler-short-file-2x.png")));
            }
            // A full-height tick carries a label 3 px to its right; the 2 px between them
            // hold ink only when the label before runs into this one.
            const auto ink = [&] (int x)
            {
                // Looks at the rows where label text stands, leaving out the top edge; small
                // differences from the background colour are tolerated.
                for (int y = 2 * scale; y < 14 * scale; ++y)
                    if (! guitest::pixelNear (image, x, y, background, 12))
                        return true;
                return false;
            };
            int labelledTicks = 0, runInto = 0;
            // Walks along a row near the top edge, where ticks show but labels do not. A tick is
            // scale pixels wide, so at 2x one found at x = 66 ends at 67, the gap checked is 68 to
            // 71, and the walk goes on at 68.
            for (int x = 0; x < image.getWidth(); ++x)
            {
                if (image.getPixelAt (x, scale) == background)
                    continue; // no tick reaches the top row here
                const auto tickEnd = x + scale - 1;
                ++labelledTicks;
                for (int gap = tickEnd + 1; gap <= tickEnd + 2 * scale && gap < image.getWidth(); ++gap)
                    if (ink (gap))
                    {
                        // Counted once per tick, however many columns of the gap hold ink.
                        ++runInto;
                        break;
                    }
                x = tickEnd;
            }
            // Without this, a ruler that drew nothing would pass the overlap check below.
            EXPECT_GE (labelledTicks, 3) << "no labels";
            EXPECT_EQ (runInto, 0) << "labels run into the next of " << labelledTicks;
        }
    }
}

TEST (ClipSelectionOverlay, BoundariesFollowTheCursorAndTheWrongSideClearsTheOther)
{
    // 48000 samples over 480 pixels make 100 samples per pixel, so the click at x = 240 sets the
    // cursor to 24000.
    ClipSelectionOverlay overlay (nullptr, 48000.0, 0, 48000);
    overlay.setSize (480, 100);
    int changes = 0;
    overlay.onChange = [&] { ++changes; };
    // The O key carries a capital text character and must still work as the out key.
    const juce::KeyPress i ('i', {}, 'i'), o ('o', {}, 'O'), altI ('i', juce::ModifierKeys::altModifier, 'i');

    EXPECT_FALSE (overlay.handleKeyPressed (i)) << "no cursor yet";
    EXPECT_TRUE (overlay.handleMouseDown (guitest::mouseEvent (overlay, {240.0f, 50.0f}, guitest::left)));
    EXPECT_EQ (overlay.getCursorSample(), 24000);
    EXPECT_FALSE (overlay.handleKeyPressed (altI)) << "Alt+I is the window's, not a boundary key";
    // The in boundary is now at 24000, which puts the O at 1000 below on its wrong side.
    EXPECT_TRUE (overlay.handleKeyPressed (i));

    // O before the in boundary: only the new out boundary remains.
    overlay.setCursorSample (1000);
    EXPECT_TRUE (overlay.handleKeyPressed (o));
    EXPECT_FALSE (overlay.getInBoundarySample().has_value());
    EXPECT_EQ (overlay.getOutBoundarySample(), 1000);
    // A selection needs both boundaries, so there is none while the in boundary is gone.
    EXPECT_FALSE (overlay.getSampleSelection().has_value());

    overlay.setCursorSample (100);
    EXPECT_TRUE (overlay.handleKeyPressed (i));
    EXPECT_EQ (overlay.getSampleSelection(), (std::make_pair<int64_t, int64_t> (100, 1000)));
    overlay.setCursorSample (5000);
    EXPECT_TRUE (overlay.handleKeyPressed (i)) << "I after O";
    EXPECT_EQ (overlay.getInBoundarySample(), 5000);
    EXPECT_FALSE (overlay.getOutBoundarySample().has_value());

    // Reset so that the count covers the clearing calls alone. Just the first of them removes
    // something, so one change is reported for three calls.
    changes = 0;
    EXPECT_TRUE (overlay.clearInOutBoundaries());
    EXPECT_FALSE (overlay.clearInOutBoundaries()) << "nothing left to clear";
    EXPECT_FALSE (overlay.clearInBoundary());
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (overlay.getCursorSample(), 5000) << "clearing keeps the cursor";

    // The playhead moves the cursor without reporting a change; a drag to the same sample
    // changes nothing.
    overlay.setPlaybackSample (60000);
    EXPECT_EQ (overlay.getCursorSample(), 48000) << "clamped to the view";
    EXPECT_EQ (changes, 1);
    // x = 480 maps to 48000, where the playhead has already put the cursor, so the drag is
    // reported as not handled.
    EXPECT_FALSE (overlay.handleMouseDrag (guitest::mouseEvent (overlay, {480.0f, 50.0f}, guitest::left)));

    // A view without samples has no position to put a cursor on, so the click is refused.
    ClipSelectionOverlay empty (nullptr, 48000.0, 0, 0);
    empty.setSize (480, 100);
    EXPECT_FALSE (empty.handleMouseDown (guitest::mouseEvent (empty, {240.0f, 50.0f}, guitest::left)));
    // The whole call is dropped with the bad rate: the view end stays 0 and does not become 100.
    empty.setRange (0.0, 0, 100);
    EXPECT_EQ (empty.getViewEnd(), 0) << "a rate of 0 is ignored";
}
} // namespace
