#include "Gui/Components/Track/CursorTimeline.h"
#include "Gui/Components/Track/PlayheadLineComponent.h"
#include "Gui/Components/Track/TimelineRuler.h"

#include "Audio/Transport.h"
#include "Gui/GuiTestSupport.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The ruler, the cursor timeline over it and the playhead line over an empty lane area, as
// the main window stacks them, 1440 px wide in a real window; written as screenshots at
// scale 1 and 2.

namespace
{
struct RulerStrip : juce::Component
{
    explicit RulerStrip (Edit& editIn) : edit (editIn)
    {
        setSize (1440, 140);
        addAndMakeVisible (ruler);
        addAndMakeVisible (cursor);
        addAndMakeVisible (line);
        cursor.setLineComponent (&line);
    }

    void resized() override
    {
        ruler.setBounds (0, 0, getWidth(), rulerHeight);
        cursor.setBounds (0, 0, getWidth(), rulerHeight);
        line.setBounds (0, rulerHeight, getWidth(), getHeight() - rulerHeight);
        cursor.updateVisual();
    }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colour (0xff1a171c)); // the lanes' background
    }

    static constexpr int rulerHeight = 24;
    Edit& edit;
    PlaybackUiRefreshController refresh {edit.getEditState(), 30, false, nullptr};
    TimelineRuler ruler {edit, rulerHeight};
    CursorTimeline cursor {edit, refresh, rulerHeight};
    PlayheadLineComponent line;
    int paints = 0;
};

TEST (TimelineRulerWindow, RulerCursorAndLineOver1440PxWriteTheirScreenshots)
{
    Edit edit;
    auto& state = edit.getEditState();
    state.setFrameRate (24.0f);
    state.setProjectSampleRate (48000.0);
    state.setSamplesPerPixel (128.0);          // a frame is 15.6 px
    state.setViewStartSampleF (48000.0 * 61.5); // half a second past a minute
    edit.getTransport()->position.store ((juce::int64) (48000.0 * 62.7));
    edit.getTransport()->playing.store (true);

    RulerStrip strip (edit);
    juce::DocumentWindow window ("Timeline ruler", juce::Colours::black, 0);
    window.setContentNonOwned (&strip, true);
    window.setTopLeftPosition (10, 10);
    window.setVisible (true);
    strip.refresh.timerCallback();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return strip.paints > 0; }, std::chrono::seconds (20)))
        << "the window was never painted";

    ASSERT_TRUE (strip.line.isVisible());
    const auto lineX = *strip.line.getLineX();
    EXPECT_NEAR (lineX, 1.2 * 48000.0 / 128.0, 1.0);

    const auto image = strip.createComponentSnapshot (strip.getLocalBounds());
    ASSERT_TRUE (guitest::writePng (image, guitest::screenshotFolder().getChildFile ("ruler.png")));
    const auto doubled = strip.createComponentSnapshot (strip.getLocalBounds(), true, 2.0f);
    ASSERT_EQ (doubled.getWidth(), 2880);
    ASSERT_TRUE (guitest::writePng (doubled, guitest::screenshotFolder().getChildFile ("ruler-2x.png")));

    // The line runs down the lanes in its colour; beside it the lanes' background.
    for (const int y : {30, 80, 135})
    {
        EXPECT_TRUE (guitest::pixelNear (image, lineX, y, juce::Colour (0xffd7a256))) << y;
        EXPECT_TRUE (guitest::pixelNear (image, lineX + 3, y, juce::Colour (0xff1a171c))) << y;
    }
    // The ruler's bottom edge and its background above it, away from marks and the glyph.
    int edgePixels = 0;
    for (int x = 0; x < 1440; ++x)
        edgePixels += guitest::pixelNear (image, x, RulerStrip::rulerHeight - 1, juce::Colour (0xff2a262e)) ? 1 : 0;
    EXPECT_GT (edgePixels, 1200);
    window.clearContentComponent();
}
} // namespace
