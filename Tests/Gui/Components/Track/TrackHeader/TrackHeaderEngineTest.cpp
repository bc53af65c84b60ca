#include "TrackHeaderFixture.h"

#include "../../../../Audio/EngineTestSupport.h"
#include "Audio/AudioEngine.h"
#include "Audio/AudioOutputEngine.h"
#include "Audio/JackTestSupport.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Platform/Windows/WindowEventQueueDrain.h"

#include <cmath>

// The header column over a real engine playing eight tracks through JUCE's JACK device on
// the test server: the meters show each clip's pre-fader peak, a real click on "S" (the
// pointer moved and pressed through the X server) leaves only the soloed track in what the
// device plays (checked on a JACK capture), and the meters fall after the stop. Each clip
// holds a constant value, so a block's peak and the mix are exact.

namespace trackheadertest
{
namespace
{
using namespace std::chrono_literals;

float decibels (float linear) { return 20.0f * std::log10 (std::max (linear, 1.0e-6f)); }

TEST (TrackHeaderEngine, MetersFollowThePlayingClipsAndSoloSilencesTheOthers)
{
    if (! test::jackServerAvailable())
        GTEST_SKIP() << "No JACK test server: run the tests through scripts/test, which starts one";
    ASSERT_TRUE (juce::File ("/usr/bin/xdotool").existsAsFile()) << "scripts/setup installs xdotool";

    auto edit = std::make_shared<Edit>();
    const auto dir = edittest::groupFolder (*edit, "DIR");
    const auto folder = edittest::addTrack (*edit, TrackType::Folder, "F", dir);
    const auto files = juce::File::createTempFile ("track-header-engine");
    ASSERT_TRUE (files.createDirectory());
    std::vector<std::shared_ptr<AudioTrack>> tracks;
    std::vector<float> peaks;
    for (int i = 0; i < 8; ++i)
    {
        const auto peak = 0.02f * (float) (i + 1);
        auto track = std::dynamic_pointer_cast<AudioTrack> (
            edittest::addTrack (*edit, TrackType::Audio, "T" + juce::String (i), i < 4 ? folder : dir));
        ASSERT_NE (track, nullptr);
        track->setFormat (ChannelsFormat::Stereo);
        const auto file = files.getChildFile ("t" + juce::String (i) + ".wav");
        ASSERT_TRUE (test::writeFloatWavFile (file, 2, 20 * 48000, 48000.0, [peak] (int, juce::int64) { return peak; }));
        track->replaceClips ({AudioClip::create (AudioFile::get (file), 0, 0, 20 * 48000)});
        tracks.push_back (track);
        peaks.push_back (peak);
    }

    test::JackCaptureClient capture (2, 60 * 48000);
    ASSERT_EQ (capture.getError(), "");
    std::unique_ptr<AudioEngine> engine;
    {
        const enginetest::ScopedDeviceChoice jack ("JACK", "system");
        engine = std::make_unique<AudioEngine> (edit);
    }
    auto& outputEngine = *engine->getOutputEngine();
    ASSERT_TRUE (outputEngine.hasRunningDevice()) << outputEngine.getDeviceError();
    ASSERT_EQ (test::waitForActiveOutputs (*outputEngine.getDeviceManager().getCurrentAudioDevice(), 2), "");
    ASSERT_EQ (capture.connectToOutputsOf (test::juceJackClientName), "");

    SelectionManager selection {*edit};
    TrackCommandManager commands {*edit};
    PlaybackUiRefreshController refresh {edit->getEditState(), 30, false, nullptr};
    {
        TrackHeaderPanel panel (*edit, selection, commands, engine->getMeteringProvider(), refresh);
        panel.setBounds (0, 0, 240, 900);
        // On screen, so that the pointer reaches the headers.
        const platform::WindowEventQueueDrain windowEvents;
        juce::DocumentWindow window ("Track headers", juce::Colours::black, 0);
        window.setContentNonOwned (&panel, true);
        window.setTopLeftPosition (40, 40);
        window.setVisible (true);
        window.toFront (true);
        ASSERT_TRUE (test::pumpMessagesUntil ([&window] { return window.getPeer() != nullptr && window.isShowing(); }, 20s))
            << "the window never showed";
        const auto levelOf = [&panel] (const std::shared_ptr<AudioTrack>& t, int channel) {
            return panel.getHeaders().at (t->getId())->getLevelMeter().getDisplayedLevel (channel);
        };

        engine->start();
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return levelOf (tracks.back(), 0) > 0.0f; }, 20s)) << "no meter moved";
        const auto metersShowThePeaks = [&]
        {
            for (size_t i = 0; i < tracks.size(); ++i)
                for (int channel = 0; channel < 2; ++channel)
                    if (std::abs (decibels (levelOf (tracks[i], channel)) - decibels (peaks[i])) > 0.5f)
                        return false;
            return true;
        };
        test::pumpMessagesUntil (metersShowThePeaks, 20s);
        for (size_t i = 0; i < tracks.size(); ++i)
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_NEAR (decibels (levelOf (tracks[i], channel)), decibels (peaks[i]), 0.5f)
                    << tracks[i]->getName() << " channel " << channel;
        // The meters read the blocks as they are rendered, ahead of the device: the capture
        // hears the mix half a second of playing later at most, as it hears the solo below.
        capture.waitForRecordedSamples (capture.getNumRecordedSamples() + 24000, 20s);

        // A click on T2's "S": from the next blocks on, the device plays T2 alone.
        auto& solo = panel.getHeaders().at (tracks[2]->getId())->getSoloToggle();
        const auto soloCentre = solo.getScreenBounds().getCentre();
        test::runXdotool ({"mousemove", "--sync", juce::String (soloCentre.x), juce::String (soloCentre.y)});
        const auto beforeSolo = capture.getNumRecordedSamples();
        // Another test process's window may still be closing over ours on the shared display:
        // the window is brought to the front first, and a click that landed elsewhere is
        // given again (a click that reached "S" solos, so it is never given twice).
        window.toFront (false);
        const auto soloed = [&] { return edit->getEditState().getTrackSoloState (tracks[2]->getId()) == 1; };
        for (int attempt = 0; attempt < 3 && ! soloed(); ++attempt)
        {
            test::runXdotool ({"click", "1"});
            test::pumpMessagesUntil (soloed, 7s);
        }
        ASSERT_TRUE (soloed()) << "the click never reached \"S\"";
        const auto afterSolo = capture.getNumRecordedSamples();
        ASSERT_TRUE (capture.waitForRecordedSamples (afterSolo + 48000, 20s));

        edit->getTransport()->stop();
        const auto shown = levelOf (tracks.back(), 0);
        test::pumpMessagesUntil ([&] { return decibels (levelOf (tracks.back(), 0)) < decibels (shown) - 20.0f; }, 20s);
        EXPECT_LT (decibels (levelOf (tracks.back(), 0)), decibels (shown) - 20.0f) << "the meters fall after the stop";
        engine->shutdown();
        capture.stop();
        window.clearContentComponent();

        const auto heard = capture.getRecording();
        ASSERT_GT (beforeSolo, 8192);
        // The mix before the solo is the sum of the eight values times the output gain;
        // after it, T2's value times the same gain, on both channels.
        const auto mixBefore = heard.getSample (0, beforeSolo - 2048);
        ASSERT_GT (std::abs (mixBefore), 0.01f);
        float sum = 0.0f;
        for (const auto p : peaks)
            sum += p;
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto soloed = heard.getSample (channel, afterSolo + 24000);
            EXPECT_NEAR (soloed / heard.getSample (channel, beforeSolo - 2048), peaks[2] / sum, 1.0e-3f) << channel;
        }
    }
    engine.reset();
    files.deleteRecursively();
}
} // namespace
} // namespace trackheadertest
