#include "Audio/RenderSchedule.h"

#include "Audio/AudioNode.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <numeric>
#include <utility>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #include <immintrin.h>
 #define BRINDLEMOOR_SCHEDULE_HAS_AVX_SUM 1
#endif

namespace renderschedule
{
using IOProcessor = juce::AudioProcessorGraph::AudioGraphIOProcessor;

constexpr int silentBuffer = 0; ///< pool channel 0: zeros, never written
constexpr int noSlot = -1;
constexpr int anonymous = -2; ///< a buffer holding no node's output (a mix or a copy)
constexpr int freeBuffer = -3;

constexpr int cacheLine = 64;
/** More of a node's members than this are not loaded ahead: a node that big reads only a
    part of them per block. */
constexpr int maxPrefetchedMemberBytes = 1024;

/** Where every output channel of every node lives while the schedule is compiled, and
    which pool channels are free: the bookkeeping of one build. */
struct BufferAssigner
{
    std::vector<int> bufferOfSlot; ///< per node output channel: pool channel holding it, or -1
    std::vector<int> tagOfBuffer;  ///< per pool channel: slot it holds, anonymous or free
    std::vector<int> freeList;

    explicit BufferAssigner (size_t slotCount) : bufferOfSlot (slotCount, noSlot)
    {
        tagOfBuffer.push_back (noSlot); // the silent buffer belongs to nobody
    }

    int take()
    {
        if (! freeList.empty())
        {
            const auto index = freeList.back();
            freeList.pop_back();
            tagOfBuffer[(size_t) index] = anonymous;
            return index;
        }
        tagOfBuffer.push_back (anonymous);
        return (int) tagOfBuffer.size() - 1;
    }

    void assign (int buffer, int slot)
    {
        const auto previous = tagOfBuffer[(size_t) buffer];
        if (previous >= 0)
            bufferOfSlot[(size_t) previous] = noSlot; // overwritten in place
        tagOfBuffer[(size_t) buffer] = slot;
        bufferOfSlot[(size_t) slot] = buffer;
    }

    /** The buffer's content is no node's output any more. */
    void makeAnonymous (int buffer)
    {
        const auto previous = tagOfBuffer[(size_t) buffer];
        if (previous >= 0)
            bufferOfSlot[(size_t) previous] = noSlot;
        tagOfBuffer[(size_t) buffer] = anonymous;
    }

    /** Frees the buffer when it still holds what it held when the release was planned. */
    void release (int buffer, int expectedTag)
    {
        if (buffer == silentBuffer || tagOfBuffer[(size_t) buffer] != expectedTag)
            return;
        if (expectedTag >= 0)
            bufferOfSlot[(size_t) expectedTag] = noSlot;
        tagOfBuffer[(size_t) buffer] = freeBuffer;
        freeList.push_back (buffer);
    }
};

/** The position of each node in the graph's list by node id. Ids are handed out one after
    another, so a table from the lowest id finds them without hashing; ids chosen by a caller
    far apart are searched in a sorted list instead. */
class NodeIndex
{
public:
    explicit NodeIndex (const juce::ReferenceCountedArray<juce::AudioProcessorGraph::Node>& nodes)
    {
        byId.reserve ((size_t) nodes.size());
        for (int i = 0; i < nodes.size(); ++i)
            byId.emplace_back (nodes.getUnchecked (i)->nodeID.uid, i);
        if (! std::is_sorted (byId.begin(), byId.end()))
            std::sort (byId.begin(), byId.end());
        if (byId.empty())
            return;

        lowest = byId.front().first;
        const auto span = (uint64_t) byId.back().first - lowest + 1;
        if (span > 4 * (uint64_t) byId.size() + 64)
            return;
        table.assign ((size_t) span, -1);
        for (const auto& [uid, index] : byId)
            table[(size_t) (uid - lowest)] = index;
    }

    /** The node's position, or -1. */
    int find (juce::uint32 uid) const noexcept
    {
        if (! table.empty())
            return uid >= lowest && (size_t) (uid - lowest) < table.size() ? table[(size_t) (uid - lowest)] : -1;
        const auto found = std::lower_bound (byId.begin(), byId.end(), std::make_pair (uid, std::numeric_limits<int>::min()));
        return found != byId.end() && found->first == uid ? found->second : -1;
    }

private:
    std::vector<std::pair<juce::uint32, int>> byId;
    std::vector<int> table;
    juce::uint32 lowest = 0;
};

/** The last step that reads an output channel, and how many of its inputs read it there. */
struct LastReader
{
    int step = -1;
    int countAtStep = 0;
};
} // namespace renderschedule

//==============================================================================
namespace renderschedule
{
std::atomic<int> liveSchedules {0};

#if BRINDLEMOOR_SCHEDULE_HAS_AVX_SUM
// The sums of a large session add every track's channels into its buses: eight samples an
// instruction where the processor has them instead of the framework's four. Each sample is
// one addition either way, so the bits are the same.
__attribute__ ((target ("avx"))) void addSamplesAvx (float* to, const float* from, int numSamples) noexcept
{
    int i = 0;
    for (; i + 16 <= numSamples; i += 16)
    {
        const auto a = _mm256_add_ps (_mm256_loadu_ps (to + i), _mm256_loadu_ps (from + i));
        const auto b = _mm256_add_ps (_mm256_loadu_ps (to + i + 8), _mm256_loadu_ps (from + i + 8));
        _mm256_storeu_ps (to + i, a);
        _mm256_storeu_ps (to + i + 8, b);
    }
    for (; i < numSamples; ++i)
        to[i] += from[i];
}

// Decided once at start-up, before any render thread runs.
const bool cpuHasAvx = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
}();
#endif

/** to[i] += from[i]. */
void addSamples (float* to, const float* from, int numSamples) noexcept
{
#if BRINDLEMOOR_SCHEDULE_HAS_AVX_SUM
    if (cpuHasAvx)
        return addSamplesAvx (to, from, numSamples);
#endif
    juce::FloatVectorOperations::add (to, from, numSamples);
}
} // namespace renderschedule

RenderSchedule::RenderSchedule()
{
    ++renderschedule::liveSchedules;
}

RenderSchedule::~RenderSchedule()
{
    --renderschedule::liveSchedules;
}

int RenderSchedule::getLiveCount() noexcept
{
    return renderschedule::liveSchedules.load();
}

std::unique_ptr<RenderSchedule> RenderSchedule::build (const juce::ReferenceCountedArray<Node>& nodes,
                                                       const std::vector<Connection>& connections, int blockSizeIn,
                                                       Buffers spareBuffers)
{
    using namespace renderschedule;

    std::unique_ptr<RenderSchedule> schedule (new RenderSchedule());
    schedule->blockSize = std::max (1, blockSizeIn);

    const auto nodeCount = (size_t) nodes.size();
    const NodeIndex indexOf (nodes);

    // Channel counts and the first slot of each node's inputs and outputs.
    std::vector<int> ins (nodeCount), outs (nodeCount), firstInput (nodeCount + 1), firstOutput (nodeCount + 1);
    std::vector<AudioNode*> ownNodes (nodeCount, nullptr); ///< the processors that are ours
    std::vector<uint32_t> rankOf (nodeCount, 0);
    bool ranked = false;
    for (size_t i = 0; i < nodeCount; ++i)
    {
        auto* processor = nodes.getUnchecked ((int) i)->getProcessor();
        ins[i] = processor->getTotalNumInputChannels();
        outs[i] = processor->getTotalNumOutputChannels();
        firstInput[i + 1] = firstInput[i] + ins[i];
        firstOutput[i + 1] = firstOutput[i] + outs[i];
        ownNodes[i] = dynamic_cast<AudioNode*> (processor);
        if (ownNodes[i] != nullptr)
            rankOf[i] = ownNodes[i]->getSumRank();
        ranked = ranked || rankOf[i] != 0;
    }

    // Audio connections between known channels, grouped by destination input. The list
    // comes sorted by source, so each input's sources stay in ascending source order.
    struct Edge
    {
        int sourceNode;
        int sourceChannel;
        int destinationNode;
        int destinationChannel;
    };
    std::vector<Edge> edges;
    edges.reserve (connections.size());
    for (const auto& connection : connections)
    {
        if (connection.source.isMIDI() || connection.destination.isMIDI())
            continue;
        const auto source = indexOf.find (connection.source.nodeID.uid);
        const auto destination = indexOf.find (connection.destination.nodeID.uid);
        if (source < 0 || destination < 0)
            continue;
        const Edge edge {source, connection.source.channelIndex, destination, connection.destination.channelIndex};
        if (edge.sourceChannel < 0 || edge.sourceChannel >= outs[(size_t) edge.sourceNode] ||
            edge.destinationChannel < 0 || edge.destinationChannel >= ins[(size_t) edge.destinationNode])
            continue;
        edges.push_back (edge);
    }

    const auto inputSlots = (size_t) firstInput[nodeCount];
    const auto outputSlots = (size_t) firstOutput[nodeCount];
    std::vector<int> sourcesBegin (inputSlots + 1, 0), sources (edges.size());
    for (const auto& edge : edges)
        ++sourcesBegin[(size_t) (firstInput[(size_t) edge.destinationNode] + edge.destinationChannel) + 1];
    for (size_t i = 0; i < inputSlots; ++i)
        sourcesBegin[i + 1] += sourcesBegin[i];
    std::vector<int> nodeOfOutputSlot (outputSlots);
    for (size_t i = 0; i < nodeCount; ++i)
        std::fill (nodeOfOutputSlot.begin() + firstOutput[i], nodeOfOutputSlot.begin() + firstOutput[i + 1], (int) i);
    {
        auto fill = sourcesBegin;
        for (const auto& edge : edges)
            sources[(size_t) fill[(size_t) (firstInput[(size_t) edge.destinationNode] + edge.destinationChannel)]++] =
                firstOutput[(size_t) edge.sourceNode] + edge.sourceChannel;
    }
    // Ranked sources are summed in the order of their ranks (AudioNode::getSumRank); equal
    // ranks keep the ascending node and channel order.
    const auto nodeByRank = [&] (int a, int b) { return rankOf[(size_t) a] < rankOf[(size_t) b]; };
    const auto slotByRank = [&] (int a, int b)
    { return nodeByRank (nodeOfOutputSlot[(size_t) a], nodeOfOutputSlot[(size_t) b]); };
    if (ranked)
        for (size_t input = 0; input < inputSlots; ++input)
            if (sourcesBegin[input + 1] - sourcesBegin[input] > 1)
                std::stable_sort (sources.begin() + sourcesBegin[input], sources.begin() + sourcesBegin[input + 1], slotByRank);

    // Topological order: a node runs as soon as everything feeding it has run (a stack, so
    // that a track's strip follows its track and their buffers are free again at once),
    // starting in the graph's node order.
    std::vector<int> pendingInputs (nodeCount, 0), successorsBegin (nodeCount + 1, 0), successors (edges.size());
    for (const auto& edge : edges)
    {
        ++pendingInputs[(size_t) edge.destinationNode];
        ++successorsBegin[(size_t) edge.sourceNode + 1];
    }
    for (size_t i = 0; i < nodeCount; ++i)
        successorsBegin[i + 1] += successorsBegin[i];
    {
        auto fill = successorsBegin;
        for (const auto& edge : edges)
            successors[(size_t) fill[(size_t) edge.sourceNode]++] = edge.destinationNode;
    }
    // Successors that become ready together run by rank too.
    if (ranked)
        for (size_t i = 0; i < nodeCount; ++i)
            std::stable_sort (successors.begin() + successorsBegin[i], successors.begin() + successorsBegin[i + 1], nodeByRank);

    // Nodes ready together run by rank, then in the graph's order.
    std::vector<int> startOrder (nodeCount);
    std::iota (startOrder.begin(), startOrder.end(), 0);
    if (ranked)
        std::stable_sort (startOrder.begin(), startOrder.end(), nodeByRank);

    std::vector<int> order, ready;
    order.reserve (nodeCount);
    ready.reserve (nodeCount);
    for (auto i = nodeCount; i-- > 0;)
        if (pendingInputs[(size_t) startOrder[i]] == 0)
            ready.push_back (startOrder[i]);
    while (! ready.empty())
    {
        const auto node = (size_t) ready.back();
        ready.pop_back();
        order.push_back ((int) node);
        for (auto s = successorsBegin[node + 1]; s-- > successorsBegin[node];)
            if (--pendingInputs[(size_t) successors[(size_t) s]] == 0)
                ready.push_back (successors[(size_t) s]);
    }
    if (order.size() < nodeCount)
    {
        // A loop: its nodes run last, in graph order.
        for (size_t i = 0; i < nodeCount; ++i)
            if (pendingInputs[i] > 0)
                order.push_back ((int) i);
    }

    std::vector<int> stepOf (nodeCount);
    for (size_t step = 0; step < order.size(); ++step)
        stepOf[(size_t) order[step]] = (int) step;

    // The last reader of every output channel, for buffer reuse.
    std::vector<LastReader> lastReader (outputSlots);
    for (const auto& edge : edges)
    {
        auto& reader = lastReader[(size_t) (firstOutput[(size_t) edge.sourceNode] + edge.sourceChannel)];
        const auto step = stepOf[(size_t) edge.destinationNode];
        if (step > reader.step)
            reader = {step, 1};
        else if (step == reader.step)
            ++reader.countAtStep;
    }

    // Whether the source must survive the input channel at the step reading it.
    const auto neededLater = [&] (int slot, int step)
    {
        const auto& reader = lastReader[(size_t) slot];
        return reader.step > step || (reader.step == step && reader.countAtStep > 1);
    };

    // Inputs summed as their sources run, instead of at the reading node: where every source
    // is read by this input alone and the sources run in the order they are summed in, the
    // first source's buffer takes each later one as soon as it has been rendered. The sum
    // is the same, in the same order; a bus of hundreds of sources then holds one buffer per
    // channel instead of one per source, and adds what is still in the cache.
    std::vector<int> eagerInputOfSlot (outputSlots, -1); ///< per output channel: the input it is added into
    std::vector<bool> eagerInput (inputSlots, false);
    std::vector<int> readerCount (outputSlots, 0);
    for (const auto& edge : edges)
        ++readerCount[(size_t) (firstOutput[(size_t) edge.sourceNode] + edge.sourceChannel)];
    for (size_t nodeIndex = 0; nodeIndex < nodeCount; ++nodeIndex)
    {
        const auto step = stepOf[nodeIndex];
        for (int channel = 0; channel < ins[nodeIndex]; ++channel)
        {
            const auto inputSlot = (size_t) (firstInput[nodeIndex] + channel);
            const auto begin = sourcesBegin[inputSlot];
            const auto end = sourcesBegin[inputSlot + 1];
            if (end - begin < 2)
                continue;

            bool eligible = true;
            int previousStep = -1;
            for (auto s = begin; s < end && eligible; ++s)
            {
                const auto source = (size_t) sources[(size_t) s];
                const auto& reader = lastReader[source];
                const auto sourceStep = stepOf[(size_t) nodeOfOutputSlot[source]];
                eligible = readerCount[source] == 1 && reader.step == step && sourceStep < step &&
                           sourceStep >= previousStep;
                previousStep = sourceStep;
            }
            if (! eligible)
                continue;

            eagerInput[inputSlot] = true;
            for (auto s = begin + 1; s < end; ++s)
                eagerInputOfSlot[(size_t) sources[(size_t) s]] = (int) inputSlot;
        }
    }

    BufferAssigner buffers (outputSlots);
    std::vector<std::pair<int, int>> summedAlready; ///< (buffer, tag) added into a sum after a step
    // The (buffer, tag) pairs freed after each step, in the order they were planned: one
    // list per step, threaded through a single array instead of a vector per step.
    struct Release
    {
        int buffer;
        int tag;
        int next; ///< the step's next release, or -1
    };
    std::vector<Release> releases;
    releases.reserve (nodeCount * 2);
    std::vector<int> firstRelease (order.size(), -1), lastRelease (order.size(), -1);
    auto& steps = schedule->steps;
    auto& ops = schedule->ops;
    auto& stepChannels = schedule->stepChannels;
    steps.reserve (order.size());
    schedule->heldObjects.reserve (2 * order.size()); // a track and the transport per node at most

    for (size_t stepIndex = 0; stepIndex < order.size(); ++stepIndex)
    {
        const auto step = (int) stepIndex;
        const auto nodeIndex = (size_t) order[stepIndex];
        const auto& node = nodes.getUnchecked ((int) nodeIndex);
        auto* processor = node->getProcessor();
        const auto numIns = ins[nodeIndex];
        const auto numOuts = outs[nodeIndex];

        Step entry;
        entry.node = node;
        entry.processor = processor;
        entry.ownNode = ownNodes[nodeIndex];
        if (entry.ownNode != nullptr)
        {
            const auto members = entry.ownNode->getBlockMembers();
            entry.members = static_cast<const char*> (members.address);
            entry.memberBytes = members.address != nullptr ? std::clamp (members.bytes, 0, maxPrefetchedMemberBytes) : 0;
            entry.ownNode->holdBlockObjects (schedule->heldObjects);
        }
        entry.firstOp = (int) ops.size();
        entry.firstChannel = (int) stepChannels.size();
        if (auto* io = entry.ownNode == nullptr ? dynamic_cast<IOProcessor*> (processor) : nullptr)
        {
            switch (io->getType())
            {
                case IOProcessor::audioInputNode:  entry.kind = StepKind::graphInput; break;
                case IOProcessor::audioOutputNode: entry.kind = StepKind::graphOutput; break;
                default:                           entry.kind = StepKind::skip; break;
            }
        }

        for (int channel = 0; channel < numIns; ++channel)
        {
            const auto inputSlot = (size_t) (firstInput[nodeIndex] + channel);
            const auto begin = sourcesBegin[inputSlot];
            const auto end = sourcesBegin[inputSlot + 1];
            int buffer = silentBuffer;

            if (begin == end)
            {
                if (channel < numOuts)
                {
                    buffer = buffers.take();
                    ops.push_back ({OpKind::clear, silentBuffer, buffer});
                }
            }
            else if (end - begin == 1)
            {
                const auto source = sources[(size_t) begin];
                const auto held = buffers.bufferOfSlot[(size_t) source];
                if (held == noSlot)
                {
                    // Not rendered yet (a loop): silence.
                    if (channel < numOuts)
                    {
                        buffer = buffers.take();
                        ops.push_back ({OpKind::clear, silentBuffer, buffer});
                    }
                }
                else if (channel < numOuts && neededLater (source, step))
                {
                    buffer = buffers.take();
                    ops.push_back ({OpKind::copy, held, buffer});
                }
                else
                {
                    buffer = held;
                }
            }
            else if (eagerInput[inputSlot])
            {
                // Summed already, into the first source's buffer.
                buffer = buffers.bufferOfSlot[(size_t) sources[(size_t) begin]];
                if (channel >= numOuts)
                    buffers.makeAnonymous (buffer);
            }
            else
            {
                // The first source nobody reads after this input is summed into in place;
                // the others are added to it in ascending order.
                int reused = -1;
                for (auto s = begin; s < end && reused < 0; ++s)
                {
                    const auto source = sources[(size_t) s];
                    if (buffers.bufferOfSlot[(size_t) source] != noSlot && ! neededLater (source, step))
                    {
                        reused = s;
                        buffer = buffers.bufferOfSlot[(size_t) source];
                    }
                }
                if (reused < 0)
                {
                    buffer = buffers.take();
                    const auto first = buffers.bufferOfSlot[(size_t) sources[(size_t) begin]];
                    if (first == noSlot)
                        ops.push_back ({OpKind::clear, silentBuffer, buffer});
                    else
                        ops.push_back ({OpKind::copy, first, buffer});
                    reused = begin;
                }
                for (auto s = begin; s < end; ++s)
                    if (s != reused)
                        if (const auto held = buffers.bufferOfSlot[(size_t) sources[(size_t) s]]; held != noSlot)
                            ops.push_back ({OpKind::add, held, buffer});
                if (channel >= numOuts)
                    buffers.makeAnonymous (buffer); // the mix overwrote a source
            }

            if (channel < numOuts)
                buffers.assign (buffer, firstOutput[nodeIndex] + channel);
            stepChannels.push_back (buffer);
        }

        // Output-only channels: cleared unless the node writes them before reading them.
        const auto* ownNode = entry.ownNode;
        const bool clearOutputs = ownNode == nullptr || ! ownNode->writesEveryOutputChannel();
        for (int channel = numIns; channel < numOuts; ++channel)
        {
            const auto buffer = buffers.take();
            if (clearOutputs)
                ops.push_back ({OpKind::clear, silentBuffer, buffer});
            buffers.assign (buffer, firstOutput[nodeIndex] + channel);
            stepChannels.push_back (buffer);
        }

        entry.endOp = (int) ops.size();
        entry.channelCount = (int) stepChannels.size() - entry.firstChannel;
        entry.viewChannelCount = numIns == 0 && numOuts == 0 ? 0 : entry.channelCount;

        // One of our nodes whose every channel was just cleared: the node's buffer is cleared
        // instead, so that the node sees it marked clear.
        if (ownNode != nullptr && entry.kind == StepKind::process && entry.channelCount > 0 &&
            entry.endOp - entry.firstOp == entry.channelCount)
        {
            bool allCleared = true;
            for (int c = 0; c < entry.channelCount && allCleared; ++c)
            {
                const auto& op = ops[(size_t) (entry.firstOp + c)];
                allCleared = op.kind == OpKind::clear && op.to == stepChannels[(size_t) (entry.firstChannel + c)];
            }
            if (allCleared)
            {
                ops.resize ((size_t) entry.firstOp);
                entry.endOp = entry.firstOp;
                entry.startsSilent = true;
            }
        }

        summedAlready.clear();
        for (int channel = 0; channel < numOuts; ++channel)
        {
            const auto slot = firstOutput[nodeIndex] + channel;
            const auto input = eagerInputOfSlot[(size_t) slot];
            if (input < 0)
                continue;
            const auto held = buffers.bufferOfSlot[(size_t) slot];
            const auto accumulator = buffers.bufferOfSlot[(size_t) sources[(size_t) sourcesBegin[(size_t) input]]];
            ops.push_back ({OpKind::add, held, accumulator});
            summedAlready.emplace_back (held, slot);
        }
        entry.endPostOp = (int) ops.size();
        steps.push_back (std::move (entry));

        // Each buffer of this step is freed after the last step that reads what it holds.
        for (auto c = steps.back().firstChannel; c < (int) stepChannels.size(); ++c)
        {
            const auto buffer = stepChannels[(size_t) c];
            if (buffer == silentBuffer)
                continue;
            const auto tag = buffers.tagOfBuffer[(size_t) buffer];
            const auto last = tag >= 0 ? std::max (step, lastReader[(size_t) tag].step) : step;
            releases.push_back ({buffer, tag, -1});
            const auto added = (int) releases.size() - 1;
            if (lastRelease[(size_t) last] < 0)
                firstRelease[(size_t) last] = added;
            else
                releases[(size_t) lastRelease[(size_t) last]].next = added;
            lastRelease[(size_t) last] = added;
        }
        for (const auto& [buffer, tag] : summedAlready)
            buffers.release (buffer, tag);
        for (auto r = firstRelease[stepIndex]; r >= 0; r = releases[(size_t) r].next)
            buffers.release (releases[(size_t) r].buffer, releases[(size_t) r].tag);
    }

    // The buffers, and every step's channel pointers resolved once.
    auto& self = *schedule;
    self.poolChannels = (int) buffers.tagOfBuffer.size();
    const auto stride = (size_t) ((self.blockSize + 15) & ~15); // keeps every channel aligned as the first
    const auto poolSize = (size_t) self.poolChannels * stride;
    self.pool = std::move (spareBuffers.pool);
    if (poolSize > self.pool.capacity())
        self.pool = decltype (self.pool) (poolSize); // resident zeros: the render thread faults no page in
    else
        self.pool.resize (poolSize);
    // What a freed schedule left in its memory is never read: the ops clear or write every
    // buffer before a node reads it, but the silent one, which nothing writes.
    std::fill_n (self.pool.data(), stride, 0.0f);
    self.scratch = std::move (spareBuffers.scratch);
    self.scratch.setSize (AudioNode::scratchChannels, self.blockSize, false, false, true);
    for (int c = 0; c < self.scratch.getNumChannels(); ++c)
        juce::FloatVectorOperations::clear (self.scratch.getWritePointer (c), self.blockSize);
    self.silentBuffers.assign ((size_t) self.poolChannels, 0);
    self.poolPointers.resize ((size_t) self.poolChannels);
    for (size_t c = 0; c < self.poolPointers.size(); ++c)
        self.poolPointers[c] = self.pool.data() + c * stride;
    self.channelPointers.resize (std::max<size_t> (1, stepChannels.size()));
    for (size_t c = 0; c < stepChannels.size(); ++c)
        self.channelPointers[c] = self.poolPointers[(size_t) stepChannels[c]];

    int outputChannels = 1;
    for (const auto& step : steps)
        if (step.kind == StepKind::graphOutput)
            outputChannels = std::max (outputChannels, step.channelCount);
    self.outputMix.setSize (outputChannels, self.blockSize);
    self.midi.ensureSize (512);
    return schedule;
}

RenderSchedule::Buffers RenderSchedule::releaseBuffers() noexcept
{
    channelPointers.assign (channelPointers.size(), nullptr);
    poolPointers.assign (poolPointers.size(), nullptr);
    return {std::exchange (pool, {}), std::exchange (scratch, juce::AudioBuffer<float>())};
}

//==============================================================================
void RenderSchedule::render (juce::AudioBuffer<float>& buffer, juce::AudioPlayHead* playHead) noexcept
{
    // Render thread: no allocation, no lock but the processors' own.
    const auto numSamples = buffer.getNumSamples();
    for (int start = 0; start < numSamples; start += blockSize)
        renderPiece (buffer, start, std::min (blockSize, numSamples - start), playHead);
}

void RenderSchedule::renderPiece (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                  juce::AudioPlayHead* playHead) noexcept
{
    const auto outputChannels = outputMix.getNumChannels();
    bool outputWritten = false;
    outputMix.clear (0, numSamples);

    // Which buffers are known to hold only zeros in this piece: a silent source is neither
    // copied nor added (a sum plus zero is the sum), and a sum that has only had silence
    // so far takes its first sound by a copy.
    std::fill (silentBuffers.begin(), silentBuffers.end(), uint8_t {0});
    silentBuffers[(size_t) renderschedule::silentBuffer] = 1;
    const auto run = [this, numSamples] (const Op& op) noexcept
    {
        auto& toSilent = silentBuffers[(size_t) op.to];
        const bool fromSilent = op.kind == OpKind::clear || silentBuffers[(size_t) op.from] != 0;
        auto* to = poolPointers[(size_t) op.to];
        if (fromSilent)
        {
            if (op.kind != OpKind::add && toSilent == 0)
                juce::FloatVectorOperations::clear (to, numSamples);
            if (op.kind != OpKind::add)
                toSilent = 1;
            return;
        }
        if (op.kind == OpKind::add && toSilent == 0)
            renderschedule::addSamples (to, poolPointers[(size_t) op.from], numSamples);
        else
            juce::FloatVectorOperations::copy (to, poolPointers[(size_t) op.from], numSamples);
        toSilent = 0;
    };

    for (size_t s = 0; s < steps.size(); ++s)
    {
        const auto& step = steps[s];

        // A session of a thousand tracks no longer fits the caches: the node after next
        // starts arriving while this one runs, and the next one, already here, starts
        // loading what it reads outside itself.
        if (s + 2 < steps.size())
            if (const auto& later = steps[s + 2]; later.processor != nullptr)
            {
                __builtin_prefetch (later.processor);
                if (later.ownNode == nullptr)
                {
                    __builtin_prefetch (later.node.get());
                    __builtin_prefetch (&later.processor->getCallbackLock());
                }
                for (int offset = 0; offset < later.memberBytes; offset += renderschedule::cacheLine)
                    __builtin_prefetch (later.members + offset);
            }
        if (s + 1 < steps.size())
            if (const auto* next = steps[s + 1].ownNode)
                next->prefetchBlockState();

        for (auto o = step.firstOp; o < step.endOp; ++o)
            run (ops[(size_t) o]);

        auto* const* channels = channelPointers.data() + step.firstChannel;

        switch (step.kind)
        {
            case StepKind::process:
            {
                auto& processor = *step.processor;
                const auto count = step.viewChannelCount;
                juce::AudioBuffer<float> view (const_cast<float* const*> (channels), count, numSamples);
                if (step.startsSilent)
                    view.clear();
                midi.clear();

                if (step.ownNode != nullptr)
                {
                    // Our own nodes read no play head, and nothing suspends or bypasses them:
                    // a thousand tracks render without a mutex each, and without the
                    // framework's flags, which lie in memory the nodes never read.
                    step.ownNode->processBlockWithScratch (view, midi, scratch);
                }
                else
                {
                    // A host holds a processor's callback lock while it processes, so that
                    // the processor can keep its callbacks out.
                    processor.setPlayHead (playHead);
                    const juce::ScopedLock callbackLock (processor.getCallbackLock());
                    if (processor.isSuspended())
                        view.clear();
                    else if (step.node->isBypassed() && processor.getBypassParameter() == nullptr)
                        processor.processBlockBypassed (view, midi);
                    else
                        processor.processBlock (view, midi);
                }

                // Only our own nodes are trusted to leave a buffer marked clear only when it is.
                if (count > 0)
                    markSilent (step, step.ownNode != nullptr && view.hasBeenCleared());
                break;
            }

            case StepKind::graphInput:
                markSilent (step, false);
                for (int c = 0; c < step.channelCount; ++c)
                {
                    if (c < buffer.getNumChannels())
                        juce::FloatVectorOperations::copy (channels[c], buffer.getReadPointer (c, startSample),
                                                           numSamples);
                    else
                        juce::FloatVectorOperations::clear (channels[c], numSamples);
                }
                break;

            case StepKind::graphOutput:
                // As an output buffer that starts clear: its first contribution is copied,
                // every later one added.
                for (int c = std::min (outputChannels, step.channelCount); --c >= 0;)
                {
                    if (! outputWritten)
                        juce::FloatVectorOperations::copy (outputMix.getWritePointer (c), channels[c], numSamples);
                    else
                        renderschedule::addSamples (outputMix.getWritePointer (c), channels[c], numSamples);
                    outputWritten = true;
                }
                break;

            case StepKind::skip:
                break;
        }

        for (auto o = step.endOp; o < step.endPostOp; ++o)
            run (ops[(size_t) o]);
    }

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        if (outputWritten && c < outputChannels)
            juce::FloatVectorOperations::copy (buffer.getWritePointer (c, startSample), outputMix.getReadPointer (c),
                                               numSamples);
        else
            buffer.clear (c, startSample, numSamples);
    }
}

void RenderSchedule::markSilent (const Step& step, bool silent) noexcept
{
    for (auto c = step.firstChannel; c < step.firstChannel + step.channelCount; ++c)
        if (const auto buffer = stepChannels[(size_t) c]; buffer != renderschedule::silentBuffer)
            silentBuffers[(size_t) buffer] = silent ? 1 : 0;
}

//==============================================================================
std::vector<const RenderSchedule::Node*> RenderSchedule::getOrder() const
{
    std::vector<const Node*> order;
    order.reserve (steps.size());
    for (const auto& step : steps)
        order.push_back (step.node.get());
    return order;
}
