#include "Audio/AudioEngine.h"
#include "Audio/AudioOutputBufferController.h"
#include "Audio/AudioOutputEngine.h"
#include "Audio/JackTestSupport.h"
#include "Audio/MeteringProvider.h"
#include "Automation/AutomationManager.h"
#include "Automation/NativeParameterKeys.h"
#include "Automation/VolumeDbCurve.h"
#include "EngineTestSupport.h"
#include "GraphTestSupport.h"
#include "Model/TrackCrossfade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

// An edit played by the engine through JUCE's JACK device for ten seconds and recorded by
// a JACK capture client, compared sample for sample with the same edit rendered offline,
// block by block, as the engine's render worker renders it; a looping play likewise, block
// by block at the positions the transport plays across its wraps. A block the engine
// reports it concealed (its render came late) must hold what the engine played instead.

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

/** What playback concealed, as the engine reported it: the session positions of the
    callbacks that played no block of their own, in the order they came. */
struct LateBlocks
{
    std::vector<juce::int64> repeated; ///< starts of the blocks that repeated the last one played
    std::vector<juce::int64> silent;   ///< starts of the blocks that played silence
};

/** The block starts of the first numBlocks device callbacks of a play from `from`: whole
    blocks one after the other, and in a loop to loopEnd (the range's last sample), `from`
    again after the block that ends past it. */
std::vector<juce::int64> playedBlockStarts (juce::int64 from, int numBlocks,
                                            std::optional<juce::int64> loopEnd = std::nullopt)
{
    std::vector<juce::int64> starts;
    for (auto start = from; (int) starts.size() < numBlocks;)
    {
        starts.push_back (start);
        start += playbackBlockSize;
        if (loopEnd.has_value() && start > *loopEnd)
            start = from;
    }
    return starts;
}

/** True when the block of `a` at aFrom equals the block of `b` at bFrom on every channel. */
bool sameBlock (const juce::AudioBuffer<float>& a, int aFrom, const juce::AudioBuffer<float>& b, int bFrom)
{
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (! std::equal (a.getReadPointer (channel, aFrom), a.getReadPointer (channel, aFrom) + playbackBlockSize,
                          b.getReadPointer (channel, bFrom)))
            return false;
    return true;
}

bool silentBlock (const juce::AudioBuffer<float>& buffer, int from)
{
    const auto sound = firstSound (buffer, from);
    return sound < 0 || sound >= from + playbackBlockSize;
}

/** A play through the device compared, callback by callback, with its offline render. */
struct Comparison
{
    std::string differences; ///< empty when every block is exact or concealed as reported
    int concealed = 0;       ///< blocks the engine reported late, heard as it reported them
    std::vector<bool> exact; ///< per callback: the block heard is the block rendered
};

/** Compares the capture of a play with `rendered`, which holds, at sample b * blockSize,
    the block at starts[b] for every callback b of the play. A callback whose block differs
    is excused only when the engine reported it, in the order the reports came: it must
    then hold silence, or the last block played on time. Positions repeat across a loop's
    wraps, so a report belongs to the first callback at its position that did not play its
    own block. The capture is aligned on its first sound, in the first block played on time
    (the callbacks before it were silent, as reported). */
Comparison compareWithRender (const juce::AudioBuffer<float>& rendered, const std::vector<juce::int64>& starts,
                              const juce::AudioBuffer<float>& heard, const LateBlocks& late)
{
    Comparison result;
    const auto numBlocks = (int) starts.size();
    result.exact.assign ((size_t) numBlocks, false);
    const auto heardFrom = firstSound (heard);
    if (heardFrom < 0)
    {
        result.differences = "the capture heard nothing";
        return result;
    }

    int offset = -1; // where the first callback's block is in the capture
    for (int b = 0; b < numBlocks && b <= (int) late.silent.size() && offset < 0; ++b)
    {
        const auto soundAt = firstSound (rendered, b * playbackBlockSize);
        if (soundAt < 0 || soundAt >= (b + 1) * playbackBlockSize)
            continue;
        const auto at = heardFrom - (soundAt - b * playbackBlockSize);
        if (at >= b * playbackBlockSize && at + playbackBlockSize <= heard.getNumSamples() &&
            sameBlock (heard, at, rendered, b * playbackBlockSize))
            offset = at - b * playbackBlockSize;
    }
    if (offset < 0)
    {
        result.differences = "the first sound heard is in none of the blocks the play began with";
        return result;
    }
    if (offset + numBlocks * playbackBlockSize > heard.getNumSamples())
    {
        result.differences = "the capture ends " +
                             std::to_string (offset + numBlocks * playbackBlockSize - heard.getNumSamples()) +
                             " samples early";
        return result;
    }

    int reported = 0;
    const auto report = [&] (const std::string& what)
    {
        if (reported++ < 8)
            result.differences += what + ". ";
    };

    size_t nextRepeated = 0, nextSilent = 0;
    int lastOnTime = -1; // where in the capture the last block played on time starts
    for (int b = 0; b < numBlocks; ++b)
    {
        const auto at = offset + b * playbackBlockSize;
        const auto start = starts[(size_t) b];
        if (sameBlock (heard, at, rendered, b * playbackBlockSize))
        {
            result.exact[(size_t) b] = true;
            lastOnTime = at;
            continue;
        }

        const bool repeat = lastOnTime >= 0 && sameBlock (heard, at, heard, lastOnTime);
        const bool silent = silentBlock (heard, at);
        if (silent && nextSilent < late.silent.size() && late.silent[nextSilent] == start)
            ++nextSilent;
        else if (repeat && nextRepeated < late.repeated.size() && late.repeated[nextRepeated] == start)
            ++nextRepeated;
        else
        {
            const auto where = "block " + std::to_string (b) + " (session sample " + std::to_string (start) + ")";
            if (repeat || silent)
                report (where + (repeat ? " repeats the block played before it" : " is silent") +
                        ", which the engine did not report");
            else
                for (int channel = 0; channel < heard.getNumChannels(); ++channel)
                {
                    int count = 0, first = -1;
                    for (int i = 0; i < playbackBlockSize; ++i)
                        if (heard.getSample (channel, at + i) !=
                                rendered.getSample (channel, b * playbackBlockSize + i) &&
                            count++ == 0)
                            first = i;
                    if (count > 0)
                        report (where + ", channel " + std::to_string (channel) + ": " + std::to_string (count) +
                                " samples differ, the first at session sample " + std::to_string (start + first) +
                                ": heard " + std::to_string (heard.getSample (channel, at + first)) + ", expected " +
                                std::to_string (rendered.getSample (channel, b * playbackBlockSize + first)));
                }
            continue;
        }
        ++result.concealed;
    }
    if (reported > 8)
        result.differences += "and " + std::to_string (reported - 8) + " more.";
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

        hasInsert = true;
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
                                     const std::function<float (int, juce::int64)>& valueAt,
                                     juce::int64 length = sourceLength)
    {
        const auto path = folder.getChildFile (name + ".wav");
        EXPECT_TRUE (test::writeFloatWavFile (path, numChannels, length, playbackSampleRate, valueAt));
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

    /** The edit rendered as the engine's worker renders it while playing, one 512-sample
        block at each of the starts in turn, one after the other in the result: a graph
        instance on the edit's transport, the position moved to the block before its
        automation is prepared and the graph processes it. */
    juce::AudioBuffer<float> renderOffline (const std::vector<juce::int64>& blockStarts)
    {
        const auto transport = edit->getTransport();
        transport->playStartMs = Transport::nowMs();
        transport->playing = true;

        juce::AudioBuffer<float> result (2, (int) blockStarts.size() * playbackBlockSize);
        {
            GraphInstance reference (edit, transport);
            reference.build();
            EXPECT_TRUE (! hasInsert || setInsertGain (reference)) << "the insert was not instantiated offline";

            juce::AudioBuffer<float> block (2, playbackBlockSize);
            juce::MidiBuffer midi;
            for (size_t b = 0; b < blockStarts.size(); ++b)
            {
                transport->position = blockStarts[b];
                block.clear();
                reference.prepareAutomationForBlock (blockStarts[b], playbackBlockSize);
                reference.processBlock (block, midi);
                for (int channel = 0; channel < 2; ++channel)
                    result.copyFrom (channel, (int) b * playbackBlockSize, block, channel, 0, playbackBlockSize);
            }
        }

        transport->playing = false;
        transport->position = 0;
        return result;
    }

    bool hasInsert = false; ///< the edit has the "Lead" track's insert, at a gain of its own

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
        const auto transport = edit->getTransport();
        return play (0, std::nullopt,
                     [&] (const AudioEngine&)
                     { return transport->position.load() >= numSamples + 4 * playbackBlockSize; });
    }

    /** An engine on the edit, opened on JUCE's JACK device and recorded by a capture client,
        plays from `from` (0 for a straight play) or, with a loop end, loops the range from
        `from` to that end, until playedEnough, polled every few milliseconds while the
        engine plays, says it has played enough. */
    Playback play (juce::int64 from, std::optional<juce::int64> loopEnd,
                   const std::function<bool (const AudioEngine&)>& playedEnough)
    {
        Playback result;
        const auto transport = edit->getTransport();
        transport->position = from; // where the previous run stopped, otherwise

        // The capture client first: it stays until the engine's device has closed.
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
        if (hasInsert && ! setInsertGain (*engine->getGraphInstance()))
            return Playback::failed ("the insert was not instantiated by the engine");

        // While stopped the worker prepares the block at the cursor; starting with it
        // ready, playback plays from its very first callback.
        auto& controller = *output.getBufferController();
        if (! test::pumpMessagesUntil ([&] { return controller.hasPreparedBlockFor (from, playbackBlockSize); }, 10s))
            return Playback::failed ("no block was prepared at the cursor");

        if (loopEnd.has_value())
        {
            // As the transport commands start a looping selection.
            edit->getAutomationManager().getRtBridge().refreshAllFromLane();
            transport->playRange (*loopEnd, true);
        }
        else
            engine->start();
        const auto played = test::pumpMessagesUntil ([&] { return playedEnough (*engine); }, 40s);
        transport->stop();
        capture.waitForRecordedSamples (capture.getNumRecordedSamples() + 4 * playbackBlockSize, 10s);

        engine->shutdown();
        capture.stop();

        result.late.repeated = output.getRepeatedBlocks().getBlockStarts();
        result.late.silent = output.getSilentBlocks().getBlockStarts();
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
    const auto numBlocks = (playedSamples + playbackBlockSize - 1) / playbackBlockSize;
    const auto starts = playedBlockStarts (0, numBlocks);
    const auto expected = renderOffline (starts);
    ASSERT_LT (firstSound (expected), playbackBlockSize); // the edit sounds from its first block on

    // A late render is concealed by repeating the last block played (or by silence), which
    // no offline render can match: the engine reports where it did, and every other block
    // must be exact. The machine's load decides how many blocks are late, not the result.
    const ScopedHigherPriority priority;
    const auto playback = playOnce (playedSamples);
    ASSERT_TRUE (playback.error.isEmpty()) << playback.error << " (" << playback.describe() << ")";

    const auto compared = compareWithRender (expected, starts, playback.heard, playback.late);
    EXPECT_TRUE (compared.differences.empty()) << compared.differences << "(" << playback.describe() << ")";

    // A run that played nearly nothing on time would pass without saying anything.
    EXPECT_LT (playback.late.repeated.size() + playback.late.silent.size(), (size_t) numBlocks / 2)
        << playback.describe();
}

TEST_F (EndToEndPlaybackTest, ALoopThroughTheJackDeviceEqualsTheOfflineRenderOfTheLoopedRangeWithNoRepeatedBlock)
{
    if (! test::jackServerAvailable())
        GTEST_SKIP() << "No JACK test server: run the tests through scripts/test, which starts one";

    constexpr juce::int64 loopStart = 30001;               // off the block grid
    constexpr juce::int64 loopEnd = loopStart + 62400 - 1; // 1.3 s; the range's last sample
    constexpr int wraps = 20;
    const auto blocksPerPass = (int) ((loopEnd - loopStart) / playbackBlockSize) + 1;
    const auto pastTheLoop = loopStart + blocksPerPass * playbackBlockSize; // no block of the loop reaches it

    // "Ramp" holds a different value at every sample of each channel, so that any block
    // heard in the wrong place shows; "Past" sounds only where the loop never plays.
    const auto dir = edittest::groupFolder (*edit, "DIR");
    auto ramp = addAudioTrack ("Ramp", dir, ChannelsFormat::Stereo, 0.0f);
    const auto rampLength = pastTheLoop + 48000;
    const auto rampFile = file (
        "ramp", 2,
        [] (int channel, juce::int64 s) { return (float) (s + 1) / (channel == 0 ? 262144.0f : -524288.0f); },
        rampLength);
    ramp->replaceClips ({AudioClip::create (rampFile, 0, 0, rampLength)});
    const auto past = addAudioTrack ("Past", dir, ChannelsFormat::Stereo, 0.0f);
    addClip (*past, constantFile ("past", 2, [] (int) { return 0.5f; }), pastTheLoop);

    // Every pass, and the two blocks after the last wrap.
    const auto starts = playedBlockStarts (loopStart, wraps * blocksPerPass + 2, loopEnd);
    const auto expected = renderOffline (starts);

    // A late render is concealed by repeating the last block played (or by silence): the
    // engine reports where, and those blocks are excused wherever they fall, since the
    // machine's load decides them. But a wrap beside one proves nothing, and each wrap used
    // to repeat a block: runs of 20 wraps are played, three at most, until 20 wraps have
    // been heard with their blocks on both sides exact.
    constexpr int maxRuns = 3;
    int cleanWraps = 0;
    std::string runs;
    const ScopedHigherPriority priority;
    for (int run = 0; run < maxRuns && cleanWraps < wraps; ++run)
    {
        // The worker renders only blocks the transport plays next: "Past" never reaches its
        // meter, which shows the last block rendered. Watched until the stop, whose drain
        // renders at wherever the transport stopped.
        int wrapsSeen = 0;
        auto lastPosition = loopStart;
        float pastPeak = 0.0f;
        const auto playback = play (loopStart, loopEnd,
                                    [&] (const AudioEngine& engine)
                                    {
                                        const auto meter = engine.getMeteringProvider()->getTrackSnapshot (
                                            past->getId(), MeteringTapPoint::Pre);
                                        pastPeak = std::max ({pastPeak, meter.peak[0], meter.peak[1]});
                                        const auto position = edit->getTransport()->position.load();
                                        wrapsSeen += position < lastPosition ? 1 : 0;
                                        lastPosition = position;
                                        return wrapsSeen >= wraps && position >= loopStart + 2 * playbackBlockSize;
                                    });
        ASSERT_TRUE (playback.error.isEmpty()) << playback.error << " (" << playback.describe() << ")";
        EXPECT_EQ (pastPeak, 0.0f) << "a block past the loop's end was rendered while the loop played";

        const auto compared = compareWithRender (expected, starts, playback.heard, playback.late);
        ASSERT_TRUE (compared.differences.empty()) << compared.differences << "(" << playback.describe() << ")";
        int exactWraps = 0;
        for (int wrap = blocksPerPass; wrap < (int) starts.size(); wrap += blocksPerPass)
            if (compared.exact[(size_t) wrap - 1] && compared.exact[(size_t) wrap] && compared.exact[(size_t) wrap + 1])
                ++exactWraps;
        cleanWraps += exactWraps;
        runs += "run " + std::to_string (run + 1) + ": " + std::to_string (exactWraps) + " of " +
                std::to_string (wraps) + " wraps exact, " + std::to_string (compared.concealed) +
                " blocks concealed as reported, " + playback.describe() + ". ";
    }
    EXPECT_GE (cleanWraps, wraps) << runs;
    std::cout << "[ figures  ] " << runs << std::endl;
}

} // namespace
