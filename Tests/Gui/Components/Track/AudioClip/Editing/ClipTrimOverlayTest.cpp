#include "ClipEditingFixture.h"

#include "Automation/VolumeDbCurve.h"
#include "Gui/Components/Track/AudioClip/Editing/ClipTrimController.h"
#include "Gui/Components/Track/AudioClip/Editing/ClipTrimOverlay.h"
#include "Gui/Components/Track/AudioClip/WaveformPaintStrategy.h"

// The trim overlay painted into software images and probed by pixel: the ghost on its row,
// the handle bar at the moving edge, and the copy's waveform at 0 dB.

namespace cliptrimoverlaytest
{
using namespace clipeditingtest;

const juce::Colour bar {0xffd7a256};
const juce::Colour trackColour {0xff3366ff}; // far from the bar's colour

juce::Image paintOverlay (ClipTrimOverlay& overlay)
{
    juce::Image image (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    overlay.paint (g);
    return image;
}

bool isTransparent (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

struct OverlayCase
{
    const char* name;
    double viewStart;
    int64_t target;
    bool head;
    int barStart, barEnd;    ///< the bar's columns [start, end)
    int roundedBottomLeft;   ///< the ghost's bottom-left corner is cut by the rounding (1), square (0), either (-1)
    int bottomLeftX;         ///< the ghost's left column
};

// The clip lies over [1000, 2000) on track 0 (row y [0, 80)); x = (sample - view start) / 8.
const OverlayCase overlayCases[] = {
    {"a tail trim: the bar at the ghost's right edge", 0.0, 1600, false, 197, 200, 1, 125},
    {"a head trim: the bar at the ghost's left edge", 0.0, 1400, true, 175, 178, 1, 175},
    {"a ghost narrower than 3 px: a bar as wide as the ghost", 0.0, 1016, false, 125, 127, -1, 125},
    {"a head-trim ghost starting left of the view: square left side, bar at the view's edge", 1200.0, 1100, true, 0, 3,
     0, 0},
};

TEST (ClipTrimOverlay, PaintsTheGhostWithTheBarAtTheMovingEdge)
{
    for (const auto& c : overlayCases)
    {
        SCOPED_TRACE (c.name);
        ClipScene scene ({TrackType::Audio, TrackType::Audio});
        scene.tracks[0]->setColour (trackColour);
        scene.edit.getEditState().setViewStartSampleF (c.viewStart);
        const auto id = scene.createClip (0, 1000, 2000);
        ClipTrimController controller (scene.edit);
        ClipTrimOverlay overlay (scene.edit, controller);
        overlay.setBounds (scene.panel.getLocalBounds());
        bool self = true, children = true;
        overlay.getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children);
        EXPECT_TRUE (isTransparent (paintOverlay (overlay))) << "no preview";

        ASSERT_TRUE (controller.updatePreview (scene.trackId (0), id, c.target, c.head, false));
        const auto image = paintOverlay (overlay);
        const auto top = (int) scene.top;
        const auto centre = top + rowHeight / 2;
        for (int x = c.barStart; x < c.barEnd; ++x)
            EXPECT_TRUE (guitest::pixelNear (image, x, centre, bar, 3)) << x << ": " << image.getPixelAt (x, centre).toDisplayString (true);
        // The bar covers the middle 80 % of the row, [8, 72).
        for (const auto y : {12, 68})
            EXPECT_TRUE (guitest::pixelNear (image, c.barStart, top + y, bar, 3)) << y;
        for (const auto y : {5, 75})
            EXPECT_FALSE (guitest::pixelNear (image, c.barStart, top + y, bar, 40)) << y;
        // Beside the bar, inside the ghost: the body in the track's colour.
        const auto inside = c.head ? c.barEnd + 1 : c.barStart - 2;
        if (inside >= c.bottomLeftX)
            EXPECT_FALSE (guitest::pixelNear (image, inside, centre, bar, 40)) << inside;
        EXPECT_EQ (image.getPixelAt (c.head ? c.barStart - 1 : c.barEnd, centre).getAlpha(), 0) << "outside the ghost";
        EXPECT_EQ (image.getPixelAt (c.barStart, top + rowHeight + 40).getAlpha(), 0) << "the other row";

        const auto corner = image.getPixelAt (c.bottomLeftX, top + rowHeight - 1);
        if (c.roundedBottomLeft >= 0)
            EXPECT_EQ (corner.getAlpha() == 0, c.roundedBottomLeft == 1) << corner.toDisplayString (true);

        controller.clearPreview();
        EXPECT_TRUE (isTransparent (paintOverlay (overlay))) << "cleared";
    }
}

// A trim of a clip at +6 dB previews its waveform as at 0 dB.
TEST (ClipTrimOverlay, ShowsTheWaveformOfAClipWithGainAt0dB)
{
    ClipScene scene ({TrackType::Audio});
    scene.tracks[0]->setColour (trackColour);
    const auto id = scene.createClip (0, 1000, 2000);
    const auto clip = scene.findClip (id, 0);
    ClipTrimController controller (scene.edit);
    ClipTrimOverlay overlay (scene.edit, controller);
    overlay.setBounds (scene.panel.getLocalBounds());

    ASSERT_TRUE (controller.updatePreview (scene.trackId (0), id, 1600, false, false));
    const auto at0dB = paintOverlay (overlay);

    ClipGainEnvelope plus6;
    plus6.setClipStartSample (1000);
    plus6.setPoints ({{1000, VolumeDbCurve::dbToNormalized (6.0f)}, {1999, VolumeDbCurve::dbToNormalized (6.0f)}});
    clip->setClipGainEnvelope (plus6);
    ASSERT_TRUE (controller.updatePreview (scene.trackId (0), id, 1600, false, false));
    const auto atPlus6 = paintOverlay (overlay);

    // The clip itself at +6 dB draws a different waveform in the same place.
    const juce::Rectangle<float> ghost (125.0f, scene.top, 75.0f, (float) rowHeight);
    juce::Image direct (juce::Image::ARGB, at0dB.getWidth(), at0dB.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (direct);
        auto trimmed = AudioClip::create (clip->getAudioFile(), 0, 1000, 1600);
        trimmed->setClipGainEnvelope (plus6);
        WaveformPaintStrategy strategy;
        strategy.paint (g, ClipTrimController::resolveClipContentLayout (ghost), *trimmed, trackColour,
                        scene.edit.getEditState().getWaveformScale(), 0, 8000, std::nullopt, false, std::nullopt);
    }

    int differsFromDirect = 0;
    for (int y = 0; y < at0dB.getHeight(); ++y)
        for (int x = 126; x < 190; ++x) // the body, clear of the bar
        {
            ASSERT_EQ (atPlus6.getPixelAt (x, y).getARGB(), at0dB.getPixelAt (x, y).getARGB()) << x << ", " << y;
            differsFromDirect += atPlus6.getPixelAt (x, y) != direct.getPixelAt (x, y) ? 1 : 0;
        }
    EXPECT_GT (differsFromDirect, 0);
}

// A clip that disappears keeps its last preview painted until the preview is cleared.
TEST (ClipTrimOverlay, KeepsPaintingTheLastPreviewOfAClipThatDisappeared)
{
    ClipScene scene ({TrackType::Audio});
    const auto id = scene.createClip (0, 1000, 2000);
    ClipTrimController controller (scene.edit);
    ClipTrimOverlay overlay (scene.edit, controller);
    overlay.setBounds (scene.panel.getLocalBounds());
    ASSERT_TRUE (controller.updatePreview (scene.trackId (0), id, 1600, false, false));
    const auto before = paintOverlay (overlay);

    ASSERT_TRUE (scene.edit.getUndoManager().undo());
    ASSERT_EQ (scene.findClip (id, 0), nullptr);
    EXPECT_FALSE (controller.updatePreview (scene.trackId (0), id, 1700, false, false));
    const auto after = paintOverlay (overlay);
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            ASSERT_EQ (after.getPixelAt (x, y).getARGB(), before.getPixelAt (x, y).getARGB()) << x << ", " << y;
    EXPECT_TRUE (guitest::pixelNear (after, 198, (int) scene.top + 40, bar, 3));
}
} // namespace cliptrimoverlaytest
