#pragma once

#include "Platform/LargePageAllocator.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>
#include <vector>

class AudioNode;

/** One compiled plan for rendering a processor graph's nodes: the nodes in an order where
    every node comes after the nodes that feed it, each with the channel buffers it
    processes in place, and before each node the few buffer operations (clear, copy, add)
    that gather its inputs. Buffers are reused as soon as the last node reading them has
    run, and a source that only one sum reads is added into it right after it has run (when
    the sources run in summing order), so a session of hundreds of tracks needs only a
    handful of buffers and sums what is still in the cache.

    Sources are summed as the processor graph of the framework sums them (the same
    accumulator, then the other sources in ascending node and channel order), so that a
    graph renders the same samples through either; nodes ranked by their builder
    (AudioNode::setSumRank) are summed, and run when ready together, in the order of their
    ranks instead. An input fed by nothing reads silence;
    a node's output-only channels are cleared before it runs, unless it is one of our nodes
    that writes them first (AudioNode::writesEveryOutputChannel). Nodes caught in a loop (the
    graph manager refuses such routing) run last and read silence from the nodes that
    have not run yet. Node latencies are not compensated: no node of ours reports one
    (inserts run inside the channel strip). Our own nodes are not handed the play head and
    are never suspended or bypassed through the graph: they follow the transport, and a
    strip mutes itself. A node of ours that leaves its buffer marked
    clear is known silent for the block: it is added to no sum and copied nowhere (adding
    zero changes no value), so tracks that play nothing cost little beyond their own nodes.

    Building is linear in nodes plus connections and allocates everything the render
    needs; the schedule holds a reference to every node it renders, and to the objects
    our nodes read in their blocks (AudioNode::holdBlockObjects), which it releases when
    it is freed (on the message thread). Our nodes render with
    one scratch buffer of the schedule's (AudioNode::processBlockWithScratch), which they
    take turns to use.

    Threads: build on any thread that may read the graph's nodes and connections (the
    message thread); render on the render thread, one block at a time, allocation-free
    and lock-free (but the callback lock of each processor that is not one of our nodes,
    as a host holds it).
*/
class RenderSchedule
{
public:
    using Node = juce::AudioProcessorGraph::Node;
    using Connection = juce::AudioProcessorGraph::Connection;

    /** The memory a schedule renders with, handed from a freed schedule to a later build. */
    struct Buffers
    {
        std::vector<float, platform::LargePageAllocator<float>> pool; ///< the steps' channel buffers in a row
        juce::AudioBuffer<float> scratch; ///< lent to every node in turn
    };

    /** Compiles the nodes and connections for blocks of up to blockSize samples (longer
        blocks are rendered in pieces). The buffers are carved from spareBuffers when they
        hold enough memory (see releaseBuffers), else allocated here, zero and resident. What spare
        memory holds is never cleared nor read: every buffer is cleared or written before a
        node reads it, but the silent one, which is cleared here. */
    static std::unique_ptr<RenderSchedule> build (const juce::ReferenceCountedArray<Node>& nodes,
                                                  const std::vector<Connection>& connections, int blockSize,
                                                  Buffers spareBuffers = {});

    /** Hands the memory of the buffers over for a later build: a session of hundreds of
        tracks renders with megabytes of them, which a new allocation would fault in page by
        page. The schedule must not render again. */
    Buffers releaseBuffers() noexcept;

    ~RenderSchedule();

    /** Render thread: reads the graph's inputs from the buffer's first channels, runs every
        node and leaves the graph's output in the buffer (the channels no output reaches are
        silent). */
    void render (juce::AudioBuffer<float>& buffer, juce::AudioPlayHead* playHead) noexcept;

    //==============================================================================
    /** The nodes in render order. */
    std::vector<const Node*> getOrder() const;

    /** Channel buffers the schedule renders with (the silent one included). */
    int getBufferCount() const noexcept { return poolChannels; }

    int getBlockSize() const noexcept { return blockSize; }

    /** Schedules alive in the process (for checks that replaced ones are freed). Any thread. */
    static int getLiveCount() noexcept;

private:
    //==============================================================================
    enum class OpKind : uint8_t
    {
        clear, ///< to = silence
        copy,  ///< to = from
        add    ///< to += from
    };

    struct Op
    {
        OpKind kind;
        int from;
        int to;
    };

    enum class StepKind : uint8_t
    {
        process,     ///< the node's processBlock on its channels
        graphInput,  ///< the graph's input channels into the node's channels
        graphOutput, ///< the node's channels summed into the graph's output
        skip         ///< nothing to render (MIDI input and output)
    };

    struct Step
    {
        Node::Ptr node;
        juce::AudioProcessor* processor = nullptr;
        AudioNode* ownNode = nullptr; ///< the processor when it is one of ours
        const char* members = nullptr; ///< what of an own node's members its block reads
        int memberBytes = 0;
        StepKind kind = StepKind::process;
        int firstOp = 0;
        int endOp = 0;     ///< ops [firstOp, endOp) gather the inputs before the node runs
        int endPostOp = 0; ///< ops [endOp, endPostOp) add its outputs into later nodes' sums
        int firstChannel = 0; ///< into channelPointers
        int channelCount = 0;
        /** The channels the processor is handed: none for a processor without channels
            either way (read here at the build, not from the processor every block). */
        int viewChannelCount = 0;
        /** Every channel of one of our nodes starts silent (inputs fed by nothing): cleared
            through the node's buffer, which then knows it is clear and does not clear it
            again. Its gathering ops are left out. */
        bool startsSilent = false;
    };

    RenderSchedule();
    void renderPiece (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                      juce::AudioPlayHead* playHead) noexcept;
    /** Notes whether the step's channel buffers hold only zeros after it has run. */
    void markSilent (const Step& step, bool silent) noexcept;

    std::vector<Step> steps;
    std::vector<std::shared_ptr<const void>> heldObjects; ///< what our nodes' blocks read, alive while this may render
    std::vector<Op> ops;
    std::vector<int> stepChannels; ///< pool channel per step channel
    std::vector<float*> channelPointers;
    std::vector<float*> poolPointers;
    std::vector<uint8_t> silentBuffers; ///< per pool buffer: known to hold zeros (render thread)
    std::vector<float, platform::LargePageAllocator<float>> pool; ///< poolChannels buffers of blockSize samples (rounded up to 16)
    int poolChannels = 0;
    juce::AudioBuffer<float> scratch;
    juce::AudioBuffer<float> outputMix;
    juce::MidiBuffer midi;
    int blockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderSchedule)
};
