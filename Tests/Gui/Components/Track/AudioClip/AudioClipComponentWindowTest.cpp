#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"

#include "Automation/VolumeDbCurve.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/PeakCacheManager.h"
#include "Platform/Windows/WindowEventQueueDrain.h"

#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// Real clip views in a real window: a strip of clips from WAV files (with the peak files
// the real builder makes) at four zoom levels and three heights, written as screenshots at
// 1x and 2x; and one view driven by the real pointer through the X server.

namespace clipviewwindowtest
{
const juce::Colour laneSurface {0xff1a171c};
const juce::Colour divider {0xff2a262e};
const juce::Colour labelText {0xff8e8694};

/** A folder of WAV files whose peak files are built beside them when they are opened. */
class ClipSourceFiles
{
public:
    ClipSourceFiles()
    {
        PeakCacheManager::get().setResolvePeakStorageTargetFn (
            [dir = folder.getFolder()] (const juce::File& audio, const std::optional<juce::String>&)
            {
                return std::optional<PeakCacheManager::PeakStorageTarget> (
                    {dir.getChildFile (audio.getFileNameWithoutExtension() + ".peak"),
                     "test:" + audio.getFullPathName()});
            });
    }

    ~ClipSourceFiles() { PeakCacheManager::get().setResolvePeakStorageTargetFn ({}); }

    std::shared_ptr<AudioFile> write (const juce::String& name, int channels, juce::int64 length,
                                      const std::function<float (int, juce::int64)>& valueAt)
    {
        const auto file = folder.getChildFile (name + ".wav");
        EXPECT_TRUE (test::writeFloatWavFile (file, channels, length, 48000.0, valueAt));
        return AudioFile::get (file);
    }

private:
    test::TemporaryFolder folder;
};

/** Noise in [-1, 1) from the sample index alone, so that every run draws the same picture. */
float hashNoise (juce::int64 i, int channel)
{
    auto x = (uint32_t) (i * 2654435761u) ^ (uint32_t) (channel * 40503u + 0x9e3779b9u);
    x ^= x >> 15;
    x *= 0x2c1b3c6du;
    x ^= x >> 12;
    return (float) (x & 0xffff) / 32768.0f - 1.0f;
}

/** Speech-like material: syllables of a few hundred milliseconds with pauses between,
    a voiced tone with overtones plus breath noise; the second channel a little quieter. */
float dialogue (int channel, juce::int64 i)
{
    const auto t = (double) i / 48000.0;
    const auto syllable = std::pow (std::max (0.0, std::sin (juce::MathConstants<double>::twoPi * t / 0.9)), 1.5) *
                          (0.55 + 0.45 * std::sin (juce::MathConstants<double>::twoPi * t / 7.3));
    const auto voice = 0.5 * std::sin (juce::MathConstants<double>::twoPi * 180.0 * t) +
                       0.25 * std::sin (juce::MathConstants<double>::twoPi * 1960.0 * t);
    const auto level = channel == 0 ? 0.8 : 0.6;
    return (float) (level * syllable * (voice + 0.25 * hashNoise (i, channel)));
}

/** Room tone with a door slam: low noise, then one loud decaying hit. */
float ambience (int, juce::int64 i)
{
    const auto t = (double) i / 48000.0;
    const auto slamAt = 9.0;
    const auto hit = t >= slamAt ? 0.9 * std::exp (-(t - slamAt) * 3.0) : 0.0;
    return (float) ((0.06 + hit) * hashNoise (i, 7) +
                    0.04 * std::sin (juce::MathConstants<double>::twoPi * 2400.0 * t));
}

/** One row of the strip: two clips meeting at a crossfade, each with an outer fade. */
struct ClipPair
{
    std::unique_ptr<AudioClipComponent> left, right;
};

/** Four zoom levels side by side, three clip heights stacked. */
class ClipViewStrip : public juce::Component
{
public:
    static constexpr int columnWidth = 300;
    static constexpr int labelHeight = 22;
    static constexpr int laneGap = 10;
    static constexpr double zooms[] = {0.5, 16.0, 256.0, 4096.0};
    static constexpr int heights[] = {28, 60, 110};

    ClipViewStrip (const std::shared_ptr<AudioFile>& speech, const std::shared_ptr<AudioFile>& room)
    {
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                addPair (speech, room, row, column);
        int height = labelHeight;
        for (auto h : heights)
            height += h + 2 * laneGap;
        setSize (columnWidth * 4, height);
    }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colour (0xff0d0b0e));
        int y = labelHeight;
        for (auto h : heights)
        {
            g.setColour (laneSurface);
            g.fillRect (0, y, getWidth(), h + 2 * laneGap);
            g.setColour (divider);
            g.fillRect (0, y + h + 2 * laneGap - 1, getWidth(), 1);
            y += h + 2 * laneGap;
        }
        g.setFont (Fonts::p (11.0f, Fonts::regular));
        for (int column = 0; column < 4; ++column)
        {
            g.setColour (divider);
            g.fillRect (column * columnWidth, 0, 1, getHeight());
            g.setColour (labelText);
            g.drawText (juce::String (zooms[column], zooms[column] < 1.0 ? 1 : 0) + " samples per pixel",
                        column * columnWidth + 8, 0, columnWidth - 16, labelHeight, juce::Justification::centredLeft);
        }
    }

    /** The lane rectangle of a cell, in this component. */
    juce::Rectangle<int> cell (int row, int column) const
    {
        int y = labelHeight;
        for (int r = 0; r < row; ++r)
            y += heights[r] + 2 * laneGap;
        return {column * columnWidth, y + laneGap, columnWidth, heights[row]};
    }

    std::vector<ClipPair> pairs;
    int paints = 0;

private:
    void addPair (const std::shared_ptr<AudioFile>& speech, const std::shared_ptr<AudioFile>& room, int row, int column)
    {
        // Each cell shows 290 px of timeline around a cut: two clips of 130 px, 30 px fades at
        // their outer ends and a crossfade of 45 px on each side of the cut.
        const auto spp = zooms[column];
        const auto px = [spp] (double pixels) { return (int64_t) std::llround (pixels * spp); };
        const int64_t cut = 600000;
        const auto viewStart = cut - px (145.0);
        const auto viewEnd = cut + px (145.0);

        auto left = AudioClip::create (speech, 48000 + px (40.0), cut - px (130.0), cut);
        left->setName ("Dialogue 3A take 2");
        left->setFadeInLength (px (30.0), FadeCurveType::ExponentialOut, 2.0f);
        ClipGainEnvelope flat;
        flat.setClipStartSample (left->getSessionStartSample());
        flat.setPoints ({{left->getSessionStartSample(), VolumeDbCurve::dbToNormalized (-4.0f)},
                         {left->getSessionEndSample() - 1, VolumeDbCurve::dbToNormalized (-4.0f)}});
        left->setClipGainEnvelope (flat);

        auto right = AudioClip::create (room, 9 * 48000 - px (60.0), cut, cut + px (130.0));
        right->setName ("Room tone, door");
        right->setFadeOutLength (px (30.0), FadeCurveType::Linear, 2.0f);
        // A dip under the hit and back: the clip gain curve shapes the waveform.
        ClipGainEnvelope dip;
        dip.setClipStartSample (cut);
        dip.setPoints ({{cut, VolumeDbCurve::dbToNormalized (0.0f)},
                        {cut + px (50.0), VolumeDbCurve::dbToNormalized (0.0f)},
                        {cut + px (70.0), VolumeDbCurve::dbToNormalized (-14.0f)},
                        {cut + px (100.0), VolumeDbCurve::dbToNormalized (-14.0f)},
                        {cut + px (120.0), VolumeDbCurve::dbToNormalized (2.0f)}});
        right->setClipGainEnvelope (dip);

        ClipPair pair;
        pair.left = std::make_unique<AudioClipComponent> (left, juce::Colour (0xff00bfff));
        pair.right = std::make_unique<AudioClipComponent> (right, juce::Colour (0xffd16bff));
        const auto half = px (45.0);
        pair.left->crossfadeDataProvider = [half] {
            return std::optional<ClipCrossfadeData> ({cut - half, cut, false, FadeCurveType::ConstantPower, 2.0f});
        };
        pair.right->crossfadeDataProvider = [half] {
            return std::optional<ClipCrossfadeData> ({cut, cut + half, true, FadeCurveType::ConstantPower, 2.0f});
        };

        // What the lane does at layout: bounds over each clip's pixels, the view range.
        const auto area = cell (row, column);
        const auto xOf = [&] (int64_t s)
        { return area.getX() + 5 + (int) std::lround ((double) (s - viewStart) / spp); };
        for (auto* view : {pair.left.get(), pair.right.get()})
        {
            const auto& clip = view->getClip();
            view->setBounds (xOf (clip.getSessionStartSample()), area.getY(),
                             xOf (clip.getSessionEndSample()) - xOf (clip.getSessionStartSample()), area.getHeight());
            view->setViewRange (viewStart, viewEnd);
            addAndMakeVisible (*view);
        }

        // States a session shows: a selected clip, a selected fade, the dragged fade's bar.
        if (row == 1)
            pair.left->setSelected (true);
        if (row == 2)
        {
            pair.right->setFadeSelected (false, true);
            pair.left->setFadePreview (ClipFadePaintPreview {left->getSessionStartSample() + px (45.0), std::nullopt});
        }
        pairs.push_back (std::move (pair));
    }
};

using guitest::screenshotFolder;
using guitest::writePng;

TEST (ClipViewWindow, StripOfRealClipsAtFourZoomsAndThreeHeightsWritesItsScreenshots)
{
    ClipSourceFiles files;
    const auto speech = files.write ("speech", 2, 25 * 48000, dialogue);
    const auto room = files.write ("room", 1, 25 * 48000, ambience);
    ASSERT_NE (speech, nullptr);
    ASSERT_NE (room, nullptr);
    ASSERT_NE (speech->getPeakFile(), nullptr);
    ASSERT_NE (room->getPeakFile(), nullptr);

    ClipViewStrip strip (speech, room);
    juce::DocumentWindow window ("Clip views", juce::Colours::black, 0);
    window.setContentNonOwned (&strip, true);
    window.setTopLeftPosition (20, 20);
    window.setVisible (true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return strip.paints > 0; }, std::chrono::seconds (20)))
        << "the window was never painted";

    const auto image = strip.createComponentSnapshot (strip.getLocalBounds());
    ASSERT_TRUE (writePng (image, screenshotFolder().getChildFile ("clip-views.png")));
    const auto doubled = strip.createComponentSnapshot (strip.getLocalBounds(), true, 2.0f);
    ASSERT_EQ (doubled.getWidth(), image.getWidth() * 2);
    ASSERT_TRUE (writePng (doubled, screenshotFolder().getChildFile ("clip-views-2x.png")));

    // Every clip of every cell draws its waveform (a band, or a polyline when zoomed in) in
    // its colour across the body: most pixel columns hold a pixel of it (the start of a
    // fade-in lies under its dark shading).
    for (const auto& pair : strip.pairs)
        for (const auto* view : {pair.left.get(), pair.right.get()})
        {
            const auto colour = view == pair.left.get() ? juce::Colour (0xff00bfff) : juce::Colour (0xffd16bff);
            const auto body = view->getContentLayout().waveformBounds.toNearestInt() + view->getPosition();
            int columns = 0;
            for (int x = body.getX() + 2; x < body.getRight() - 2; ++x)
                for (int y = body.getY() + 2; y < body.getBottom() - 2; ++y)
                    if (guitest::pixelNear (image, x, y, colour, 70))
                    {
                        ++columns;
                        break;
                    }
            EXPECT_GT (columns, (body.getWidth() - 4) * 6 / 10)
                << view->getClip().getName() << " at " << body.toString();
        }
    window.clearContentComponent();
}

//==============================================================================
/** One hooked view in a real window, driven by xdotool. */
class ClipViewPointerWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (juce::File ("/usr/bin/xdotool").existsAsFile()) << "scripts/setup installs xdotool";
        auto clip = AudioClip::create (nullptr, 0, 0, 30000);
        clip->setName ("Pointer");
        clip->setFadeInLength (6000, FadeCurveType::Linear, 2.0f);
        view = std::make_unique<AudioClipComponent> (clip, juce::Colour (0xff00cc66));
        view->setBounds (20, 20, 300, 80);
        view->setViewRange (0, 30000); // 100 samples per pixel: fade-in handle at x 60
        view->shouldPassthroughAllMouseEvents = [] { return false; };
        view->sampleAtEvent = [] (const juce::MouseEvent& e) -> std::optional<int64_t>
        { return juce::roundToInt (e.position.x) * 100; };
        view->onClipTrim = [this] (const juce::String&, int64_t sample, bool head, bool fade, bool commit, float)
        {
            calls.add (juce::String ("trim ") + juce::String (sample) + (head ? " head" : " tail") +
                       (fade ? " +fade" : "") + (commit ? " commit" : ""));
        };
        view->onFadeTrim = [this] (const juce::String&, int64_t sample, bool fadeIn, bool commit, float) {
            calls.add (juce::String ("fade ") + juce::String (sample) + (fadeIn ? " in" : " out") +
                       (commit ? " commit" : ""));
        };
        view->onClipMouseDown = [this] (AudioClipComponent&, const juce::MouseEvent&) { calls.add ("clipDown"); };

        content.setSize (400, 140);
        content.addAndMakeVisible (*view);
        window.setContentNonOwned (&content, true);
        window.setTopLeftPosition (80, 80);
        window.setVisible (true);
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return window.getPeer() != nullptr && view->isShowing(); },
                                              std::chrono::seconds (20)));
    }

    void TearDown() override
    {
        window.clearContentComponent();
        content.removeAllChildren();
    }

    void xdotool (const juce::StringArray& arguments) { test::runXdotool (arguments); }

    /** Press at local x, move to each x, release at the last, all at mid height. */
    void pressDragRelease (int fromX, std::initializer_list<int> toX)
    {
        const auto origin = view->getScreenPosition();
        const auto y = juce::String (origin.y + 40);
        const auto screenX = [&] (int x) { return juce::String (origin.x + x); };
        xdotool ({"mousemove", "--sync", screenX (fromX), y});
        xdotool ({"mousedown", "1"});
        for (auto x : toX)
            xdotool ({"mousemove", "--sync", screenX (x), y});
        xdotool ({"mouseup", "1"});
    }

    bool waitForCommit()
    {
        return test::pumpMessagesUntil ([this]
                                        { return ! calls.isEmpty() && calls[calls.size() - 1].contains ("commit"); },
                                        std::chrono::seconds (20));
    }

    platform::WindowEventQueueDrain windowEvents;
    std::unique_ptr<AudioClipComponent> view;
    juce::Component content;
    juce::DocumentWindow window {"Clip view pointer", juce::Colours::black, 0};
    juce::StringArray calls;
};
TEST_F (ClipViewPointerWindow, RealPointerTrimsTheHeadAndMovesTheFadeInHandle)
{
    // The head edge zone: each movement a trim request, the release its commit.
    pressDragRelease (4, {30, 50});
    ASSERT_TRUE (waitForCommit()) << calls.joinIntoString (" | ");
    EXPECT_EQ (calls,
               juce::StringArray ({"trim 3000 head +fade", "trim 5000 head +fade", "trim 5000 head +fade commit"}));

    // The fade-in handle (its end at x 60, grabbed from x 57).
    calls.clear();
    pressDragRelease (57, {90, 120});
    ASSERT_TRUE (waitForCommit()) << calls.joinIntoString (" | ");
    EXPECT_EQ (calls, juce::StringArray ({"fade 9000 in", "fade 12000 in", "fade 12000 in commit"}));

    // The plain body is a clip press.
    calls.clear();
    pressDragRelease (150, {});
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return calls.contains ("clipDown"); }, std::chrono::seconds (20)));
}
} // namespace clipviewwindowtest
