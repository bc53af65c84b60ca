#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>
#include <vector>

/** The base of the processors of the audio graph: fixes the processor defaults none of
    them changes (no preparation, no tail, no MIDI, no editor, one unnamed program, no
    state, every bus layout accepted) and configures the channel counts at construction
    with 48000 Hz and 512 samples until the graph prepares the node with the real values.
    Each node names itself and processes its block.

    Threads: constructed on the message thread; processBlock on the render worker.
*/
class AudioNode : public juce::AudioProcessor
{
public:
    /** A node with that many input and output channels. */
    AudioNode (int numInputChannels, int numOutputChannels);
    ~AudioNode() override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    using juce::AudioProcessor::processBlock;

    //==============================================================================
    /** Channels of the scratch buffer a render schedule lends its nodes. */
    static constexpr int scratchChannels = 8;

    /** Render thread: processBlock, with a scratch buffer lent for this call only. It holds
        room for scratchChannels channels of the block's length and may be resized within
        that room; what it holds before and after the call means nothing. A render schedule
        renders its nodes one after another on one thread and lends every node the same
        one, so that hundreds of nodes do not each hold their own. A schedule hands its
        nodes no play head and neither suspends nor bypasses them. The default ignores the
        scratch. */
    virtual void processBlockWithScratch (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                          juce::AudioBuffer<float>& scratch);

    /** True when processBlock writes every output channel beyond the inputs before it
        reads it: the graph then hands those channels over as they are instead of clearing
        them first. False unless a node says otherwise. Message thread. */
    virtual bool writesEveryOutputChannel() const;

    /** Message thread, while a render schedule that renders the node is built: adds the
        owners of the objects the node's block reads through weak references (its track,
        the transport). The schedule keeps them alive for as long as it may render, so that
        the node's block (processBlockWithScratch) reads them through plain pointers taken
        here, with no reference count touched per block; an object already gone is left
        out and the block then treats it as gone. A node rendered outside a schedule
        (processBlock) locks its references as before. The default adds nothing. */
    virtual void holdBlockObjects (std::vector<std::shared_ptr<const void>>& owners);

    /** Render thread: starts loading what the node's next block reads outside the node
        itself (curves, parameter values), so that a render schedule can have it arrive
        while the node before runs. Changes nothing. The default does nothing. */
    virtual void prefetchBlockState() const noexcept;

    /** Where a node keeps the members its block reads: [address, address + bytes). */
    struct MemberSpan
    {
        const void* address = nullptr;
        int bytes = 0;
    };

    /** The members a render schedule starts loading two nodes ahead, so that they are near
        when prefetchBlockState and the block read them; empty unless the node sets them.
        Fixed for the node's life. Any thread. */
    MemberSpan getBlockMembers() const noexcept { return blockMembers; }

    /** Where the node comes among the sources of every sum that reads it, and among the
        nodes ready to run together: lower ranks first, equal ranks in the graph's order
        (by node id, as the framework's graph sums). 0 for a node nobody ranked. A graph
        builder ranks its nodes so that a build that keeps some nodes and adds others sums
        in the order a fresh build does, whatever ids the new nodes got. Read when a render
        schedule is built. Message thread. */
    void setSumRank (uint32_t rank) noexcept { sumRank = rank; }
    uint32_t getSumRank() const noexcept { return sumRank; }

protected:
    /** Set once by a node's constructor: from its first to its last member (inclusive)
        that a block reads, declared in that order. */
    template <typename First, typename Last>
    void setBlockMembers (const First& first, const Last& last) noexcept
    {
        const auto* begin = reinterpret_cast<const char*> (&first);
        const auto* end = reinterpret_cast<const char*> (&last) + sizeof (Last);
        jassert (end > begin);
        blockMembers = {begin, (int) (end - begin)};
    }

private:
    MemberSpan blockMembers;
    uint32_t sumRank = 0;

    //==============================================================================
    /** One main bus each way, disabled, whose layout once enabled has that many channels. */
    static BusesProperties makeDisabledBuses (int numInputChannels, int numOutputChannels);

    /** The canonical layout of that many channels; disabled for none. */
    static juce::AudioChannelSet channelSetOf (int numChannels);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioNode)
};
