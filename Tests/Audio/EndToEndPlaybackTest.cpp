#include "Audio/AudioEngine.h"
#include "Audio/AudioOutputBufferController.h"
#include "Audio/AudioOutputEngine.h"
#include "Audio/JackTestSupport.h"
#include "Automation/AutomationManager.h"
#include "Automation/NativeParameterKeys.h"
#include "Automation/VolumeDbCurve.h"
#include "EngineTestSupport.h"
#include "GraphTestSupport.h"
#include "Model/TrackCrossfade.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using namespace std::chrono_literals;

// An edit played by the engine through JUCE's JACK device for ten seconds and recorded by
// a JACK capture client, compared sample for sample with the same edit rendered offline,
// block by block, as the engine's render worker renders it. A block the engine reports it
// concealed (its render came late) must hold what the engine played instead.

namespace
{
constexpr double playbackSampleRate = 48000.0;
constexpr int playbackBlockSize = 512;
constexpr int playedSamples = 10 * 48000;
constexpr juce::int64 sourceLength = 11 * 48000;
constexpr float insertGainNormalised = 0.1875f; // a plain gain of 0.75 on the 0..4 range

float sine (double frequency, juce::int64 sample, float amplitude)
{
    return amplitude *
           (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) sample / playbackSampleRate);
}

/** Deterministic white noise in [-0.3, 0.3): a hash of the sample and channel. */
float noise (int channel, juce::int64 sample)
{
    auto x = (uint32_t) (sample * 2 + channel) * 0x9E3779B9u;
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return ((float) (x >> 8) / 16777216.0f - 0.5f) * 0.6f;
}

/** Index of the first sample from `from` on at which any channel is not 0, or -1. */
int firstSound (const juce::AudioBuffer<float>& buffer, int from = 0)
{
    for (int i = from; i < buffer.getNumSamples(); ++i)
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            if (buffer.getSample (channel, i) != 0.0f)
                return i;
    return -1;
}

/** What playback output on time and what it concealed, per block of the played run. */
struct LateBlocks
{
    std::set<juce::int64> repeated; ///< starts of the blocks that repeated the last one played
    std::set<juce::int64> silent;   ///< starts of the blocks that played silence
};

/** Empty when the capture holds every block of the first numSamples samples exactly as
    rendered, but for the blocks the engine reported as late: each of those must hold what
    the engine says it played instead (the last block played on time, or silence).
    Otherwise what differs. The capture is aligned on its first sound, which the first block
    played on time gave (the late ones before it were silent). */
std::string differences (const juce::AudioBuffer<float>& rendered, const juce::AudioBuffer<float>& heard,
                         int numSamples, const LateBlocks& late)
{
    int firstOnTime = 0;
    while (late.silent.count (firstOnTime) > 0 || late.repeated.count (firstOnTime) > 0)
        firstOnTime += playbackBlockSize;
    const auto heardFrom = firstSound (heard);
    const auto renderedFrom = firstSound (rendered, firstOnTime);
    if (heardFrom < 0)
        return "the capture heard nothing";
    if (renderedFrom < 0 || renderedFrom >= firstOnTime + playbackBlockSize)
        return "the first block played on time, at sample " + std::to_string (firstOnTime) +
               ", is silent in the render: the capture cannot be aligned on it";
    const auto offset = heardFrom - renderedFrom;
    if (offset < 0)
        return "the capture sounds before the edit does";
    if (offset + numSamples > heard.getNumSamples())
        return "the capture ends " + std::to_string (offset + numSamples - heard.getNumSamples()) + " samples early";

    std::string result;
    int reported = 0;
    const auto report = [&] (const std::string& what)
    {
        if (reported++ < 8)
            result += what + ". ";
    };

    int lastOnTime = -1; // where in the capture the last block played on time starts
    for (int start = 0; start < numSamples; start += playbackBlockSize)
    {
        const auto length = std::min (playbackBlockSize, numSamples - start);
        const bool repeated = late.repeated.count (start) > 0;
        const bool silent = late.silent.count (start) > 0;
        if (repeated && lastOnTime < 0)
        {
            report ("block " + std::to_string (start / playbackBlockSize) + " was reported repeated before any played");
            continue;
        }

        for (int channel = 0; channel < 2; ++channel)
        {
            int count = 0;
            int first = -1;
            float expected = 0.0f;
            for (int i = 0; i < length; ++i)
            {
                const auto wanted = silent     ? 0.0f
                                    : repeated ? heard.getSample (channel, lastOnTime + i)
                                               : rendered.getSample (channel, start + i);
                if (heard.getSample (channel, offset + start + i) != wanted && count++ == 0)
                {
                    first = i;
                    expected = wanted;
                }
            }
            if (count > 0)
                report ("block " + std::to_string (start / playbackBlockSize) +
                        (silent ? " (reported silent)" : repeated ? " (reported repeated)" : "") + ", channel " +
                        std::to_string (channel) + ": " + std::to_string (count) + " samples differ, the first at " +
                        "session sample " + std::to_string (start + first) + ": heard " +
                        std::to_string (heard.getSample (channel, offset + start + first)) + ", expected " +
                        std::to_string (expected));
        }
        if (! repeated && ! silent)
            lastOnTime = offset + start;
    }
    if (reported > 8)
        result += "and " + std::to_string (reported - 8) + " more.";
    return result;
}

/** Lowers the calling thread's nice value (per thread on Linux) by 10 for its life, when
    the system allows it: the threads started meanwhile inherit it (the engine's render
    worker, the JACK clients' threads), so that the machine's other work delays them less. */
class ScopedHigherPriority
{
public:
    ScopedHigherPriority()
    {
        errno = 0;
        previous = getpriority (PRIO_PROCESS, (id_t) gettid());
        raised = errno == 0 && setpriority (PRIO_PROCESS, (id_t) gettid(), previous - 10) == 0;
    }

    ~ScopedHigherPriority()
    {
        if (raised)
            setpriority (PRIO_PROCESS, (id_t) gettid(), previous);
    }

private:
    int previous = 0;
    bool raised = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedHigherPriority)
};

class EndToEndPlaybackTest : public graphtest::GraphFixture
{
protected:
    /** Three tracks in one folder. The first block is prepared while the transport is still
        stopped; the voice starts at once under a lane that is not at the strip's raw volume.
        - "Lead": stereo sines with a fade-in and a fade-out, through the test plug-in.
        - "Pad": stereo noise crossfading into stereo sines.
        - "Voice": mono noise over a sine, with a volume ramp on its lane. */
    void buildEdit()
    {
        auto dir = edittest::groupFolder (*edit, "DIR");

        auto lead = addAudioTrack ("Lead", dir, ChannelsFormat::Stereo, 0.0f);
        const auto leadClip = AudioClip::create (
            file ("lead", 2, [] (int channel, juce::int64 s) { return sine (channel == 0 ? 220.0 : 331.0, s, 0.35f); }),
            0, 1024, 400000);
        leadClip->setFadeInLength (24000, FadeCurveType::Linear, 2.0f);
        leadClip->setFadeOutLength (48000, FadeCurveType::ExponentialOut, 3.0f);
        lead->replaceClips ({leadClip});
        ASSERT_TRUE (lead->getPlugins().appendRestored (graphtest::makeInsert ("e1", test::getTestPluginBundle())));

        auto pad = addAudioTrack ("Pad", dir, ChannelsFormat::Stereo, 0.0f);
        const auto hiss = AudioClip::create (file ("hiss", 2, noise), 0, 2000, 250000);
        hiss->setFadeInLength (4800, FadeCurveType::ExponentialIn, 2.0f);
        const auto bell = AudioClip::create (
            file ("bell", 2, [] (int channel, juce::int64 s) { return sine (channel == 0 ? 550.0 : 660.0, s, 0.25f); }),
            20000, 250000, 470000);
        pad->replaceClips ({hiss, bell});
        ASSERT_TRUE (pad->addOrUpdateCrossfade (
            TrackCrossfade (hiss->getId(), bell->getId(), 250000, 12000, FadeCurveType::ConstantPower, 2.0f)));
        ASSERT_EQ (pad->getCrossfades().size(), 1u);

        auto voice = addAudioTrack ("Voice", dir, ChannelsFormat::Mono, 0.0f);
        const auto voiceClip = AudioClip::create (
            file ("voice", 1, [] (int, juce::int64 s) { return 0.5f * noise (1, s) + sine (97.0, s, 0.3f); }), 0, 0,
            478000);
        voiceClip->setFadeOutLength (9600, FadeCurveType::ConstantPower, 2.0f);
        voice->replaceClips ({voiceClip});

        const auto volume = ParameterId::fromTrackId (voice->getId(), NativeParameterKeys::volume);
        const auto db = [] (float value) { return VolumeDbCurve::dbToNormalized (value); };
        ASSERT_TRUE (edit->getAutomationManager().restoreCommittedPoints (
            volume, {{0, db (-9.0f)}, {96000, db (0.0f)}, {300000, db (-18.0f)}, {420000, db (-3.0f)}}));
    }

    std::shared_ptr<AudioFile> file (const juce::String& name, int numChannels,
                                     const std::function<float (int, juce::int64)>& valueAt)
    {
        const auto path = folder.getChildFile (name + ".wav");
        EXPECT_TRUE (test::writeFloatWavFile (path, numChannels, sourceLength, playbackSampleRate, valueAt));
        return AudioFile::get (path);
    }

    static bool setInsertGain (GraphInstance& graph)
    {
        auto* instance = graph.getGraphManager()->getPluginRuntimeInstanceStore()->get ("e1");
        if (instance == nullptr || instance->processor == nullptr)
            return false;
        instance->processor->getParameters()[0]->setValue (insertGainNormalised);
        return true;
    }

    /** The edit rendered as the engine's worker renders it while playing: a graph instance
        on the edit's transport, the position moved to each 512-sample block before its
        automation is prepared and the graph processes it. */
    juce::AudioBuffer<float> renderOffline (int numSamples)
    {
        const auto transport = edit->getTransport();
        transport->playStartMs = Transport::nowMs();
        transport->playing = true;

        juce::AudioBuffer<float> result (2, numSamples);
        {
            GraphInstance reference (edit, transport);
            reference.build();
            EXPECT_TRUE (setInsertGain (reference)) << "the insert was not instantiated offline";

            juce::AudioBuffer<float> block (2, playbackBlockSize);
            juce::MidiBuffer midi;
            for (int start = 0; start < numSamples; start += playbackBlockSize)
            {
                transport->position = start;
                block.clear();
                reference.prepareAutomationForBlock (start, playbackBlockSize);
                reference.processBlock (block, midi);
                for (int channel = 0; channel < 2; ++channel)
                    result.copyFrom (channel, start, block, channel, 0,
                                     std::min (playbackBlockSize, numSamples - start));
            }
        }

        transport->playing = false;
        transport->position = 0;
        return result;
    }

    /** What one play through the device gave. */
    struct Playback
    {
        juce::String error;             ///< set when the play could not be made or recorded
        juce::AudioBuffer<float> heard; ///< the capture
        LateBlocks late;                ///< what the engine reported it could not play on time
        int xruns = 0;                  ///< late JACK cycles

        static Playback failed (const juce::String& why)
        {
            Playback playback;
            playback.error = why;
            return playback;
        }

        std::string describe() const
        {
            return "repeated blocks: " + std::to_string (late.repeated.size()) +
                   ", silent blocks: " + std::to_string (late.silent.size()) + ", JACK xruns: " + std::to_string (xruns);
        }
    };

    /** An engine on the edit, opened on JUCE's JACK device and recorded by a capture client,
        plays from sample 0 until numSamples (and a little more) have been played. */
    Playback playOnce (int numSamples)
    {
        Playback result;
        const auto transport = edit->getTransport();
        transport->position = 0; // where the previous run stopped, otherwise

        // The capture client first: it holds the run's JACK lock while the engine's device,
        // the run's only "JUCEJack" client, is open.
        test::JackCaptureClient capture (2, 60 * 48000);
        if (capture.getError().isNotEmpty())
            return Playback::failed (capture.getError());

        std::unique_ptr<AudioEngine> engine;
        {
            const enginetest::ScopedDeviceChoice jack ("JACK", "system");
            engine = std::make_unique<AudioEngine> (edit);
        }
        auto& outputEngine = *engine->getOutputEngine();
        auto& output = outputEngine.getOutputManager();
        if (! outputEngine.hasRunningDevice())
            return Playback::failed (outputEngine.getDeviceError());
        if (outputEngine.getDeviceManager().getCurrentAudioDeviceType() != "JACK")
            return Playback::failed ("the engine opened a " +
                                     outputEngine.getDeviceManager().getCurrentAudioDeviceType() + " device");
        if (const auto error = test::waitForActiveOutputs (*outputEngine.getDeviceManager().getCurrentAudioDevice(), 2);
            error.isNotEmpty())
            return Playback::failed (error);
        if (output.getSampleRate() != playbackSampleRate || output.getBlockSize() != playbackBlockSize)
            return Playback::failed ("the device runs at " + juce::String (output.getSampleRate()) +
                                     " Hz with blocks of " + juce::String (output.getBlockSize()));
        if (const auto error = capture.connectToOutputsOf (test::juceJackClientName); error.isNotEmpty())
            return Playback::failed (error);
        if (! setInsertGain (*engine->getGraphInstance()))
            return Playback::failed ("the insert was not instantiated by the engine");

        // While stopped the worker prepares the block at the cursor; starting with it
        // ready, playback plays from its very first callback.
        auto& controller = *output.getBufferController();
        if (! test::pumpMessagesUntil ([&] { return controller.hasPreparedBlockFor (0, playbackBlockSize); }, 10s))
            return Playback::failed ("no block was prepared at the cursor");

        engine->start();
        const auto played = test::pumpMessagesUntil (
            [&] { return transport->position.load() >= numSamples + 4 * playbackBlockSize; }, 30s);
        transport->stop();
        capture.waitForRecordedSamples (capture.getNumRecordedSamples() + 4 * playbackBlockSize, 10s);

        engine->shutdown();
        capture.stop();

        for (const auto start : output.getRepeatedBlocks().getBlockStarts())
            result.late.repeated.insert (start);
        for (const auto start : output.getSilentBlocks().getBlockStarts())
            result.late.silent.insert (start);
        result.xruns = capture.getXrunCount();
        if (! played)
            result.error = "playback stalled at sample " + juce::String (transport->position.load());
        else if (capture.hasOverflowed())
            result.error = "the capture overflowed";
        else if (output.getRepeatedBlocks().hasOverflowed() || output.getSilentBlocks().hasOverflowed())
            result.error = "the engine played too many blocks late to record where";
        else
            result.heard = capture.getRecording();
        return result;
    }
};

TEST_F (EndToEndPlaybackTest, TenSecondsThroughTheJackDeviceEqualTheOfflineRenderSampleForSample)
{
    if (! test::jackServerAvailable())
        GTEST_SKIP() << "No JACK test server: run the tests through scripts/test, which starts one";

    buildEdit();
    if (HasFatalFailure())
        return;

    // The reference first: it shares the edit's automation bridge, so it must not render
    // while the engine does.
    const auto expected = renderOffline (playedSamples);
    ASSERT_LT (firstSound (expected), playbackBlockSize); // the edit sounds from its first block on

    // A late render is concealed by repeating the last block played (or by silence), which
    // no offline render can match: the engine reports where it did, and every other block
    // must be exact. The machine's load decides how many blocks are late, not the result.
    const ScopedHigherPriority priority;
    const auto playback = playOnce (playedSamples);
    ASSERT_TRUE (playback.error.isEmpty()) << playback.error << " (" << playback.describe() << ")";

    const auto differing = differences (expected, playback.heard, playedSamples, playback.late);
    EXPECT_TRUE (differing.empty()) << differing << "(" << playback.describe() << ")";

    // A run that played nearly nothing on time would pass without saying anything.
    const auto numBlocks = (playedSamples + playbackBlockSize - 1) / playbackBlockSize;
    EXPECT_LT (playback.late.repeated.size() + playback.late.silent.size(), (size_t) numBlocks / 2)
        << playback.describe();
}

} // namespace
