#include "../../../../Model/EditTestSupport.h"

#include "Gui/Components/Common/ui/CurveEditorPreviewStore.h"
#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Gui/Components/Track/AudioClip/ClipGainOverlay.h"

#include "Automation/VolumeDbCurve.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/PeakCacheManager.h"
#include "Platform/Windows/WindowEventQueueDrain.h"

#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// Clip gain overlays over real clip views in a real window, driven by the real pointer and
// keys through the X server (xdotool): Ctrl-click inserts a point and the drag that follows
// moves it, Alt-click deletes it, and dragging the handle over the time selection offsets
// the lane's clips inside it. Written as screenshots at 1x and 2x.

namespace clipgainwindowtest
{
using GainPoints = std::vector<std::pair<int64_t, float>>;

constexpr float neutral = ClipGainEnvelope::neutralValue;
constexpr int laneWidth = 900;
constexpr int laneHeight = 90;
constexpr double samplesPerPixel = 512.0;
const juce::Colour laneSurface {0xff1a171c};
const juce::Colour divider {0xff2a262e};

GainPoints pointsOf (const AudioClip& clip)
{
    GainPoints points;
    for (const auto& p : clip.getClipGainEnvelope().getPoints())
        points.emplace_back (p.offset, p.value);
    return points;
}

void setGainDb (AudioClip& clip, const std::vector<std::pair<int64_t, float>>& sampleAndDb)
{
    ClipGainEnvelope envelope;
    envelope.setClipStartSample (clip.getSessionStartSample());
    std::vector<ClipGainPoint> points;
    for (const auto& [sample, db] : sampleAndDb)
        points.push_back ({sample, VolumeDbCurve::dbToNormalized (db)});
    envelope.setPoints (points);
    clip.setClipGainEnvelope (envelope);
}

/** Noise in [-1, 1) from the index alone, so that every run draws the same picture. */
float hashNoise (juce::int64 i, int channel)
{
    auto x = (uint32_t) (i * 2654435761u) ^ (uint32_t) (channel * 40503u + 0x9e3779b9u);
    x ^= x >> 15;
    x *= 0x2c1b3c6du;
    x ^= x >> 12;
    return (float) (x & 0xffff) / 32768.0f - 1.0f;
}

/** Phrases of a voice-like tone and breath, with pauses. */
float speech (int channel, juce::int64 i)
{
    const auto t = (double) i / 48000.0;
    const auto phrase = std::pow (std::max (0.0, std::sin (juce::MathConstants<double>::twoPi * t / 1.1)), 1.2);
    const auto voice = 0.5 * std::sin (juce::MathConstants<double>::twoPi * 210.0 * t) +
                       0.2 * std::sin (juce::MathConstants<double>::twoPi * 1730.0 * t);
    return (float) ((channel == 0 ? 0.8 : 0.65) * phrase * (voice + 0.2 * hashNoise (i, channel)));
}

/** One lane: the clip views of a track with the track's clip gain overlay over them. */
class Lane : public juce::Component
{
public:
    Lane (Edit& edit, CurveEditorPreviewStore& store, const AudioTrack& track, juce::Colour colour)
    {
        for (const auto& clip : track.getClips())
        {
            auto view = std::make_unique<AudioClipComponent> (clip, colour);
            const auto x = (int) std::lround ((double) clip->getSessionStartSample() / samplesPerPixel);
            const auto right = (int) std::lround ((double) clip->getSessionEndSample() / samplesPerPixel);
            view->setBounds (x, 0, right - x, laneHeight);
            view->setViewRange (0, (int64_t) (laneWidth * samplesPerPixel));
            addAndMakeVisible (*view);
            views.push_back (std::move (view));
        }
        overlay = std::make_unique<ClipGainOverlay> (edit, store, track.getId(), views);
        overlay->setBounds (0, 0, laneWidth, laneHeight);
        addAndMakeVisible (*overlay); // above the clip views
        setSize (laneWidth, laneHeight);
    }

    ~Lane() override
    {
        overlay.reset();
        views.clear();
    }

    void paint (juce::Graphics& g) override { g.fillAll (laneSurface); }

    std::vector<std::unique_ptr<AudioClipComponent>> views;
    std::unique_ptr<ClipGainOverlay> overlay;
};

class TwoLanes : public juce::Component
{
public:
    TwoLanes (Edit& edit, CurveEditorPreviewStore& store, const AudioTrack& a, const AudioTrack& b)
        : laneA (edit, store, a, juce::Colour (0xff00bfff)), laneB (edit, store, b, juce::Colour (0xffd16bff))
    {
        addAndMakeVisible (laneA);
        addAndMakeVisible (laneB);
        laneA.setTopLeftPosition (0, 10);
        laneB.setTopLeftPosition (0, 10 + laneHeight + 11);
        setSize (laneWidth, 2 * laneHeight + 31);
    }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colour (0xff0d0b0e));
        g.setColour (divider);
        g.fillRect (0, 10 + laneHeight + 5, getWidth(), 1);
    }

    Lane laneA, laneB;
    int paints = 0;
};

class ClipGainOverlayWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (juce::File ("/usr/bin/xdotool").existsAsFile()) << "scripts/setup installs xdotool";
        PeakCacheManager::get().setResolvePeakStorageTargetFn (
            [dir = folder.getFolder()] (const juce::File& audio, const std::optional<juce::String>&)
            {
                return std::optional<PeakCacheManager::PeakStorageTarget> (
                    {dir.getChildFile (audio.getFileNameWithoutExtension() + ".peak"),
                     "test:" + audio.getFullPathName()});
            });
        const auto file = folder.getChildFile ("speech.wav");
        ASSERT_TRUE (test::writeFloatWavFile (file, 2, 10 * 48000, 48000.0, speech));
        source = AudioFile::get (file);
        ASSERT_NE (source, nullptr);

        auto dir = edittest::groupFolder (edit);
        trackA = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Audio, "A", dir));
        trackB = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Audio, "B", dir));
        ASSERT_NE (trackA, nullptr);
        ASSERT_NE (trackB, nullptr);

        // Lane A: c1 at x 100..300 with a ramp, c2 at x 400..700 flat, c3 at x 750..850 at -6 dB.
        c1 = AudioClip::create (source, 0, 51200, 153600);
        c2 = AudioClip::create (source, 96000, 204800, 358400);
        c3 = AudioClip::create (source, 240000, 384000, 435200);
        c1->setName ("Dialogue 12B");
        c2->setName ("Dialogue 12C");
        c3->setName ("Breath");
        setGainDb (*c1, {{51200, -12.0f}, {90000, 0.0f}, {130000, 3.0f}, {153599, 3.0f}});
        setGainDb (*c3, {{384000, -6.0f}, {435199, -6.0f}});
        trackA->replaceClips ({c1, c2, c3});
        // Lane B: one clip at x 200..600 with a dip.
        b1 = AudioClip::create (source, 0, 102400, 307200);
        b1->setName ("Room tone");
        setGainDb (*b1, {{102400, 0.0f}, {180000, 0.0f}, {200000, -18.0f}, {240000, -18.0f}, {260000, 0.0f}});
        trackB->replaceClips ({b1});

        auto& state = edit.getEditState();
        state.setViewWidthPixels ((float) laneWidth);
        state.setViewStartSampleF (0.0);
        state.setSamplesPerPixel (samplesPerPixel);
        state.setTrackClipGainVisibility (trackA->getId(), true);
        state.setTrackClipGainVisibility (trackB->getId(), true);
        edit.getUndoManager().clearUndoHistory();

        lanes = std::make_unique<TwoLanes> (edit, store, *trackA, *trackB);
        window.setContentNonOwned (lanes.get(), true);
        window.setTopLeftPosition (60, 60);
        window.setVisible (true);
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return lanes->paints > 0 && lanes->isShowing(); },
                                              std::chrono::seconds (20)))
            << "the window was never painted";
    }

    void TearDown() override
    {
        xdotool ({"keyup", "ctrl", "alt"});
        window.clearContentComponent();
        lanes.reset();
        PeakCacheManager::get().setResolvePeakStorageTargetFn ({});
    }

    void xdotool (const juce::StringArray& arguments) { test::runXdotool (arguments); }

    /** Moves the real pointer to a point of lane A's overlay; it must not be there already (--sync
        waits for a movement, and would wait for its own time-out). */
    void moveTo (juce::Point<float> local)
    {
        const auto screen = lanes->laneA.overlay->localPointToGlobal (local).roundToInt();
        xdotool ({"mousemove", "--sync", juce::String (screen.x), juce::String (screen.y)});
    }

    bool waitForSteps (int count)
    {
        return test::pumpMessagesUntil ([this, count]
                                        { return edit.getUndoManager().getUndoDescriptions().size() >= count; },
                                        std::chrono::seconds (20));
    }

    juce::StringArray undoSteps() { return edit.getUndoManager().getUndoDescriptions(); }

    /** y of a value over lane A's clips. */
    float yOf (float value) const
    {
        const auto area = lanes->laneA.views[0]->getContentLayout().waveformBounds;
        return area.getY() + 2.0f + (area.getHeight() - 4.0f) * (1.0f - value);
    }

    float usableHeight() const { return lanes->laneA.views[0]->getContentLayout().waveformBounds.getHeight() - 4.0f; }

    platform::WindowEventQueueDrain windowEvents;
    test::TemporaryFolder folder;
    Edit edit;
    CurveEditorPreviewStore store;
    std::shared_ptr<AudioFile> source;
    std::shared_ptr<AudioTrack> trackA, trackB;
    std::shared_ptr<AudioClip> c1, c2, c3, b1;
    std::unique_ptr<TwoLanes> lanes;
    juce::DocumentWindow window {"Clip gain overlay", juce::Colours::black, 0};
};

using guitest::screenshotFolder;
using guitest::writePng;

TEST_F (ClipGainOverlayWindow, RealPointerInsertsMovesDeletesAndOffsetsWithNamedUndoSteps)
{
    const auto c2Before = pointsOf (*c2);
    const auto c1Before = pointsOf (*c1);

    // Ctrl-click on c2's flat curve at x 500 inserts a point there; the drag that follows
    // (Ctrl already released) moves it to x 550 at -6 dB's height.
    const juce::Point<float> onCurve {500.0f, yOf (neutral)};
    const auto minus6 = VolumeDbCurve::dbToNormalized (-6.0f);
    const juce::Point<float> target {550.0f, yOf (minus6)};
    moveTo (onCurve.translated (0.0f, -20.0f));
    xdotool ({"keydown", "ctrl"});
    moveTo (onCurve); // the hover with Ctrl held, as a user's gives
    xdotool ({"mousedown", "1"});
    ASSERT_TRUE (waitForSteps (1)) << "Ctrl-click inserted nothing";
    xdotool ({"keyup", "ctrl"});
    moveTo ({525.0f, yOf (neutral)});
    moveTo (target);
    xdotool ({"mouseup", "1"});
    ASSERT_TRUE (waitForSteps (2)) << undoSteps().joinIntoString (" | ");
    EXPECT_EQ (undoSteps(), juce::StringArray ({"Move Clip Gain Point", "Insert Clip Gain Point"}));
    const auto moved = pointsOf (*c2);
    ASSERT_EQ (moved.size(), 3u) << "the seeds and the new point";
    EXPECT_EQ (moved[0], c2Before[0]);
    EXPECT_EQ (moved[2], c2Before[1]);
    EXPECT_EQ (moved[1].first, (int64_t) (550 * samplesPerPixel));
    EXPECT_NEAR (moved[1].second, minus6, 1.0f / usableHeight());

    // Alt-click on the moved point deletes it.
    xdotool ({"keydown", "alt"});
    moveTo (target.translated (0.0f, -20.0f));
    moveTo (target);
    xdotool ({"click", "1"});
    ASSERT_TRUE (waitForSteps (3)) << undoSteps().joinIntoString (" | ");
    xdotool ({"keyup", "alt"});
    EXPECT_EQ (undoSteps()[0], "Delete Clip Gain Point");
    EXPECT_EQ (pointsOf (*c2), c2Before);

    // A time selection from c1's end to x 800: the handle sits at its middle (x 550) at 0.9
    // of the lane height; dragging it up 10 px offsets c2 and c3 inside it, not c1 (which
    // the selection touches only at its end) nor lane B's clip.
    edit.getEditState().setSelectionRange (153600, 409600);
    lanes->laneA.overlay->repaint();
    lanes->laneB.overlay->repaint();
    const juce::Point<float> handle {550.0f, 0.9f * laneHeight};
    const auto c3Before = pointsOf (*c3);
    const auto b1Before = pointsOf (*b1);
    moveTo (handle.translated (0.0f, 6.0f));
    moveTo (handle);
    xdotool ({"mousedown", "1"});
    moveTo (handle.translated (0.0f, -5.0f));
    moveTo (handle.translated (0.0f, -10.0f));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return store.hasPreview(); }, std::chrono::seconds (20)));
    EXPECT_EQ (undoSteps().size(), 3) << "nothing is written while previewing";

    // What the preview shows, in the screenshots: the handle dragged, the curves moved.
    const auto image = lanes->createComponentSnapshot (lanes->getLocalBounds());
    ASSERT_TRUE (writePng (image, screenshotFolder().getChildFile ("clip-gain-overlay.png")));
    const auto doubled = lanes->createComponentSnapshot (lanes->getLocalBounds(), true, 2.0f);
    ASSERT_EQ (doubled.getWidth(), image.getWidth() * 2);
    ASSERT_TRUE (writePng (doubled, screenshotFolder().getChildFile ("clip-gain-overlay-2x.png")));

    xdotool ({"mouseup", "1"});
    ASSERT_TRUE (waitForSteps (4)) << undoSteps().joinIntoString (" | ");
    EXPECT_EQ (undoSteps()[0], "Offset Clip Gain Points In Range");
    EXPECT_FALSE (store.hasPreview());

    const auto offset = 10.0f / usableHeight();
    const auto c2After = pointsOf (*c2);
    ASSERT_EQ (c2After.size(), 2u) << "c2 lies wholly inside the selection: both its points move";
    EXPECT_EQ (c2After[0].first, 204800);
    EXPECT_NEAR (c2After[0].second, neutral + offset, 1.0e-5f);
    EXPECT_EQ (c2After[1].first, 358399);
    EXPECT_NEAR (c2After[1].second, neutral + offset, 1.0e-5f);
    const auto c3After = pointsOf (*c3);
    ASSERT_FALSE (c3After.empty());
    EXPECT_EQ (c3After[0].first, 384000);
    EXPECT_NEAR (c3After[0].second, c3Before[0].second + offset, 1.0e-5f);
    EXPECT_EQ (pointsOf (*c1), c1Before);
    EXPECT_EQ (pointsOf (*b1), b1Before);

    // The step undoes as one.
    edit.getUndoManager().undo();
    EXPECT_EQ (pointsOf (*c2), c2Before);
    EXPECT_EQ (pointsOf (*c3), c3Before);
}
} // namespace clipgainwindowtest
