/*
 * Checks the nodes that render a track's clips and the channel strip that applies inserts, volume,
 * pan and sends, one block at a time and mostly with exact float comparison. For the strip, Strip
 * owns what a VolumeNode points at: layoutFor and make build the node, curves go in through the
 * handles, process runs a block, and the test then reads the buffer, the two meters and the raw
 * values the node wrote back. For the track node, the fixture writes a source file whose sample
 * values give away their index, so a rendered value tells which source sample was read. The curve
 * helpers fill ResolvedParameterCurve by hand, so a curve's length and kind can be chosen to match
 * the block or not.
 */
#include "../Benchmarks/AllocationCounting.h"
#include "Audio/AudioTrackNode.h"
#include "Audio/AuxTrackNode.h"
#include "Audio/CurveProcessors.h"
#include "Audio/GraphNode.h"
#include "Audio/Recorder.h"
#include "Audio/RenderGraph.h"
#include "Audio/TrackMeteringStore.h"
#include "Audio/TrackParameterRtHandle.h"
#include "Audio/Transport.h"
#include "Audio/VolumeNode.h"
#include "LogCapture.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/AuxTrack.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Buffer = juce::AudioBuffer<float>;
using CurvePtr = std::shared_ptr<const ResolvedParameterCurve>;

// Lies outside the -1 to 1 range of the ordinary test signals, so a channel that still reads 9 was
// not written, and a channel expected to be silent must really have been zeroed.
constexpr float sentinel = 9.0f;
// About one half, since 20 * log10 (0.5) is -6.0206. It is taken from decibelsToGain and not
// written as 0.5f, so that exact comparisons do not depend on how close the conversion comes to
// 0.5.
const float halfGain = curves::decibelsToGain (-6.0206f);

/** An insert that multiplies what it gets by a gain, optionally taking its time. */
class TestInsert final : public AudioNode
{
public:
    // Declares two channels in and two out whatever strip it is put on, which is what makes the
    // strip adapt narrower blocks to it.
    explicit TestInsert (float gainIn, std::chrono::milliseconds delayIn = std::chrono::milliseconds (0))
        : AudioNode (2, 2), gain (gainIn), delay (delayIn)
    {
    }

    const juce::String getName() const override { return "TestInsert"; }

    void processBlock (Buffer& buffer, juce::MidiBuffer&) override
    {
        // Plain counters, written by processBlock and read by the test after it returns. That
        // works because the tests call the strip on their own thread.
        ++calls;
        channelsSeen = buffer.getNumChannels();
        buffer.applyGain (gain);
        // Sleeping adds wall time to the call and next to no CPU time, so a call can be made slow
        // without loading the machine.
        if (delay.count() > 0)
            std::this_thread::sleep_for (delay);
    }

    using AudioNode::processBlock;

    float gain;
    std::chrono::milliseconds delay;
    int calls = 0;
    // Stays -1 until the first call, so an insert that never ran cannot be mistaken for one that
    // was handed a block.
    int channelsSeen = -1;
};

// Puts the curve from the node's own factory behind a shared pointer, the form in which the tests
// hand curves to a handle.
CurvePtr constantCurve (float value, int samples)
{
    return std::make_shared<const ResolvedParameterCurve> (VolumeNode::makeConstantCurve (value, samples));
}

// Builds a linear ramp that reaches its end value on the last sample: from -1 to 1 over 5 samples
// reads -1, -0.5, 0, 0.5, 1. lastValue has to be set to the end as well, because that is the value
// a followed curve leaves in the raw parameter.
CurvePtr rampCurve (float from, float to, int samples)
{
    auto curve = std::make_shared<ResolvedParameterCurve>();
    curve->kind = 1;
    curve->numSamples = samples;
    curve->rampStartValue = from;
    curve->rampEndValue = to;
    curve->lastValue = to;
    return curve;
}

// Builds a curve with one value for each sample. Its length is that of the list, and the node
// follows such a curve only when this equals the block length, so a list of 511 against a block of
// 512 exercises the fallback.
CurvePtr perSampleCurve (std::vector<float> values)
{
    auto curve = std::make_shared<ResolvedParameterCurve>();
    curve->kind = 2;
    curve->numSamples = (int) values.size();
    // Has to be read before the move below empties the list. The list must hold at least one
    // value, as back() on an empty vector is undefined.
    curve->lastValue = values.back();
    curve->values = std::move (values);
    return curve;
}

/** A block whose channel c holds values[c] in every sample (sentinel beyond). */
Buffer blockOf (int channels, int samples, std::vector<float> values)
{
    Buffer buffer (channels, samples);
    // Fills the channels without a given value too, because a new juce::AudioBuffer starts with
    // undefined contents. blockOf (4, 16, {0.5f}) holds 0.5 on channel 0 and 9 on channels 1 to 3.
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c),
                                           c < (int) values.size() ? values[(size_t) c] : sentinel, samples);
    return buffer;
}

/** A channel strip under test, with its meters, raw values and curve handles. */
struct Strip
{
    std::shared_ptr<Transport> transport = std::make_shared<Transport>();
    std::shared_ptr<GraphNode> graphNode = GraphNode::create ("strip", false, ChannelsFormat::Stereo, "Strip");
    std::shared_ptr<Track> track = std::make_shared<AuxTrack> ("Strip");
    TrackMeteringStore meters;
    // Members are initialised in declaration order, so meters must stay declared above these two.
    // The node gets both as plain pointers, which is one reason a Strip has to outlive the nodes
    // it makes.
    TrackMeteringStore::Entry* pre = meters.registerEntry ("strip", MeteringTapPoint::Pre, 2);
    TrackMeteringStore::Entry* post = meters.registerEntry ("strip", MeteringTapPoint::Post, 2);

    // The starting values are neutral for a stereo strip: 0 dB, centre, full width. A mono strip
    // on a stereo output is still scaled by them, since the centre position gives about 0.7071 on
    // both sides.
    std::atomic<float> volumeDb {0.0f};
    std::atomic<float> panValue {0.0f};
    std::atomic<float> widthValue {1.0f};
    std::shared_ptr<TrackParameterRtHandle> volumeHandle = TrackParameterRtHandle::create();
    std::shared_ptr<TrackParameterRtHandle> panHandle = TrackParameterRtHandle::create();
    std::shared_ptr<TrackParameterRtHandle> widthHandle = TrackParameterRtHandle::create();

    /** The send levels of the layout, one raw value and handle per send position. */
    std::vector<std::unique_ptr<std::atomic<float>>> sendLevels;
    // This list and sendLevels hold the filled positions only, so their index counts sends, not
    // positions: for {0, empty, -6} entry 1 belongs to position 2. The levels sit behind
    // unique_ptr because an atomic cannot be moved and the layout keeps its address while the
    // vector grows.
    std::vector<std::shared_ptr<TrackParameterRtHandle>> sendHandles;

    /** A layout built the way the graph modules build it: send i (null when empty) gets the
        block (i + 1) x c of c channels, c being the output format's channel count. */
    VolumeNode::RoutingLayout layoutFor (ChannelsFormat output, const std::vector<std::optional<float>>& sendDbs)
    {
        VolumeNode::RoutingLayout layout;
        layout.mainOutputChannelCount = getChannelCount (output);
        const int c = layout.mainOutputChannelCount;

        for (size_t i = 0; i < sendDbs.size(); ++i)
        {
            // An empty position is skipped but its channels stay reserved, because the start
            // channel is computed from i and not from the number of sends so far.
            if (! sendDbs[i].has_value())
                continue;

            sendLevels.push_back (std::make_unique<std::atomic<float>> (*sendDbs[i]));
            sendHandles.push_back (TrackParameterRtHandle::create());

            VolumeNode::SendOutputRouting send;
            send.destinationTrackId = "bus" + juce::String ((int) i);
            // The first block belongs to the main output, hence i + 1. On a stereo output position
            // 0 starts at channel 2 and position 2 at channel 6, whether or not position 1 is
            // filled.
            send.outputStartChannel = (int) (i + 1) * c;
            send.channelCount = c;
            // Plain pointers into the two lists above. A test that replaces an entry of
            // sendHandles must also repoint the layout before it makes the node.
            send.level = {sendLevels.back().get(), sendHandles.back().get()};
            layout.sends.push_back (send);
        }
        return layout;
    }

    // Binds the members as they are at the moment of the call. The raw values may change
    // afterwards, since the node holds their addresses, but replacing a handle, the track or the
    // graph node has to come first. Without a layout the strip gets a main output of the output
    // format's width and no sends.
    std::unique_ptr<VolumeNode> make (ChannelsFormat input, ChannelsFormat output,
                                      std::optional<VolumeNode::RoutingLayout> layout = {},
                                      VolumeNodePluginChain chain = {})
    {
        return std::make_unique<VolumeNode> (transport, graphNode.get(), track, input, output,
                                             layout.has_value() ? std::move (*layout) : layoutFor (output, {}),
                                             VolumeNode::BoundParameter {&volumeDb, volumeHandle.get()},
                                             VolumeNode::BoundParameter {&panValue, panHandle.get()},
                                             VolumeNode::BoundParameter {&widthValue, widthHandle.get()},
                                             std::move (chain), pre, post);
    }

    /** A playing mono strip on a stereo output with sends at the levels, following pan on a
        published curve of that many samples: one steady value, or the same value sample by
        sample (which takes the staged path); each send follows its level plus sendOffset. */
    std::unique_ptr<VolumeNode> makeMonoOnStereoFollowingPan (float pan, bool steadyPan, int samples,
                                                              const std::vector<std::optional<float>>& sendDbs,
                                                              float sendOffset = 0.0f)
    {
        // Curves are followed while the transport plays or drains. Left stopped, the node would
        // use the raw values and the two kinds of pan curve would not be told apart.
        transport->playing = true;
        auto node = make (ChannelsFormat::Mono, ChannelsFormat::Stereo, layoutFor (ChannelsFormat::Stereo, sendDbs));
        // The volume gets no curve here, so volumeDb applies as the test set it. The steady and
        // the sample-by-sample curve describe the same pan, which lets a test compare the two ways
        // through the node.
        panHandle->publishCurve (steadyPan ? constantCurve (pan, samples)
                                           : perSampleCurve (std::vector<float> (samples, pan)));
        // Runs after make, because layoutFor fills sendHandles inside that call. A level of -12
        // with an offset of -1 is published as -13, so a raw value that ends at -13 proves that
        // the curve was followed.
        for (size_t s = 0; s < sendHandles.size(); ++s)
            sendHandles[s]->publishCurve (constantCurve (sendLevels[s]->load() + sendOffset, samples));
        return node;
    }

    static void process (VolumeNode& node, Buffer& buffer)
    {
        juce::MidiBuffer midi;
        node.processBlock (buffer, midi);
    }

    // Both meters are looked up by the same id and tap point that pre and post were registered
    // with above.
    MeteringLevelSnapshot preMeter() const { return meters.getTrackSnapshot ("strip", MeteringTapPoint::Pre); }
    MeteringLevelSnapshot postMeter() const { return meters.getTrackSnapshot ("strip", MeteringTapPoint::Post); }
};

/** Whether two buffers hold the same bits on every channel and sample (signs of zero
    included); names the first difference otherwise. */
::testing::AssertionResult sameBits (const Buffer& actual, const Buffer& expected)
{
    // Compares the channel counts but not the lengths. Callers must pass blocks of equal length,
    // since the loops index both buffers by the length of expected.
    if (actual.getNumChannels() != expected.getNumChannels())
        return ::testing::AssertionFailure() << actual.getNumChannels() << " channels against " << expected.getNumChannels();
    for (int channel = 0; channel < expected.getNumChannels(); ++channel)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            if (std::bit_cast<uint32_t> (actual.getSample (channel, i)) != std::bit_cast<uint32_t> (expected.getSample (channel, i)))
                return ::testing::AssertionFailure() << "channel " << channel << ", sample " << i << ": "
                                                     << actual.getSample (channel, i) << " against "
                                                     << expected.getSample (channel, i);
    return ::testing::AssertionSuccess();
}

void expectChannel (const Buffer& buffer, int channel, float value, const char* what = "")
{
    // Minimum and maximum both equal to the value mean that the whole channel holds it. Zeros of
    // either sign compare equal here; sameBits is the check that tells them apart.
    EXPECT_EQ (buffer.findMinMax (channel, 0, buffer.getNumSamples()), juce::Range<float> (value, value))
        << what << " channel " << channel;
}
} // namespace

//==============================================================================
TEST (AudioNodes, NamesChannelCountsAndProcessorDefaults)
{
    const auto graphNode = GraphNode::create ("t", true, ChannelsFormat::Mono, "Dialog");
    const auto transport = std::make_shared<Transport>();

    AudioTrackNode trackNode ({}, transport, graphNode.get(), ChannelsFormat::Mono);
    AudioTrackNode unnamed ({}, transport, nullptr, ChannelsFormat::SevenOne);
    // A number outside the enum must give a node with no channels in either direction, not a
    // guessed width.
    AudioTrackNode invalidFormat ({}, transport, nullptr, (ChannelsFormat) 9);
    AuxTrackNode aux (transport, nullptr);

    EXPECT_EQ (trackNode.getName(), "Dialog:AudioTrackNode");
    EXPECT_EQ (unnamed.getName(), "NoName:AudioTrackNode");
    EXPECT_EQ (aux.getName(), "NoName:AuxTrackNode");
    EXPECT_EQ (AuxTrackNode (transport, graphNode.get()).getName(), "Dialog:AuxTrackNode");

    EXPECT_EQ (trackNode.getTotalNumInputChannels(), 1);
    EXPECT_EQ (trackNode.getTotalNumOutputChannels(), 1);
    EXPECT_EQ (unnamed.getTotalNumOutputChannels(), 8);
    EXPECT_EQ (invalidFormat.getTotalNumInputChannels(), 0);
    EXPECT_EQ (invalidFormat.getTotalNumOutputChannels(), 0);
    EXPECT_EQ (aux.getTotalNumInputChannels(), 2);
    EXPECT_EQ (aux.getTotalNumOutputChannels(), 2);

    // prepareToPlay has not been called on this node, so these are the rate and block size it
    // starts with.
    EXPECT_EQ (trackNode.getSampleRate(), 48000.0);
    EXPECT_EQ (trackNode.getBlockSize(), 512);
    EXPECT_EQ (trackNode.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (trackNode.acceptsMidi());
    EXPECT_FALSE (trackNode.producesMidi());
    EXPECT_FALSE (trackNode.hasEditor());
    EXPECT_EQ (trackNode.createEditor(), nullptr);
    EXPECT_EQ (trackNode.getNumPrograms(), 1);
    EXPECT_EQ (trackNode.getCurrentProgram(), 0);
    EXPECT_EQ (trackNode.getProgramName (0), "");

    Strip strip;
    EXPECT_EQ (strip.make (ChannelsFormat::Stereo, ChannelsFormat::Stereo)->getName(), "Strip:VolumeNode");
    // The track is still named Strip here, yet the node falls back to NoName: the name comes from
    // the graph node alone. The node reads it through the pointer given at construction, so a new
    // strip node is made after the change.
    strip.graphNode = nullptr;
    EXPECT_EQ (strip.make (ChannelsFormat::Stereo, ChannelsFormat::Stereo)->getName(), "NoName:VolumeNode");
}

// The two channels hold different values, so a swap or a mix of them would fail as clearly as
// silence would.
TEST (AuxTrackNode, LeavesTheBlockUnchanged)
{
    AuxTrackNode aux (std::make_shared<Transport>(), nullptr);
    auto buffer = blockOf (2, 16, {0.5f, -0.25f});
    juce::MidiBuffer midi;
    aux.processBlock (buffer, midi);
    expectChannel (buffer, 0, 0.5f);
    expectChannel (buffer, 1, -0.25f);
}

//==============================================================================
class AudioTrackNodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Sample i of the source is (i + 1) / 4096: exact in a float WAV, distinct per sample.
        const auto file = folder.getChildFile ("source.wav");
        // A fatal failure in SetUp keeps googletest from running the test body, so the tests below
        // may take the file and its clip for granted.
        ASSERT_TRUE (
            test::writeFloatWavFile (file, 1, 1000, 48000.0, [] (int, juce::int64 i) { return sourceValue (i); }));
        auto audioFile = AudioFile::get (file);
        ASSERT_NE (audioFile, nullptr);

        track->setFormat (ChannelsFormat::Mono);
        // File samples from 10 on, placed at session samples [100, 600).
        track->replaceClips ({AudioClip::create (audioFile, 10, 100, 600)});
    }

    // The index is raised by one so that the first source sample is not zero and can be told from
    // silence.
    static float sourceValue (juce::int64 i) { return (float) (i + 1) / 4096.0f; }

    /** What the track renders at session sample s. */
    static float expectedAt (juce::int64 s) { return s >= 100 && s < 600 ? sourceValue (s - 100 + 10) : 0.0f; }

    // The rendered range is half open: session sample 100 reads source sample 10, which is
    // 11/4096, 599 reads source sample 509, and 600 is already silent.
    test::TemporaryFolder folder;
    std::shared_ptr<AudioTrack> track = std::make_shared<AudioTrack> ("Dialog");
    std::shared_ptr<Transport> transport = std::make_shared<Transport>();
    std::shared_ptr<GraphNode> graphNode = GraphNode::create ("dialog", true, ChannelsFormat::Mono, "Dialog");
};

TEST_F (AudioTrackNodeTest, RendersTheClipsAtTheTransportPosition)
{
    AudioTrackNode node (track, transport, graphNode.get(), ChannelsFormat::Mono);
    node.prepareToPlay (48000.0, 64);

    // The first block starts 10 samples before the clip, so its sample 10 is the first to sound.
    // The second runs over the end: 20 samples of clip, then 44 of silence. The third lies wholly
    // past it.
    for (const juce::int64 position : {juce::int64 (90), juce::int64 (580), juce::int64 (2000)})
    {
        transport->position = position;
        // Filled with the sentinel to show that the node writes zeros outside its clip instead of
        // leaving what was in the block.
        auto buffer = blockOf (1, 64, {sentinel});
        juce::MidiBuffer midi;
        node.processBlock (buffer, midi);

        for (int i = 0; i < 64; ++i)
            ASSERT_NEAR (buffer.getSample (0, i), expectedAt (position + i), 1.0e-6f)
                << "position " << position << " sample " << i;
    }
}

// In a render schedule the node reads its track and the transport through plain pointers:
// a schedule holds both alive for as long as it may render the node, and lets the track go
// once a schedule without the node (the rebuild after a deletion) replaces it. A node whose
// track was gone when its schedule was built leaves the block as the graph hands it.
TEST_F (AudioTrackNodeTest, AScheduleHoldsTheTrackOfEveryNodeItRenders)
{
    using Graph = juce::AudioProcessorGraph;
    RenderGraph graph (nullptr);
    graph.setPlayConfigDetails (0, 1, 48000.0, 64);
    // The qualified names call juce::AudioProcessorGraph's own functions. With UpdateKind::async
    // they put off the rebuild, so nodes and connection are all in place when prepareToPlay below
    // asks for a schedule.
    const auto output = graph.Graph::addNode (
        std::make_unique<Graph::AudioGraphIOProcessor> (Graph::AudioGraphIOProcessor::audioOutputNode), {},
        Graph::UpdateKind::async);
    const auto source = graph.Graph::addNode (
        std::make_unique<AudioTrackNode> (track, transport, graphNode.get(), ChannelsFormat::Mono), {},
        Graph::UpdateKind::async);
    graph.Graph::addConnection ({{source->nodeID, 0}, {output->nodeID, 0}}, Graph::UpdateKind::async);
    graph.prepareToPlay (48000.0, 64);

    const auto render = [&] (juce::int64 position)
    {
        transport->position = position;
        juce::AudioBuffer<float> buffer (1, 64);
        juce::MidiBuffer midi;
        graph.processBlock (buffer, midi);
        return buffer;
    };

    // Watches the track without owning it. The fixture's reference is dropped in the next step,
    // after the schedule was built; a build made later would find no track and the node would stay
    // silent, as the last part of this test shows.
    const std::weak_ptr<AudioTrack> weakTrack = track;
    track.reset();
    // Position 200 lies inside the clip, so the block must carry source samples 110 to 173.
    // Silence would mean that the track had gone with the fixture's reference.
    const auto played = render (200);
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR (played.getSample (0, i), expectedAt (200 + i), 1.0e-6f) << "held by the schedule, sample " << i;
    EXPECT_FALSE (weakTrack.expired());

    // source still refers to the node after its removal, so the expiry checked next also shows
    // that the node itself does not own the track. It must hold as soon as the call returns,
    // without any message being processed.
    graph.removeNode (source->nodeID);
    EXPECT_TRUE (weakTrack.expired()) << "the replaced schedule let the track go";

    auto goneTrack = std::make_shared<AudioTrack> ("Gone");
    goneTrack->setFormat (ChannelsFormat::Mono);
    goneTrack->replaceClips ({AudioClip::create (AudioFile::get (folder.getChildFile ("source.wav")), 10, 100, 600)});
    // The node is made while its track is alive and the track is released before the node joins
    // the graph, so the build that follows is the first to look for it and finds nothing.
    auto goneNode = std::make_unique<AudioTrackNode> (goneTrack, transport, graphNode.get(), ChannelsFormat::Mono);
    goneTrack.reset();
    const auto goneSource = graph.addNode (std::move (goneNode));
    graph.addConnection ({{goneSource->nodeID, 0}, {output->nodeID, 0}});
    // A live track would sound at this position, which is inside its clip. The zeros are therefore
    // the cleared block that the graph hands over, left as it was.
    const auto after = render (200);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (after.getSample (0, i), 0.0f) << "track gone before the build, sample " << i;
}

TEST_F (AudioTrackNodeTest, LeavesTheBlockWhileDrainingOrWhenTrackOrTransportIsGone)
{
    // The clip starts here, so a node that did render would put 11/4096 on the first sample in
    // place of the 0.3 it was handed.
    transport->position = 100;
    transport->draining = true;
    AudioTrackNode draining (track, transport, graphNode.get(), ChannelsFormat::Mono);

    auto otherTrack = std::make_shared<AudioTrack> ("Gone");
    AudioTrackNode trackGone (otherTrack, transport, graphNode.get(), ChannelsFormat::Mono);
    otherTrack.reset();

    // A transport of its own, released after the node was built. The fixture's transport stays
    // alive, so this node alone loses its transport and has to notice that when it processes.
    auto otherTransport = std::make_shared<Transport>();
    AudioTrackNode transportGone (track, otherTransport, graphNode.get(), ChannelsFormat::Mono);
    otherTransport.reset();

    for (auto* node : {&draining, &trackGone, &transportGone})
    {
        auto buffer = blockOf (1, 32, {0.3f});
        juce::MidiBuffer midi;
        node->processBlock (buffer, midi);
        expectChannel (buffer, 0, 0.3f, "left as handed");
    }
}

TEST_F (AudioTrackNodeTest, ActiveRecorderReceivesTheIncomingBlockBeforeTheClipsReplaceIt)
{
    /** Keeps the one channel the recorder writes. */
    struct KeptAudio final : IAudioWriter
    {
        std::vector<float> samples;
        bool start (const juce::File&, double, int) override { return true; }
        bool writeNextBuffer (const juce::AudioBuffer<float>& buffer, int numSamples) override
        {
            // Appends numSamples samples rather than the buffer's full length, and copies them, so
            // the comparison at the end does not depend on a buffer that belongs to the caller.
            samples.insert (samples.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples);
            return true;
        }
        bool finish() override { return true; }
        bool abort() override { return true; }
    };
    auto writer = std::make_unique<KeptAudio>();
    // Taken before the writer moves into the recorder. Moving a unique_ptr does not move the
    // object, so the reference stays good while the recorder keeps the writer.
    const auto& kept = *writer;

    AudioTrackNode node (track, transport, graphNode.get(), ChannelsFormat::Mono);
    Recorder recorder (1, 100, 48000.0, std::move (writer));
    ASSERT_TRUE (recorder.startStreaming (juce::File()));
    node.setActiveRecorder (&recorder);
    EXPECT_EQ (node.getActiveRecorder(), &recorder);

    // At this position the clip and the incoming 0.3 compete for the same block. The recorder has
    // to get the 0.3, and the buffer has to leave with the clip's 11/4096 on its first sample.
    transport->position = 100;
    auto buffer = blockOf (1, 32, {0.3f});
    juce::MidiBuffer midi;
    node.processBlock (buffer, midi);

    EXPECT_EQ (recorder.getWritePosition(), 32);
    EXPECT_NEAR (buffer.getSample (0, 0), expectedAt (100), 1.0e-6f);

    // A null pointer detaches the recorder. The write position must then stay at 32 although
    // another block of 32 is processed.
    node.setActiveRecorder (nullptr);
    auto next = blockOf (1, 32, {0.7f});
    node.processBlock (next, midi);
    EXPECT_EQ (recorder.getWritePosition(), 32);
    ASSERT_TRUE (recorder.finish());
    // Read after finish has returned. The kept samples are 32 times 0.3: neither the clip nor the
    // 0.7 of the block after detaching may appear among them.
    EXPECT_EQ (kept.samples, std::vector<float> (32, 0.3f));
}

// The render schedule lends its track nodes one scratch, in turn. A 7.1 source fills all of
// it; a mono track rendered in the same block must still read its own samples, and no
// channel of either may come out of the other's source. Nothing is allocated while the
// graph renders, whatever order the schedule picks.
TEST_F (AudioTrackNodeTest, TracksOfOneScheduleTakeTurnsWithItsScratchWithoutAllocating)
{
    constexpr int wideChannels = 8;
    constexpr int block = 64;
    // Negative where the mono source is positive, and scaled by the channel number, so a mix-up
    // shows at once. At source sample 10 the mono track reads 11/4096 and the wide channels 0, 1
    // and 2 read -11, -22 and -33 over 4096.
    const auto wideValue = [] (int channel, juce::int64 i) { return -(float) (channel + 1) * sourceValue (i); };
    const auto wideFile = folder.getChildFile ("wide.wav");
    ASSERT_TRUE (test::writeFloatWavFile (wideFile, wideChannels, 1000, 48000.0, wideValue));
    auto wideSource = AudioFile::get (wideFile);
    ASSERT_NE (wideSource, nullptr);
    auto wide = std::make_shared<AudioTrack> ("Wide");
    wide->setFormat (ChannelsFormat::SevenOne);
    wide->replaceClips ({AudioClip::create (wideSource, 10, 100, 600)});

    using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;
    RenderGraph graph (nullptr);
    // Eight outputs take the wide track and a ninth the mono one. With no output shared, nothing
    // is summed and the samples can be compared with their source directly.
    graph.setPlayConfigDetails (0, wideChannels + 1, 48000.0, block);
    const auto output = graph.addNode (std::make_unique<IO> (IO::audioOutputNode));
    const auto wideNode =
        graph.addNode (std::make_unique<AudioTrackNode> (wide, transport, nullptr, ChannelsFormat::SevenOne));
    const auto monoNode =
        graph.addNode (std::make_unique<AudioTrackNode> (track, transport, graphNode.get(), ChannelsFormat::Mono));
    for (int c = 0; c < wideChannels; ++c)
        graph.addConnection ({{wideNode->nodeID, c}, {output->nodeID, c}});
    graph.addConnection ({{monoNode->nodeID, 0}, {output->nodeID, wideChannels}});
    graph.prepareToPlay (48000.0, block);

    juce::AudioBuffer<float> buffer (wideChannels + 1, block);
    juce::MidiBuffer midi;
    transport->position = 0;
    graph.processBlock (buffer, midi); // first reads of the files, outside the count

    for (const juce::int64 position : {juce::int64 (90), juce::int64 (300), juce::int64 (580)})
    {
        transport->position = position;
        // Removes the previous block's output, so that the samples compared below can come from
        // this block only.
        buffer.clear();
        {
            const benchsupport::ScopedThreadWatch watch;
            // The count runs on through the program, so the difference between two readings is
            // what matters. The inner braces end the watch before the sample comparisons below.
            const auto allocationsBefore = benchsupport::allocationCount.load();
            graph.processBlock (buffer, midi);
            // The allocation check applies where the watch is active. The samples are compared in
            // either case.
            if (watch.isWatching())
                EXPECT_EQ (benchsupport::allocationCount.load() - allocationsBefore, 0) << "position " << position;
        }

        for (int i = 0; i < block; ++i)
        {
            // Exact comparison is possible because the values are whole multiples of 1/4096, at
            // most 8 * 1000 of them, and so fit in a float's significand without rounding.
            const auto s = position + i;
            const auto inClip = s >= 100 && s < 600;
            for (int c = 0; c < wideChannels; ++c)
                ASSERT_EQ (buffer.getSample (c, i), inClip ? wideValue (c, s - 100 + 10) : 0.0f)
                    << "position " << position << " channel " << c << " sample " << i;
            ASSERT_EQ (buffer.getSample (wideChannels, i), expectedAt (s))
                << "position " << position << " mono sample " << i;
        }
    }
}

TEST_F (AudioTrackNodeTest, ArmStateAndTrackFollowTheTrack)
{
    AudioTrackNode node (track, transport, graphNode.get(), ChannelsFormat::Mono);
    EXPECT_EQ (node.getTrack(), track);
    EXPECT_FALSE (node.isTrackArmed());
    track->setArmState (TrackArmState::Armed);
    EXPECT_TRUE (node.isTrackArmed());

    // Drops the last owner of the track. A node that kept a strong reference would still return
    // the track and report it as armed.
    track.reset();
    EXPECT_EQ (node.getTrack(), nullptr);
    EXPECT_FALSE (node.isTrackArmed());
}

//==============================================================================
TEST (VolumeNode, InvalidSamplesAreZeroBeforeThePreMeter)
{
    Strip strip;
    auto node = strip.make (ChannelsFormat::Stereo, ChannelsFormat::Stereo);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Buffer buffer (2, 4);
    // Being finite is the only test for a valid sample: 1.0e30 stays although it is far above full
    // scale, while NaN and the infinity become zero. The pre meter's peak of 1.0e30 on the left
    // shows that the infinity was gone before it measured.
    const float left[] = {nan, 0.25f, -inf, 1.0e30f};
    const float right[] = {nan, nan, nan, nan};
    buffer.copyFrom (0, 0, left, 4);
    buffer.copyFrom (1, 0, right, 4);
    strip.widthValue = 1.0f;
    strip.volumeDb = 0.0f;

    // Bypass keeps the values as they come out of the scrub.
    auto bypass = strip.make (ChannelsFormat::Stereo, ChannelsFormat::FiveOne);
    Strip::process (*bypass, buffer);

    const auto pre = strip.preMeter();
    EXPECT_EQ (pre.channelCount, 2);
    EXPECT_EQ (pre.peak[0], 1.0e30f);
    EXPECT_EQ (pre.peak[1], 0.0f);
    EXPECT_EQ (buffer.getSample (0, 0), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 1), 0.25f);
    EXPECT_EQ (buffer.getSample (0, 2), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 3), 1.0e30f);
    expectChannel (buffer, 1, 0.0f);
}

// A gain above unity turns the largest finite sample into an infinity after the input
// scrub: what leaves the strip, sends included, is clamped, and denormals are flushed, so
// the post meter, the buses and the device only ever see finite samples.
TEST (VolumeNode, WhatLeavesTheStripIsFiniteAndFreeOfDenormalsOnEveryChannel)
{
    const float largest = std::numeric_limits<float>::max();
    struct Case
    {
        float in, out;
    };
    // At 6 dB the gain is about 1.995 and at the centre the pan gives 0.7071, together about 1.41.
    // So 3.4e38 would become 4.8e38, above the largest float of about 3.403e38, and is clamped to
    // it. 1.0e-40 stays below the smallest normal float of about 1.18e-38 and becomes zero.
    for (const auto& c : {Case {3.4e38f, largest}, Case {-3.4e38f, -largest}, Case {1.0e-40f, 0.0f}})
    {
        Strip strip;
        strip.volumeDb = 6.0f;
        auto layout = strip.layoutFor (ChannelsFormat::Stereo, {0.0f});
        auto node = strip.make (ChannelsFormat::Mono, ChannelsFormat::Stereo, std::move (layout));

        auto buffer = blockOf (4, 16, {c.in, sentinel, sentinel, sentinel});
        Strip::process (*node, buffer);

        for (int channel = 0; channel < 4; ++channel)
            expectChannel (buffer, channel, c.out, channel < 2 ? "main" : "send");
        // The meter reports magnitudes, so the negative case shows the same positive peak as the
        // positive one. An infinity here would mean that the meter ran before the clamp.
        EXPECT_EQ (strip.postMeter().peak[0], std::abs (c.out));
        EXPECT_EQ (strip.postMeter().peak[1], std::abs (c.out));
    }
}

TEST (VolumeNode, MuteStatesOneAndTwoSilenceEverythingButKeepThePreMeter)
{
    struct Case
    {
        int muteState;
        bool silent;
    };

    // The states are given as numbers so that one past the two muting ones is covered as well: 3
    // has to pass the signal like 0.
    for (const auto& c : {Case {0, false}, Case {1, true}, Case {2, true}, Case {3, false}})
    {
        Strip strip;
        strip.track->setMuteState ((TrackMuteState) c.muteState);
        TestInsert insert (1.0f);
        auto layout = strip.layoutFor (ChannelsFormat::Stereo, {0.0f});
        auto node = strip.make (ChannelsFormat::Stereo, ChannelsFormat::Stereo, std::move (layout),
                                VolumeNodePluginChain {{&insert}});

        // The sentinel on the send channels means that a muted strip has to write zeros there.
        // Skipping the work would leave 9 on a bus.
        auto buffer = blockOf (4, 16, {0.5f, -0.25f, sentinel, sentinel});
        Strip::process (*node, buffer);

        const auto pre = strip.preMeter();
        // Expected to be the same for all four states: the pre meter shows what comes in, muted or
        // not.
        EXPECT_EQ (pre.peak[0], 0.5f) << c.muteState;
        EXPECT_EQ (pre.peak[1], 0.25f) << c.muteState;

        const auto post = strip.postMeter();
        EXPECT_EQ (post.channelCount, 2) << c.muteState;
        EXPECT_EQ (post.peak[0], c.silent ? 0.0f : 0.5f) << c.muteState;
        EXPECT_EQ (post.peak[1], c.silent ? 0.0f : 0.25f) << c.muteState;
        // A muted strip does not call its inserts at all, so the silence is not just a gain of
        // zero at the end.
        EXPECT_EQ (insert.calls, c.silent ? 0 : 1) << c.muteState;

        expectChannel (buffer, 0, c.silent ? 0.0f : 0.5f);
        expectChannel (buffer, 2, c.silent ? 0.0f : 0.5f, "send");
        expectChannel (buffer, 3, c.silent ? 0.0f : -0.25f, "send");
    }
}

TEST (VolumeNode, MasterAndStripsWithoutGraphNodeAreNeverMuted)
{
    // The master has a graph node but no track to hold a mute state, so the node must cope with a
    // null track.
    Strip master;
    master.graphNode = GraphNode::createMaster ("master", ChannelsFormat::Stereo, "Master");
    master.track = nullptr;
    auto masterNode = master.make (ChannelsFormat::Stereo, ChannelsFormat::Stereo);

    // The opposite case: the track is muted, but without a graph node the mute does not take
    // effect and the 0.5 passes.
    Strip unnamed;
    unnamed.track->setMuteState (TrackMuteState::MutedByUser);
    unnamed.graphNode = nullptr;
    auto unnamedNode = unnamed.make (ChannelsFormat::Stereo, ChannelsFormat::Stereo);

    for (auto* node : {masterNode.get(), unnamedNode.get()})
    {
        auto buffer = blockOf (2, 8, {0.5f, 0.5f});
        Strip::process (*node, buffer);
        // The name is a temporary String, and its characters live until the end of this statement,
        // which covers the whole call.
        expectChannel (buffer, 0, 0.5f, node->getName().toRawUTF8());
    }
}

// The test insert is stereo: on a mono strip it is handed two channels (the mono one on
// both) and gives back their mean.
TEST (VolumeNode, InsertsRunInOrderEachHandedItsOwnWidth)
{
    Strip strip;
    // halver is left out of the chain on purpose; its count must stay 0.
    TestInsert doubler (2.0f), halver (0.5f), tripler (3.0f);
    // The null entry stands for an empty slot, which is passed over. The signal goes 0.125, 0.25,
    // 0.75; both inserts return the same value on their two channels, so the mean changes nothing.
    auto node = strip.make (ChannelsFormat::Mono, ChannelsFormat::Stereo, std::nullopt,
                            VolumeNodePluginChain {{&doubler, nullptr, &tripler}});

    auto buffer = blockOf (2, 8, {0.125f, 0.0f});
    strip.panValue = -1.0f; // hard left: channel 0 keeps the signal
    Strip::process (*node, buffer);

    EXPECT_EQ (doubler.calls, 1);
    EXPECT_EQ (tripler.calls, 1);
    EXPECT_EQ (halver.calls, 0);
    EXPECT_EQ (doubler.channelsSeen, 2);
    EXPECT_EQ (tripler.channelsSeen, 2);
    expectChannel (buffer, 0, 0.125f * 2.0f * 3.0f);
    // The pre meter has one channel and reads 0.125, the mono input before the inserts made it
    // 0.75.
    EXPECT_EQ (strip.preMeter().channelCount, 1);
    EXPECT_EQ (strip.preMeter().peak[0], 0.125f);
}

// A plug-in is outside code: what it returns is scrubbed as the strip's input is, on every
// channel it wrote, before the volume, the pan and the sends spread it.
TEST (VolumeNode, InvalidSamplesAnInsertReturnsAreZeroOnEveryOutput)
{
    Strip strip;
    TestInsert overflow (std::numeric_limits<float>::infinity());
    auto node =
        strip.make (ChannelsFormat::Stereo, ChannelsFormat::Stereo, std::nullopt, VolumeNodePluginChain {{&overflow}});

    auto buffer = blockOf (2, 8, {0.125f, 0.0f}); // infinity on the left, NaN on the right
    Strip::process (*node, buffer);

    EXPECT_EQ (overflow.calls, 1);
    // Zero, not the largest float: infinities coming from an insert are removed as on the input,
    // while those that the strip's own gain produces are clamped at its output.
    expectChannel (buffer, 0, 0.0f);
    expectChannel (buffer, 1, 0.0f);
    EXPECT_EQ (strip.postMeter().peak[0], 0.0f);
    EXPECT_EQ (strip.postMeter().peak[1], 0.0f);
}

// A narrower block is never handed to a wider plug-in: the channel that exists feeds both
// of its inputs and takes back the mean.
TEST (VolumeNode, BlockWithFewerChannelsThanTheInputStillHandsInsertsTheirOwnWidth)
{
    Strip strip;
    TestInsert insert (2.0f);
    auto node =
        strip.make (ChannelsFormat::Stereo, ChannelsFormat::Stereo, std::nullopt, VolumeNodePluginChain {{&insert}});

    // One channel for a strip declared as stereo. The insert gets 0.25 on both of its inputs,
    // returns 0.5 on both, and the mean of 0.5 lands on the channel that exists. The meters count
    // that one channel, not the two declared.
    auto buffer = blockOf (1, 8, {0.25f});
    Strip::process (*node, buffer);

    EXPECT_EQ (insert.channelsSeen, 2);
    expectChannel (buffer, 0, 0.5f);
    EXPECT_EQ (strip.preMeter().channelCount, 1);
    EXPECT_EQ (strip.postMeter().channelCount, 1);
}

TEST (VolumeNode, SlowInsertLogsOneLineWithItsChainPosition)
{
    Strip strip;
    TestInsert fast (1.0f);
    // Sleeps for four times the 5 ms threshold, so the call is reported however quick the machine
    // is.
    TestInsert slow (1.0f, std::chrono::milliseconds (20));
    // The empty slot keeps its number, so the slow insert is logged as index 2 although it is the
    // second one to run.
    auto node = strip.make (ChannelsFormat::Stereo, ChannelsFormat::Stereo, std::nullopt,
                            VolumeNodePluginChain {{&fast, nullptr, &slow}});

    audiotest::LogCapture log;
    auto buffer = blockOf (2, 64, {0.5f, 0.5f});
    Strip::process (*node, buffer);

    // The processing thread only reports: the line is written on the message thread.
    EXPECT_EQ (log.linesContaining ("pluginProcessSlow").size(), 0);
    const auto slowLine = [&log]
    {
        return log.linesContaining ("[VolumeNode] pluginProcessSlow playRunElapsedMs={0.0000} track={Strip} "
                                    "pluginIndex=2 processMs={");
    };
    // Runs the message loop until the line arrives, with a limit of ten seconds so that a missing
    // line fails the test instead of hanging it.
    test::pumpMessagesUntil ([&] { return slowLine().size() > 0; }, std::chrono::seconds (10));

    // Only the slow insert is certain to be slow: a loaded machine may preempt the fast one.
    const auto lines = slowLine();
    // slowLine filters on pluginIndex=2, so a line about the fast insert would not be counted
    // here.
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].startsWith ("[VolumeNode] pluginProcessSlow playRunElapsedMs={0.0000} track={Strip} "
                                      "pluginIndex=2 processMs={"))
        << lines[0];
    EXPECT_TRUE (lines[0].endsWith ("} thresholdMs={5.0000} numSamples=64")) << lines[0];
    EXPECT_TRUE (lines[0].contains ("} processCpuMs={")) << lines[0];
}

TEST (VolumeNode, SlowInsertLineAndThreshold)
{
    // Times are written with four decimals inside braces, the index and the sample count as plain
    // integers. The whole string is compared, so a change of spacing or order fails too.
    EXPECT_EQ (VolumeNode::buildSlowPluginLogLine (12.5, "Dialog", 2, 6.0, 0.25, 512),
               "[VolumeNode] pluginProcessSlow playRunElapsedMs={12.5000} track={Dialog} pluginIndex=2 "
               "processMs={6.0000} processCpuMs={0.2500} thresholdMs={5.0000} numSamples=512");
    // The threshold itself does not count as slow; the call has to take longer than 5 ms.
    EXPECT_FALSE (VolumeNode::isSlowPluginCall (5.0));
    EXPECT_TRUE (VolumeNode::isSlowPluginCall (5.0001));
    EXPECT_TRUE (VolumeNode::isSlowPluginCall (6.0));
}

//==============================================================================
TEST (VolumeNode, StoppedTransportUsesTheRawVolumeAndIgnoresCurves)
{
    Strip strip;
    auto node = strip.make (ChannelsFormat::Stereo, ChannelsFormat::FiveOne); // bypass pan
    strip.volumeDb = -6.0206f;
    // A curve that would silence the strip if it were followed. With the transport stopped the raw
    // -6.0206 dB has to win and stay unchanged.
    strip.volumeHandle->publishCurve (constantCurve (-200.0f, 8));

    auto buffer = blockOf (2, 8, {0.5f, -0.5f});
    Strip::process (*node, buffer);

    expectChannel (buffer, 0, 0.5f * halfGain);
    expectChannel (buffer, 1, -0.5f * halfGain);
    EXPECT_EQ (strip.volumeDb.load(), -6.0206f);
    EXPECT_EQ (strip.postMeter().channelCount, 2) << "six output channels, bounded by the block's two";
}

TEST (VolumeNode, WithoutRawValueOrHandleTheVolumeIsUnity)
{
    Strip strip;
    // Playing, so that the missing handles are met on the path that looks for curves. With no raw
    // value either, the volume falls back to 0 dB, and the two null meter entries must be
    // tolerated.
    strip.transport->playing = true;
    auto node = std::make_unique<VolumeNode> (
        strip.transport, strip.graphNode.get(), strip.track, ChannelsFormat::Stereo, ChannelsFormat::FiveOne,
        strip.layoutFor (ChannelsFormat::FiveOne, {}), VolumeNode::BoundParameter {}, VolumeNode::BoundParameter {},
        VolumeNode::BoundParameter {}, VolumeNodePluginChain {}, nullptr, nullptr);
    auto buffer = blockOf (2, 8, {0.5f, -0.5f});
    Strip::process (*node, buffer);
    expectChannel (buffer, 0, 0.5f);
    expectChannel (buffer, 1, -0.5f);
}

TEST (VolumeNode, DuringPlaybackTheVolumeFollowsTheCurveAndTheRawValueItsLastValue)
{
    Strip strip;
    auto node = strip.make (ChannelsFormat::Stereo, ChannelsFormat::FiveOne);
    strip.volumeDb = -6.0206f;
    strip.transport->playing = true;

    // Nothing published yet: the raw value, unchanged.
    auto first = blockOf (2, 4, {1.0f, 1.0f});
    Strip::process (*node, first);
    expectChannel (first, 0, halfGain);
    EXPECT_EQ (strip.volumeDb.load(), -6.0206f);

    // A ramp from 0 dB to -6.0206 dB.
    strip.volumeHandle->publishCurve (rampCurve (0.0f, -6.0206f, 4));
    auto second = blockOf (2, 4, {1.0f, 1.0f});
    Strip::process (*node, second);
    // The volume ramp is linear in gain, not in decibels, and divides by the block length. From
    // 1.0 to about 0.5 over 4 samples it gives 1.0, 0.875, 0.75 and 0.625; the end gain itself is
    // not reached within the block. curveValueAt spaces a ramp differently, dividing by one less
    // than the length.
    const float step = (halfGain - 1.0f) / 4.0f;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (second.getSample (1, i), 1.0f + (float) i * step) << i;
    EXPECT_EQ (strip.volumeDb.load(), -6.0206f);

    // While draining the curve still applies.
    strip.transport->playing = false;
    strip.transport->draining = true;
    strip.volumeHandle->publishCurve (constantCurve (-12.0f, 4));
    auto third = blockOf (2, 4, {1.0f, 1.0f});
    Strip::process (*node, third);
    expectChannel (third, 0, curves::decibelsToGain (-12.0f));
    // The raw value moves from -6.0206 to -12, the last value of the new curve, although the
    // transport is no longer playing.
    EXPECT_EQ (strip.volumeDb.load(), -12.0f);
}

// The handles of a graph module's strip count their publications in one counter: a block
// looks at the handles only once the count has moved, and then follows whichever handle
// has a new curve while keeping the others' curves.
TEST (VolumeNode, HandlesCountingInOneCounterAreFollowedAfterAnyPublication)
{
    Strip strip;
    strip.transport->playing = true;
    // One counter for all four handles. A node that looked only at its own handle's history would
    // not need it; here it is what tells the node that something has changed.
    const auto counter = std::make_shared<std::atomic<uint64_t>> (0);
    strip.volumeHandle = TrackParameterRtHandle::create (counter);
    strip.panHandle = TrackParameterRtHandle::create (counter);
    strip.widthHandle = TrackParameterRtHandle::create (counter);
    auto layout = strip.layoutFor (ChannelsFormat::Stereo, {0.0f});
    // layoutFor made a handle that does not count in this counter. Replacing it destroys the old
    // one, so the layout's pointer has to be set anew before the node is built from it.
    strip.sendHandles[0] = TrackParameterRtHandle::create (counter);
    layout.sends[0].level.handle = strip.sendHandles[0].get();
    layout.sends[0].level.stripPublications = counter.get();
    // Adds the counter to a binding. make has no way to pass one, which is why this node is
    // constructed directly.
    const auto counted = [&] (std::atomic<float>& raw, TrackParameterRtHandle& handle)
    {
        VolumeNode::BoundParameter bound {&raw, &handle};
        bound.stripPublications = counter.get();
        return bound;
    };
    VolumeNode node (strip.transport, strip.graphNode.get(), strip.track, ChannelsFormat::Mono, ChannelsFormat::Stereo,
                     std::move (layout), counted (strip.volumeDb, *strip.volumeHandle),
                     counted (strip.panValue, *strip.panHandle), counted (strip.widthValue, *strip.widthHandle), {},
                     strip.pre, strip.post);

    constexpr int samples = 16;
    struct Step
    {
        const char* what;
        std::function<void()> publish;
        float volumeDb, pan, sendDb;
    };
    // Apart from the first, a step publishes at most one curve, and its expected values repeat the
    // others from the step before. A node that dropped the unchanged curves, or missed the changed
    // one, would fail in the step named in the message.
    const Step steps[] {
        {"first curves",
         [&]
         {
             strip.volumeHandle->publishCurve (constantCurve (-6.0f, samples));
             strip.panHandle->publishCurve (constantCurve (0.0f, samples));
             strip.sendHandles[0]->publishCurve (constantCurve (0.0f, samples));
         },
         -6.0f, 0.0f, 0.0f},
        {"a new pan alone", [&] { strip.panHandle->publishCurve (constantCurve (0.5f, samples)); }, -6.0f, 0.5f, 0.0f},
        {"nothing new", [] {}, -6.0f, 0.5f, 0.0f},
        {"a new send level alone", [&] { strip.sendHandles[0]->publishCurve (constantCurve (-12.0f, samples)); },
         -6.0f, 0.5f, -12.0f},
        {"a new volume alone", [&] { strip.volumeHandle->publishCurve (constantCurve (-3.0f, samples)); }, -3.0f,
         0.5f, -12.0f},
    };

    for (const auto& step : steps)
    {
        // Publishes before the block is processed, on the same thread, so the block has to show
        // the new value at once. The step without a publication leaves the counter as it is.
        step.publish();
        auto buffer = blockOf (4, samples, {0.5f, 0.0f, 0.0f, 0.0f});
        Strip::process (node, buffer);

        // Maps pan from -1 to 1 onto an angle from 0 to a quarter turn. For pan 0.5 this is 0.75 *
        // 1.5708 = 1.178, so the left gain is about 0.383 and the right about 0.924.
        const float theta = (step.pan + 1.0f) * 0.5f * juce::MathConstants<float>::halfPi;
        const float left = 0.5f * curves::decibelsToGain (step.volumeDb) * std::cos (theta);
        const float right = 0.5f * curves::decibelsToGain (step.volumeDb) * std::sin (theta);
        const float send = curves::decibelsToGain (step.sendDb);
        // The sends take the signal after volume and pan, so they are the main pair times the
        // send's gain.
        const float expected[] {left, right, left * send, right * send};
        for (int channel = 0; channel < 4; ++channel)
            for (int i = 0; i < samples; ++i)
                ASSERT_NEAR (buffer.getSample (channel, i), expected[channel], 1.0e-6f)
                    << step.what << ": channel " << channel << ", sample " << i;
    }
}

TEST (VolumeNode, PerSampleVolumeOfTheWrongLengthFallsBackToTheRawValue)
{
    Strip strip;
    auto node = strip.make (ChannelsFormat::Stereo, ChannelsFormat::FiveOne);
    strip.volumeDb = -6.0206f;
    strip.transport->playing = true;
    // One value short of the block of 512. Following it would nearly mute the strip at -120 dB, so
    // a result at half gain shows that the raw value was used.
    strip.volumeHandle->publishCurve (perSampleCurve (std::vector<float> (511, -120.0f)));

    auto buffer = blockOf (2, 512, {1.0f, 1.0f});
    Strip::process (*node, buffer);
    expectChannel (buffer, 0, halfGain);
    expectChannel (buffer, 1, halfGain);
}

//==============================================================================
TEST (VolumeNode, MonoOnStereoPansWithTheConstantPowerLaw)
{
    struct Case
    {
        float pan;
        float left, right; // expected gains, with tolerance where cos/sin are not exact
    };

    // The pan of -3 must act as -1. At +1 the float cosine of a quarter turn is not exactly zero
    // but a few 1.0e-8, hence the tolerance.
    for (const auto& c : {Case {-1.0f, 1.0f, 0.0f}, Case {-3.0f, 1.0f, 0.0f}, Case {1.0f, 0.0f, 1.0f}})
    {
        Strip strip;
        strip.panValue = c.pan;
        auto node = strip.make (ChannelsFormat::Mono, ChannelsFormat::Stereo);
        auto buffer = blockOf (2, 8, {0.5f, 0.0f});
        Strip::process (*node, buffer);
        EXPECT_NEAR (buffer.getSample (0, 3), 0.5f * c.left, 1.0e-7f) << c.pan;
        EXPECT_NEAR (buffer.getSample (1, 3), 0.5f * c.right, 1.0e-7f) << c.pan;
    }

    Strip strip;
    auto node = strip.make (ChannelsFormat::Mono, ChannelsFormat::Stereo);
    EXPECT_EQ (node->getPanStrategy(), PanStrategy::MonoToStereo);
    auto buffer = blockOf (2, 8, {0.5f, 0.0f});
    Strip::process (*node, buffer);

    // Repeats the node's float operations step by step, so that the two channels can be compared
    // exactly. At the centre the angle is an eighth of a turn and both sides get about 0.7071,
    // which keeps the summed power at 1.
    const float theta = (0.0f + 1.0f) * 0.5f * juce::MathConstants<float>::halfPi;
    expectChannel (buffer, 0, 0.5f * std::cos (theta));
    expectChannel (buffer, 1, 0.5f * std::sin (theta));
    EXPECT_NEAR (buffer.getSample (1, 0), 0.5f * std::cos (juce::MathConstants<float>::pi / 4.0f), 1.0e-7f);
    EXPECT_EQ (strip.postMeter().channelCount, 2);
}

TEST (VolumeNode, MonoPanFollowsACurveSampleBySample)
{
    Strip strip;
    strip.transport->playing = true;
    strip.panHandle->publishCurve (rampCurve (-1.0f, 1.0f, 3));
    auto node = strip.make (ChannelsFormat::Mono, ChannelsFormat::Stereo);

    auto buffer = blockOf (2, 3, {0.5f, 0.0f});
    Strip::process (*node, buffer);

    for (int i = 0; i < 3; ++i)
    {
        // Divides by 2 for 3 samples, because a pan ramp reaches its end on the last sample: the
        // pan is -1, 0 and 1.
        const float p = -1.0f + 2.0f * (float) i / 2.0f;
        const float theta = (p + 1.0f) * 0.5f * juce::MathConstants<float>::halfPi;
        EXPECT_EQ (buffer.getSample (0, i), 0.5f * std::cos (theta)) << i;
        EXPECT_EQ (buffer.getSample (1, i), 0.5f * std::sin (theta)) << i;
    }
}

TEST (VolumeNode, StereoWidthAndBalanceTable)
{
    struct Case
    {
        float width, pan;
        float left, right;
    };

    // Input L = 0.5, R = -0.25, so the mid is 0.125.
    const Case cases[] = {
        {1.0f, 0.0f, 0.5f, -0.25f},      // unchanged
        {0.0f, 0.0f, 0.125f, 0.125f},    // mono: (L + R) / 2 on both
        {0.5f, 0.0f, 0.3125f, -0.0625f}, // halfway towards the mid
        {1.0f, 0.5f, 0.25f, -0.25f},     // pan right halves the left only
        {1.0f, -0.5f, 0.5f, -0.125f},    // pan left halves the right only
        {2.0f, 3.0f, 0.0f, -0.25f},      // clamped to width 1, pan +1
        {-1.0f, -2.0f, 0.125f, 0.0f},    // clamped to width 0, pan -1
    };

    // Width scales a channel's distance from the mid, then pan lowers the side it moves away from.
    // Width 0.5 gives 0.125 + 0.5 * 0.375 = 0.3125 on the left and 0.125 - 0.5 * 0.375 = -0.0625
    // on the right. These are exact binary fractions, so no tolerance is needed.
    for (const auto& c : cases)
    {
        Strip strip;
        strip.widthValue = c.width;
        strip.panValue = c.pan;
        auto node = strip.make (ChannelsFormat::Stereo, ChannelsFormat::Stereo);
        auto buffer = blockOf (2, 4, {0.5f, -0.25f});
        Strip::process (*node, buffer);
        expectChannel (buffer, 0, c.left, "left");
        expectChannel (buffer, 1, c.right, "right");
        EXPECT_EQ (strip.postMeter().peak[0], std::abs (c.left)) << c.width << " " << c.pan;
    }
}

TEST (VolumeNode, StereoFollowsPerSampleWidthAndPan)
{
    Strip strip;
    strip.transport->playing = true;
    // Both curves have as many values as the block has samples, which is required for them to be
    // followed.
    strip.widthHandle->publishCurve (perSampleCurve ({1.0f, 0.0f, 0.5f}));
    strip.panHandle->publishCurve (perSampleCurve ({0.0f, 0.0f, 0.5f}));
    auto node = strip.make (ChannelsFormat::Stereo, ChannelsFormat::Stereo);

    auto buffer = blockOf (2, 3, {0.5f, -0.25f});
    Strip::process (*node, buffer);
    // The third sample combines both: width 0.5 brings the left to 0.3125 and pan 0.5 halves it,
    // while the right stays at -0.0625 because a pan to the right does not lower it.
    const float left[] = {0.5f, 0.125f, 0.3125f * 0.5f};
    const float right[] = {-0.25f, 0.125f, -0.0625f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (buffer.getSample (0, i), left[i]) << i;
        EXPECT_EQ (buffer.getSample (1, i), right[i]) << i;
    }
}

TEST (VolumeNode, PanAndWidthHaveNoEffectUnlessTheOutputIsStereo)
{
    for (const auto input : {ChannelsFormat::Mono, ChannelsFormat::Stereo, ChannelsFormat::LCR})
    {
        for (const auto output : {ChannelsFormat::Mono, ChannelsFormat::LCR, ChannelsFormat::FiveOne})
        {
            EXPECT_EQ (VolumeNode::resolvePanStrategy (input, output), PanStrategy::Bypass);

            Strip strip;
            // Hard right and zero width would change the first channel under either stereo law, so
            // an untouched 0.5 there shows that both were ignored.
            strip.panValue = 1.0f;
            strip.widthValue = 0.0f;
            auto node = strip.make (input, output);
            auto buffer =
                blockOf (std::max (getChannelCount (input), getChannelCount (output)), 4, {0.5f, -0.25f, 0.75f});
            Strip::process (*node, buffer);
            expectChannel (buffer, 0, 0.5f);
        }
    }

    EXPECT_EQ (VolumeNode::resolvePanStrategy (ChannelsFormat::Mono, ChannelsFormat::Stereo),
               PanStrategy::MonoToStereo);
    EXPECT_EQ (VolumeNode::resolvePanStrategy (ChannelsFormat::Stereo, ChannelsFormat::Stereo),
               PanStrategy::StereoToStereo);
    // A stereo output is not enough by itself: the input must be mono or stereo for a pan law to
    // apply.
    EXPECT_EQ (VolumeNode::resolvePanStrategy (ChannelsFormat::Quad, ChannelsFormat::Stereo), PanStrategy::Bypass);
    EXPECT_EQ (VolumeNode::getPanProcessFn (PanStrategy::MonoToStereo), &VolumeNode::processMonoToStereo);
    EXPECT_EQ (VolumeNode::getPanProcessFn (PanStrategy::StereoToStereo), &VolumeNode::processStereoToStereo);
    EXPECT_EQ (VolumeNode::getPanProcessFn (PanStrategy::Bypass), &VolumeNode::processBypass);
    // A value outside the enum must still yield a function that can be called, here the bypass.
    EXPECT_EQ (VolumeNode::getPanProcessFn ((PanStrategy) 7), &VolumeNode::processBypass);
}

//==============================================================================
TEST (VolumeNode, ThreeSendsWithTheSecondEmptyUseBlocksTwoAndSix)
{
    Strip strip;
    strip.volumeDb = -6.0206f;
    auto layout = strip.layoutFor (ChannelsFormat::Stereo, {0.0f, std::nullopt, -6.0206f});
    auto node = strip.make (ChannelsFormat::Stereo, ChannelsFormat::Stereo, std::move (layout));

    const auto& routing = node->getRoutingLayout();
    EXPECT_EQ (routing.mainOutputStartChannel, 0);
    EXPECT_EQ (routing.mainOutputChannelCount, 2);
    // The layout lists two sends for three positions, while the node below still has 8 outputs: 2
    // for the main pair and 3 blocks of 2, the unused one included.
    ASSERT_EQ (routing.sends.size(), 2u);
    EXPECT_EQ (routing.sends[0].outputStartChannel, 2);
    EXPECT_EQ (routing.sends[1].outputStartChannel, 6);
    EXPECT_EQ (routing.sends[1].channelCount, 2);
    EXPECT_EQ (node->getTotalNumInputChannels(), 2);
    EXPECT_EQ (node->getTotalNumOutputChannels(), 8);

    auto buffer = blockOf (8, 16, {0.5f, -0.25f});
    Strip::process (*node, buffer);

    // Post volume and post pan (centre, full width), with the pan law's own float steps.
    const float l = 0.5f * halfGain, r = -0.25f * halfGain;
    const float mid = (l + r) * 0.5f;
    const float left = mid + 1.0f * (l - mid), right = mid + 1.0f * (r - mid);
    expectChannel (buffer, 0, left, "main");
    expectChannel (buffer, 1, right, "main");
    expectChannel (buffer, 2, left, "first send");
    expectChannel (buffer, 3, right, "first send");
    // Nothing writes the empty slot: the graph clears it for the strip.
    expectChannel (buffer, 4, sentinel, "empty slot");
    expectChannel (buffer, 5, sentinel, "empty slot");
    EXPECT_FALSE (static_cast<const AudioNode&> (*node).writesEveryOutputChannel());
    // The signal has passed two gains of about one half, the volume and the send level, so the
    // left comes out near 0.125.
    expectChannel (buffer, 6, left * halfGain, "third send");
    expectChannel (buffer, 7, right * halfGain, "third send");

    const auto post = strip.postMeter();
    EXPECT_EQ (post.channelCount, 2);
    // The post meter measures the main pair after volume and pan; the send levels do not enter
    // into it.
    EXPECT_EQ (post.peak[0], left);
}

// A mono strip whose pan and send levels hold still for the block makes its panned pair and
// its sends in one pass; the same strip with the pan given as per-sample values (the same
// value at every sample) runs the stages one after another. Both must give the same bits
// on every channel, zeros' signs included.
TEST (VolumeNode, SteadyMonoPanAndSendsGiveTheStagesSamplesBitForBit)
{
    struct Case
    {
        const char* what;
        float volumeDb;
        float pan;
        std::vector<std::optional<float>> sendDbs;
    };
    // The levels have no empty positions, because the check of the raw values below uses one index
    // for sendDbs and sendLevels.
    const Case cases[] {
        {"no send", -6.0206f, -0.3f, {}},
        {"unity volume, hard left", 0.0f, -1.0f, {-12.0f}},
        {"two sends, one silent", 3.5f, 0.25f, {0.0f, -144.0f}},
        {"silent volume", -144.0f, 0.0f, {-3.0f, -18.0f}},
        {"hard right, three sends", -1.0f, 1.0f, {-6.0f, 2.0f, -40.0f}},
    };
    constexpr int samples = 301; // four at a time, and one more

    for (const auto& c : cases)
    {
        std::vector<Buffer> outputs;
        for (const bool steadyPan : {true, false})
        {
            Strip strip;
            strip.volumeDb = c.volumeDb;
            auto node = strip.makeMonoOnStereoFollowingPan (c.pan, steadyPan, samples, c.sendDbs, -1.0f);
            const int channels = node->getTotalNumOutputChannels();

            auto buffer = blockOf (channels, samples, {});
            // Seeded anew for each run, so the steady and the staged strip get the same input
            // sample for sample.
            juce::Random random (17);
            // Samples 0, 14, 28 and so on are +0, samples 7, 21, 35 are -0, and the rest is noise
            // between -1 and 1. The signed zeros are there because a product or a sum can lose the
            // sign in one way of computing and not in the other.
            for (int i = 0; i < samples; ++i)
                buffer.setSample (0, i, i % 7 == 0 ? (i % 2 == 0 ? 0.0f : -0.0f) : random.nextFloat() * 2.0f - 1.0f);
            Strip::process (*node, buffer);

            // The level ends one below its start, -13 for a send given as -12, which shows that
            // both runs took their sends from the curves and not from the raw values.
            for (size_t s = 0; s < strip.sendHandles.size(); ++s)
                EXPECT_EQ (strip.sendLevels[s]->load(), *c.sendDbs[s] - 1.0f) << c.what << ": send " << s;
            outputs.push_back (std::move (buffer));
        }

        ASSERT_TRUE (sameBits (outputs[0], outputs[1])) << c.what; // steady against staged
    }
}

// The one pass of a steady mono strip checks what it writes instead of the output scrub
// reading the block again (the sends from the main pair's extremes times their gains): a
// sample that overflows, or turns denormal in a send alone, in the first samples or in the
// last few that do not fill a vector, must still come out as the stages and their scrub make
// it, on every channel and in the post meter, with denormals flushed by the processor (as on
// the render thread) or not.
TEST (VolumeNode, SteadyMonoStripScrubsAndMetersWhatItWritesAsTheStagesDo)
{
    struct Case
    {
        const char* what;
        float volumeDb;
        std::vector<std::optional<float>> sendDbs;
        float special; ///< at one sample of a block of quiet noise
    };
    // The pan is at the centre, a factor of 0.7071. In the second case the main pair is -2.12e38,
    // still finite, and the send at 6 dB takes it to -4.2e38, beyond the float range. In the third
    // the main pair is 7.1e-37, still normal, and the send at -40 dB takes it to 7.1e-39, which is
    // denormal.
    const Case cases[] {
        {"overflow in every output", 6.0f, {0.0f}, 3.4e38f},
        {"overflow in a send alone", 0.0f, {-6.0f, 6.0f}, -3.0e38f},
        {"denormal in a send alone", 0.0f, {-40.0f}, 1.0e-36f},
        {"denormal in every output", 0.0f, {-3.0f}, 1.0e-40f},
        {"denormal in a send at its lowest gain", 0.0f, {-99.0f, -6.0f}, 2.0e-38f},
        {"overflow beside a silent send", 6.0f, {-144.0f}, 3.4e38f},
        {"nothing to scrub", -3.0f, {-12.0f, 0.0f}, 0.5f},
    };
    constexpr int samples = 19; // two vectors of eight, and three more

    for (const bool flushDenormals : {false, true})
        for (const auto& c : cases)
            for (const int at : {3, samples - 1})
            {
                // Optional, so that the processor's denormal mode is changed in one half of the
                // runs. It lives until the end of this iteration and so covers both strips that
                // are compared; its destructor restores the mode.
                std::optional<juce::ScopedNoDenormals> noDenormals;
                if (flushDenormals)
                    noDenormals.emplace();
                const auto label =
                    std::string (c.what) + (flushDenormals ? ", flushed," : "") + " at " + std::to_string (at);
                std::vector<Buffer> outputs;
                std::vector<MeteringLevelSnapshot> meters;
                for (const bool steadyPan : {true, false})
                {
                    Strip strip;
                    strip.volumeDb = c.volumeDb;
                    auto node = strip.makeMonoOnStereoFollowingPan (0.0f, steadyPan, samples, c.sendDbs);
                    const int channels = node->getTotalNumOutputChannels();

                    auto buffer = blockOf (channels, samples, {});
                    juce::Random random (5);
                    // Noise within 0.05 of zero, with the special value at one place. Both strips
                    // use the same seed and so get the same block.
                    for (int i = 0; i < samples; ++i)
                        buffer.setSample (0, i, i == at ? c.special : random.nextFloat() * 0.1f - 0.05f);
                    Strip::process (*node, buffer);
                    outputs.push_back (std::move (buffer));
                    meters.push_back (strip.postMeter());
                }

                const auto& steady = outputs[0];
                ASSERT_TRUE (sameBits (steady, outputs[1])) << label; // steady against staged
                for (int channel = 0; channel < steady.getNumChannels(); ++channel)
                    for (int i = 0; i < samples; ++i)
                    {
                        const auto magnitude = std::abs (steady.getSample (channel, i));
                        // Zero or a normal number: this rules out infinities and NaN as well as
                        // denormals. It is checked on the steady strip alone, since the staged one
                        // has just been found to hold the same bits.
                        ASSERT_TRUE (magnitude == 0.0f || (std::isnormal (magnitude)))
                            << label << ": channel " << channel << ", sample " << i;
                    }
                EXPECT_EQ (meters[0].channelCount, 2) << label;
                // The peaks are compared between the two runs because the steady pass and the
                // staged path obtain them differently, while a listener of the meter must not see
                // which one ran.
                for (int channel = 0; channel < 2; ++channel)
                    EXPECT_EQ (meters[0].peak[(size_t) channel], meters[1].peak[(size_t) channel])
                        << label << ": post meter " << channel;
            }
}

// A strip whose input is silent (a track between its clips) only clears its outputs, and
// marks its block clear so that the graph sums it no further; the curves are still followed.
TEST (VolumeNode, SilenceInLeavesEveryOutputZeroAndMarkedClearWhileTheCurvesAreFollowed)
{
    Strip strip;
    strip.transport->playing = true;
    auto layout = strip.layoutFor (ChannelsFormat::Stereo, {0.0f, -6.0f});
    auto node = strip.make (ChannelsFormat::Mono, ChannelsFormat::Stereo, std::move (layout));
    // The three curves differ from the raw values they belong to, so the checks below can see that
    // a silent block still moves the raw values on.
    strip.volumeHandle->publishCurve (perSampleCurve (std::vector<float> (16, -3.0f)));
    strip.panHandle->publishCurve (rampCurve (-1.0f, 1.0f, 16));
    strip.sendHandles[1]->publishCurve (constantCurve (-9.0f, 16));

    // Zeros of either sign in; whatever a schedule's buffers held before on the outputs.
    auto silent = blockOf (6, 16, {0.0f});
    silent.setSample (0, 3, -0.0f);
    Strip::process (*node, silent);
    for (int channel = 0; channel < 6; ++channel)
        expectChannel (silent, channel, 0.0f, "silent input");
    // Filling the block through write pointers left this flag unset, so it can only have been set
    // while the node processed it.
    EXPECT_TRUE (silent.hasBeenCleared());
    EXPECT_EQ (strip.postMeter().peak[0], 0.0f);
    EXPECT_EQ (strip.volumeDb.load(), -3.0f);
    EXPECT_EQ (strip.sendLevels[1]->load(), -9.0f);

    // The least sound is not silence.
    auto quiet = blockOf (6, 16, {0.0f});
    // One sample of 0.001 at the very end, so a check for silence that stopped early would miss
    // it.
    quiet.setSample (0, 15, 1.0e-3f);
    Strip::process (*node, quiet);
    EXPECT_FALSE (quiet.hasBeenCleared());
    EXPECT_GT (quiet.getSample (1, 15), 0.0f); // panned hard right at the last sample
    EXPECT_GT (quiet.getSample (3, 15), 0.0f); // the first send follows the main output
    // The left channel of the second send, at a sample whose input is zero.
    EXPECT_EQ (quiet.getSample (4, 0), 0.0f);
}

TEST (VolumeNode, SendLevelsFollowTheirCurvesAndFallBackToSilence)
{
    Strip strip;
    strip.transport->playing = true;
    auto layout = strip.layoutFor (ChannelsFormat::Stereo, {0.0f, 0.0f, 0.0f});
    layout.sends[2].destinationTrackId = {}; // destination gone: no raw value, no handle
    layout.sends[2].level = {};
    auto node = strip.make (ChannelsFormat::Stereo, ChannelsFormat::Stereo, std::move (layout));

    strip.sendHandles[0]->publishCurve (constantCurve (-6.0206f, 512));
    // These 511 values of 0 dB do not fit the block of 512. A volume curve of the wrong length
    // falls back to the raw value, but a send goes silent, even though its raw level here is 0 dB.
    strip.sendHandles[1]->publishCurve (perSampleCurve (std::vector<float> (511, 0.0f)));

    auto buffer = blockOf (8, 512, {0.5f, -0.25f});
    Strip::process (*node, buffer);

    expectChannel (buffer, 2, 0.5f * halfGain, "automated send");
    EXPECT_EQ (strip.sendLevels[0]->load(), -6.0206f);
    expectChannel (buffer, 4, 0.0f, "per-sample curve of 511 values");
    expectChannel (buffer, 5, 0.0f, "per-sample curve of 511 values");
    EXPECT_EQ (strip.sendLevels[1]->load(), 0.0f);
    expectChannel (buffer, 6, 0.0f, "destination gone");
    expectChannel (buffer, 7, 0.0f, "destination gone");
}

//==============================================================================
TEST (VolumeNode, CurveValueAtEachSample)
{
    // Five samples make four steps of 0.5, so index 2 is exactly the middle. Index 9 lies past the
    // end and stays at the end value.
    const auto ramp = rampCurve (-1.0f, 1.0f, 5);
    EXPECT_EQ (VolumeNode::curveValueAt (*ramp, 0), -1.0f);
    EXPECT_EQ (VolumeNode::curveValueAt (*ramp, 2), 0.0f);
    EXPECT_EQ (VolumeNode::curveValueAt (*ramp, 4), 1.0f);
    EXPECT_EQ (VolumeNode::curveValueAt (*ramp, 9), 1.0f);
    // A ramp of one sample has no step to divide by and gives its start value.
    EXPECT_EQ (VolumeNode::curveValueAt (*rampCurve (0.25f, 1.0f, 1), 0), 0.25f);

    const auto perSample = perSampleCurve ({0.1f, 0.2f, 0.3f});
    EXPECT_EQ (VolumeNode::curveValueAt (*perSample, 1), 0.2f);
    // Past the end of the list the last value is repeated, so no index reads outside it.
    EXPECT_EQ (VolumeNode::curveValueAt (*perSample, 7), 0.3f);

    EXPECT_EQ (VolumeNode::curveValueAt (*constantCurve (0.4f, 8), 5), 0.4f);

    // A kind that is none of the three gives lastValue. The two values are set apart, 0.4 and 0.6,
    // to show which one is read.
    auto odd = VolumeNode::makeConstantCurve (0.4f, 8);
    odd.kind = 9;
    odd.lastValue = 0.6f;
    EXPECT_EQ (VolumeNode::curveValueAt (odd, 0), 0.6f);
}

TEST (VolumeNode, PeakSnapshotIsBoundedAndZeroForClearBlocks)
{
    // Each channel has a single negative sample, -1/16 on channel 0 up to -10/16 on channel 9. The
    // peaks must come out positive, so they are magnitudes and not maxima.
    Buffer buffer (10, 4);
    for (int c = 0; c < 10; ++c)
        for (int i = 0; i < 4; ++i)
            buffer.setSample (c, i, i == 2 ? -(float) (c + 1) / 16.0f : 0.0f);

    // Twelve channels are asked for and ten exist, but a snapshot holds eight at most.
    const auto all = VolumeNode::createPeakSnapshot (buffer, 12);
    EXPECT_EQ (all.channelCount, 8);
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ (all.peak[(size_t) c], (float) (c + 1) / 16.0f);

    const auto three = VolumeNode::createPeakSnapshot (buffer, 3);
    EXPECT_EQ (three.channelCount, 3);
    // Channel 3 does hold sound in the buffer; a peak beyond the requested count stays zero all
    // the same.
    EXPECT_EQ (three.peak[3], 0.0f);
    // A negative request counts as none.
    EXPECT_EQ (VolumeNode::createPeakSnapshot (buffer, -2).channelCount, 0);

    Buffer two (2, 4);
    two.clear();
    const auto clear = VolumeNode::createPeakSnapshot (two, 5);
    // Five are asked for and the block has two, so the smaller number wins here.
    EXPECT_EQ (clear.channelCount, 2);
    EXPECT_EQ (clear.peak[0], 0.0f);

    VolumeNode::publishSnapshot (nullptr, all); // nothing to publish to
}

TEST (VolumeNode, ResolveParameterCurveUsesThePublishedCurveOnlyWhenActive)
{
    std::atomic<float> raw {0.25f};
    const auto handle = TrackParameterRtHandle::create();
    const VolumeNode::BoundParameter bound {&raw, handle.get()};

    // Not active, so the raw 0.25 is turned into a constant curve of the requested length. The
    // default of 0 is not used, because a raw value exists.
    auto inactive = VolumeNode::resolveParameterCurve (bound, 0.0f, false, 64);
    EXPECT_FALSE (inactive.isPublished());
    EXPECT_EQ (inactive.get().kind, 0);
    EXPECT_EQ (inactive.get().constantValue, 0.25f);
    EXPECT_EQ (inactive.get().lastValue, 0.25f);
    EXPECT_EQ (inactive.get().numSamples, 64);
    EXPECT_TRUE (inactive.get().values.empty());

    // Has to run before the publication below, since it checks an active parameter whose handle
    // holds no curve yet.
    EXPECT_EQ (VolumeNode::resolveParameterCurve (bound, 0.0f, true, 64).get().constantValue, 0.25f)
        << "nothing published yet: the raw value";
    EXPECT_EQ (VolumeNode::resolveParameterCurve ({}, -144.0f, true, 64).get().constantValue, -144.0f)
        << "no raw value: the default";

    const auto curve = perSampleCurve (std::vector<float> (64, 0.5f));
    handle->publishCurve (curve);
    const auto active = VolumeNode::resolveParameterCurve (bound, 0.0f, true, 64);
    // Comparing addresses proves that no copy is made; copying 64 values would allocate while a
    // block is rendered.
    EXPECT_EQ (&active.get(), curve.get()) << "the published curve itself, not a copy";
    // The same curve is still published, but a block of no samples does not use it.
    EXPECT_FALSE (VolumeNode::resolveParameterCurve (bound, 0.0f, true, 0).isPublished());
}
