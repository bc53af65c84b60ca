#include "Audio/VolumeNode.h"

#include "Audio/CurveProcessors.h"
#include "Audio/GraphNode.h"
#include "Audio/PlaybackRenderScope.h"
#include "Audio/SampleScrub.h"
#include "Audio/SlowPluginCallLog.h"
#include "Audio/TrackParameterRtHandle.h"
#include "Audio/Transport.h"
#include "Model/Track.h"
#include "Platform/ThreadCpuClock.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #include <immintrin.h>
 #define BRINDLEMOOR_STRIP_HAS_AVX2_PASS 1
#endif

namespace
{
constexpr int kindConstant = 0;
constexpr int kindLinearRamp = 1;
constexpr int kindPerSample = 2;
constexpr int kindPerSampleToLastPoint = 3;

constexpr float defaultPan = 0.0f;
constexpr float defaultWidth = 1.0f;
constexpr float silentSendDb = -144.0f;

// Longer blocks reach an insert with another layout in chunks of this many samples.
constexpr int insertScratchSamples = 4096;

/** Pan clamped to [-1, 1]; NaN counts as centre. */
float clampPan (float p) noexcept
{
    if (std::isnan (p))
        return 0.0f;
    return std::clamp (p, -1.0f, 1.0f);
}

/** Width clamped to [0, 1]; NaN counts as full width. */
float clampWidth (float w) noexcept
{
    if (std::isnan (w))
        return 1.0f;
    return std::clamp (w, 0.0f, 1.0f);
}

/** The constant-power angle of a pan value: 0 hard left, pi / 2 hard right. */
float panAngle (float p) noexcept
{
    return (clampPan (p) + 1.0f) * 0.5f * juce::MathConstants<float>::halfPi;
}

/** Left and right gains of a mono input panned at p onto a stereo output. */
void monoPanGains (float p, float& left, float& right) noexcept
{
    const float theta = panAngle (p);
    left = std::cos (theta);
    right = std::sin (theta);
}

/** Left and right factors of the balance-style pan. */
void balanceFactors (float p, float& left, float& right) noexcept
{
    p = clampPan (p);
    left = p <= 0.0f ? 1.0f : 1.0f - p;
    right = p <= 0.0f ? 1.0f + p : 1.0f;
}

/** A snapshot of the first channelCount channels (bounded by the buffer and by 8), all 0. */
MeteringLevelSnapshot emptyPeakSnapshot (const juce::AudioBuffer<float>& buffer, int channelCount) noexcept
{
    MeteringLevelSnapshot snapshot;
    snapshot.channelCount =
        std::clamp (channelCount, 0, std::min (buffer.getNumChannels(), MeteringLevelSnapshot::maxChannels));
    return snapshot;
}

double elapsedMilliseconds (std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli> (to - from).count();
}

/** The rendering thread's CPU clock as last read. Reading it is a system call on Linux (the
    steady clock is not), which around every plug-in call would cost more than the calls
    themselves: it is read at most once per millisecond of wall time, before a call, and
    once more at the end of a call found slow. */
struct ThreadCpuSample
{
    std::chrono::steady_clock::time_point wall {};
    double cpuMs = 0.0;
    bool taken = false;
};
thread_local ThreadCpuSample lastThreadCpuSample;

constexpr auto threadCpuSampleInterval = std::chrono::milliseconds (1);

/** Reads the thread's CPU clock when the last reading is a millisecond old or more. */
void sampleThreadCpuClock (std::chrono::steady_clock::time_point now) noexcept
{
    auto& sample = lastThreadCpuSample;
    if (! sample.taken || now - sample.wall >= threadCpuSampleInterval)
        sample = {now, platform::getCurrentThreadCpuTimeMs(), true};
}

/** The CPU time of a call that began at callStart and took wallMs: the clock read now, less
    the last reading advanced by the wall time up to the call's start (as if the thread ran
    throughout, which it did unless preempted: then by at most the sampling interval too
    little). Within [0, wallMs]. */
double cpuMillisecondsOfCall (std::chrono::steady_clock::time_point callStart, double wallMs) noexcept
{
    const auto& sample = lastThreadCpuSample;
    const auto atStart = sample.cpuMs + elapsedMilliseconds (sample.wall, callStart);
    return std::clamp (platform::getCurrentThreadCpuTimeMs() - atStart, 0.0, wallMs);
}

namespace onepass
{
constexpr uint32_t magnitudeMask = 0x7fffffffu;
constexpr uint32_t infinityBits = 0x7f800000u;       // every infinity or NaN is at or above it
constexpr uint32_t smallestNormalBits = 0x00800000u; // a denormal lies strictly between 0 and it

#if BRINDLEMOOR_STRIP_HAS_AVX2_PASS
/** The strip's one pass (see VolumeNode::panAndSendInOnePass) eight samples at a time: the
    same products as four at a time. It also tells whether the output scrub would change
    anything it wrote (an infinity, a NaN or a denormal), and the main pair's peaks. True
    when nothing needs a scrub.

    Only the main pair is looked at sample by sample: a send's sample is a main sample times
    the send's gain, and a rounded product grows with the magnitude it is taken of, so the
    largest and the smallest magnitudes of the main pair, times each gain, bound every send
    sample. Only a smallest product that rounds to zero leaves a denormal possible further
    up; the sends are then read again. */
__attribute__ ((target ("avx2"))) bool panAndSendAvx2 (float* const* channels, int numSamples, float leftGain,
                                                       float rightGain, const float* sendGains, int sendCount,
                                                       std::array<float, 2>& mainPeaks) noexcept
{
    float* const left = channels[0];
    float* const right = channels[1];
    const auto mask = _mm256_set1_epi32 ((int) magnitudeMask);
    // m + 0x7fffffff is m - 1 with its sign bit flipped: zero goes to the top of the signed
    // range and the other magnitudes below it in their order, so one signed minimum finds
    // the smallest magnitude other than zero.
    const auto flip = _mm256_set1_epi32 ((int) magnitudeMask);
    const auto leftGains = _mm256_set1_ps (leftGain);
    const auto rightGains = _mm256_set1_ps (rightGain);
    auto peakLeft = _mm256_setzero_si256();
    auto peakRight = _mm256_setzero_si256();
    auto lowest = _mm256_set1_epi32 (std::numeric_limits<int32_t>::max());

    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
    {
        const auto x = _mm256_loadu_ps (left + i);
        const auto l = _mm256_mul_ps (x, leftGains);
        const auto r = _mm256_mul_ps (x, rightGains);
        _mm256_storeu_ps (left + i, l);
        _mm256_storeu_ps (right + i, r);
        const auto ml = _mm256_and_si256 (_mm256_castps_si256 (l), mask);
        const auto mr = _mm256_and_si256 (_mm256_castps_si256 (r), mask);
        peakLeft = _mm256_max_epi32 (peakLeft, ml);
        peakRight = _mm256_max_epi32 (peakRight, mr);
        lowest = _mm256_min_epi32 (lowest, _mm256_min_epi32 (_mm256_add_epi32 (ml, flip), _mm256_add_epi32 (mr, flip)));
        for (int s = 0; s < sendCount; ++s)
        {
            const auto gain = _mm256_set1_ps (sendGains[s]);
            _mm256_storeu_ps (channels[2 + 2 * s] + i, _mm256_mul_ps (l, gain));
            _mm256_storeu_ps (channels[3 + 2 * s] + i, _mm256_mul_ps (r, gain));
        }
    }

    alignas (32) int32_t lanes[3][8];
    _mm256_store_si256 (reinterpret_cast<__m256i*> (lanes[0]), peakLeft);
    _mm256_store_si256 (reinterpret_cast<__m256i*> (lanes[1]), peakRight);
    _mm256_store_si256 (reinterpret_cast<__m256i*> (lanes[2]), lowest);
    uint32_t peakBits[2] {};
    uint32_t smallestBits = std::numeric_limits<uint32_t>::max(); // no magnitude other than zero yet
    for (int lane = 0; lane < 8; ++lane)
    {
        peakBits[0] = std::max (peakBits[0], (uint32_t) lanes[0][lane]);
        peakBits[1] = std::max (peakBits[1], (uint32_t) lanes[1][lane]);
        if (lanes[2][lane] != std::numeric_limits<int32_t>::max())
            smallestBits = std::min (smallestBits, (uint32_t) lanes[2][lane] - magnitudeMask);
    }

    const auto note = [&] (float sample, uint32_t& peak) noexcept
    {
        const auto magnitude = std::bit_cast<uint32_t> (sample) & magnitudeMask;
        peak = std::max (peak, magnitude);
        if (magnitude != 0)
            smallestBits = std::min (smallestBits, magnitude);
    };
    for (; i < numSamples; ++i)
    {
        const float l = left[i] * leftGain;
        const float r = left[i] * rightGain;
        left[i] = l;
        right[i] = r;
        note (l, peakBits[0]);
        note (r, peakBits[1]);
        for (int s = 0; s < sendCount; ++s)
        {
            channels[2 + 2 * s][i] = l * sendGains[s];
            channels[3 + 2 * s][i] = r * sendGains[s];
        }
    }

    // The magnitudes' bits order as the magnitudes do while none is a NaN (a NaN is above
    // every other magnitude, and so is found as the largest).
    uint32_t largestBits = std::max (peakBits[0], peakBits[1]);
    const bool anyNonZero = smallestBits != std::numeric_limits<uint32_t>::max();
    bool anyDenormal = anyNonZero && smallestBits < smallestNormalBits;
    bool sendsToReadAgain = false;
    const auto largest = std::bit_cast<float> (largestBits);
    const auto smallest = std::bit_cast<float> (anyNonZero ? smallestBits : 0u);
    for (int s = 0; s < sendCount; ++s)
    {
        const auto gain = std::abs (sendGains[s]);
        if (gain == 0.0f)
            continue; // zeros, but from an infinity, which the main pair shows already
        largestBits = std::max (largestBits, std::bit_cast<uint32_t> (largest * gain) & magnitudeMask);
        if (! anyNonZero)
            continue;
        const auto smallestProduct = std::bit_cast<uint32_t> (smallest * gain) & magnitudeMask;
        if (smallestProduct == 0)
            sendsToReadAgain = true;
        else if (smallestProduct < smallestNormalBits)
            anyDenormal = true;
    }

    if (sendsToReadAgain && ! anyDenormal)
        for (int c = 2; c < 2 + 2 * sendCount && ! anyDenormal; ++c)
            for (int j = 0; j < numSamples && ! anyDenormal; ++j)
            {
                const auto magnitude = std::bit_cast<uint32_t> (channels[c][j]) & magnitudeMask;
                anyDenormal = magnitude != 0 && magnitude < smallestNormalBits;
            }

    mainPeaks = {std::bit_cast<float> (peakBits[0]), std::bit_cast<float> (peakBits[1])};
    return largestBits < infinityBits && ! anyDenormal;
}

// Decided once at start-up, before any render thread runs.
const bool cpuHasAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();
#endif
} // namespace onepass
} // namespace

//==============================================================================
VolumeNode::BlockCurve::BlockCurve (const ResolvedParameterCurve* publishedCurve, float fallback,
                                    int numSamples) noexcept
    : published (publishedCurve), constant (makeConstantCurve (fallback, numSamples))
{
}

//==============================================================================
VolumeNode::VolumeNode (std::weak_ptr<Transport> transportIn, GraphNode* graphNodeIn, std::weak_ptr<Track> trackIn,
                        ChannelsFormat inputFormatIn, ChannelsFormat outputFormatIn, RoutingLayout routingLayoutIn,
                        BoundParameter volumeIn, BoundParameter panIn, BoundParameter widthIn,
                        VolumeNodePluginChain pluginChainIn, TrackMeteringStore::Entry* preEntryIn,
                        TrackMeteringStore::Entry* postEntryIn)
    : AudioNode (getChannelCount (inputFormatIn), computeOutputChannelCount (routingLayoutIn)),
      transport (std::move (transportIn)), graphNode (graphNodeIn), track (std::move (trackIn)),
      inputFormat (inputFormatIn), outputFormat (outputFormatIn), routingLayout (std::move (routingLayoutIn)),
      volume (volumeIn), pan (panIn), width (widthIn), panStrategy (resolvePanStrategy (inputFormatIn, outputFormatIn)),
      panProcessFn (getPanProcessFn (panStrategy)), pluginChain (std::move (pluginChainIn)), preEntry (preEntryIn),
      postEntry (postEntryIn), inputChannelCount (getChannelCount (inputFormatIn))
{
    // Inserts whose layout differs from the block's channels (the track's, or fewer when a
    // block is narrower) run on a scratch buffer of their own width, allocated here rather
    // than on the render thread.
    int insertChannelCount = 0;
    for (const auto* processor : pluginChain.processors)
        if (processor != nullptr)
            insertChannelCount =
                std::max (insertChannelCount, PluginInsertChannels::getBufferChannels (*processor, inputChannelCount));
    if (insertChannelCount > 0)
    {
        insertChannels.prepare (insertChannelCount, insertScratchSamples);
        slowCallLog = SlowPluginCallLog::getInstance();
    }

    // Fixed by the layout; asked by every schedule build.
    writesEveryOutput = computeWritesEveryOutputChannel();
    setBlockMembers (transport, pluginChannelPointers);
}

VolumeNode::~VolumeNode() = default;

bool VolumeNode::writesEveryOutputChannel() const
{
    return writesEveryOutput;
}

bool VolumeNode::computeWritesEveryOutputChannel() const
{
    // The inputs are processed in place; the rest of the main output only when a pan law
    // widens it, and each send block as far as the main output reaches. A channel nothing
    // writes (a send slot left empty, a main output wider than a bypassed input) must be
    // cleared by the graph.
    const auto within = [] (int channel, int start, int count) { return channel >= start && channel < start + count; };
    const auto isWritten = [&] (int channel)
    {
        if (channel < inputChannelCount)
            return true;
        if (panStrategy != PanStrategy::Bypass &&
            within (channel, routingLayout.mainOutputStartChannel, routingLayout.mainOutputChannelCount))
            return true;
        return std::any_of (routingLayout.sends.begin(), routingLayout.sends.end(),
                            [&] (const SendOutputRouting& send)
                            {
                                return within (channel, send.outputStartChannel,
                                               std::min (send.channelCount, routingLayout.mainOutputChannelCount));
                            });
    };

    for (int channel = 0; channel < getTotalNumOutputChannels(); ++channel)
        if (! isWritten (channel))
            return false;
    return true;
}

const juce::String VolumeNode::getName() const
{
    return (graphNode != nullptr ? graphNode->name : juce::String ("NoName")) + ":VolumeNode";
}

int VolumeNode::computeOutputChannelCount (const RoutingLayout& layout) noexcept
{
    int count = std::max (0, layout.mainOutputStartChannel + layout.mainOutputChannelCount);
    for (const auto& send : layout.sends)
        count = std::max (count, send.outputStartChannel + send.channelCount);
    return count;
}

//==============================================================================
void VolumeNode::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto lockedTransport = transport.lock();
    const auto lockedTrack = track.lock();
    render (buffer, midi, lockedTransport.get(), lockedTrack.get());
}

void VolumeNode::processBlockWithScratch (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                          juce::AudioBuffer<float>&)
{
    render (buffer, midi, heldTransport.load (std::memory_order_relaxed), heldTrack.load (std::memory_order_relaxed));
}

void VolumeNode::holdBlockObjects (std::vector<std::shared_ptr<const void>>& owners)
{
    auto lockedTransport = transport.lock();
    auto lockedTrack = track.lock();
    heldTransport.store (lockedTransport.get(), std::memory_order_relaxed);
    heldTrack.store (lockedTrack.get(), std::memory_order_relaxed);
    if (lockedTransport != nullptr)
        owners.push_back (std::move (lockedTransport));
    if (lockedTrack != nullptr)
        owners.push_back (std::move (lockedTrack));
}

void VolumeNode::render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, Transport* blockTransport,
                         const Track* blockTrack)
{
    // Render worker: no allocation, no lock, no logging (but for a slow insert).
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    // A block the device path renders while stopped is the first one heard after play.
    const bool automationActive =
        blockTransport != nullptr &&
        (blockTransport->playing.load() || blockTransport->draining.load() || PlaybackRenderScope::isActive());

    // 1. Scrub infinities and NaNs, so that nothing downstream (meters, plug-ins, the mix)
    //    ever sees them. Only the input channels can hold outside values: the graph clears
    //    the other outputs or this node writes them before reading them.
    // 2. Pre meter, measured by the same read of the channels.
    const int inputChannels = std::min (inputChannelCount, numChannels);
    auto preSnapshot = emptyPeakSnapshot (buffer, inputChannels);
    samplescrub::scrubInvalid (buffer, inputChannels, samplescrub::Infinities::toZero,
                               std::span (preSnapshot.peak.data(), (size_t) preSnapshot.channelCount));
    publishSnapshot (preEntry, preSnapshot);

    const int postChannels = std::min (routingLayout.mainOutputChannelCount, numChannels);

    // 3. Mute: silence everywhere, sends included; nothing else runs.
    if (isMuted (blockTrack))
    {
        buffer.clear();
        MeteringLevelSnapshot silent;
        silent.channelCount = TrackMeteringStore::sanitizeChannelCount (postChannels);
        publishSnapshot (postEntry, silent);
        return;
    }

    // 4. Inserts, whose output is scrubbed as the input was. Without one, silence in gives
    //    silence on every output (a gain of zero samples is zero, an overflow to NaN is
    //    scrubbed to zero): most tracks of a large session play nothing at a given moment,
    //    and their strips then only clear their outputs, which the graph sums no further.
    bool silent = false;
    if (runInserts (buffer, midi, blockTransport))
        samplescrub::scrubInvalid (buffer, inputChannels, samplescrub::Infinities::toZero);
    else
        silent = inputChannels > 0 && isSilent (preSnapshot, inputChannels);

    if (silent)
        buffer.clear();

    // 5. Volume.
    applyVolume (buffer, automationActive, silent);

    // 6. Pan and width, then 7. sends: the post-volume, post-pan main output into each
    //    send's block. A mono strip whose pan and send levels hold still does both in one
    //    pass over the block, with the very products the two stages give.
    //    Pan and width store nothing: a silent strip reads neither, and only the stereo
    //    pan law reads the width.
    OnePassOutput onePass;
    if (silent)
    {
        applySends (buffer, automationActive, silent);
    }
    else
    {
        const auto panCurve = resolveParameterCurve (pan, defaultPan, automationActive, numSamples);
        if (! panAndSendInOnePass (buffer, panCurve.get(), automationActive, onePass))
        {
            const auto widthCurve = panStrategy == PanStrategy::StereoToStereo
                                        ? resolveParameterCurve (width, defaultWidth, automationActive, numSamples)
                                        : BlockCurve (nullptr, defaultWidth, numSamples);
            panProcessFn (PanProcessingContext {buffer, panCurve.get(), widthCurve.get()});
            applySends (buffer, automationActive, silent);
        }
    }

    // 8. What leaves the strip: a gain above unity can turn a huge sample into an infinity,
    //    and nothing after this point may hear it.
    // 9. Post meter, measured by the scrub's read of the main output.
    //    The one pass may have checked every sample it wrote already.
    auto postSnapshot = emptyPeakSnapshot (buffer, postChannels);
    if (onePass.needsNoScrub && postSnapshot.channelCount <= (int) onePass.mainPeaks.size())
        std::copy_n (onePass.mainPeaks.begin(), postSnapshot.channelCount, postSnapshot.peak.begin());
    else
        samplescrub::scrubForOutput (buffer, std::span (postSnapshot.peak.data(), (size_t) postSnapshot.channelCount));
    publishSnapshot (postEntry, postSnapshot);
}

bool VolumeNode::isMuted (const Track* blockTrack) const noexcept
{
    if (graphNode == nullptr || blockTrack == nullptr)
        return false;

    const auto state = blockTrack->getMuteState();
    return state == TrackMuteState::MutedBySolo || state == TrackMuteState::MutedByUser;
}

void VolumeNode::updatePluginProcessingBuffer (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = std::min ({inputChannelCount, buffer.getNumChannels(), (int) pluginChannelPointers.size()});
    for (int channel = 0; channel < channels; ++channel)
        pluginChannelPointers[(size_t) channel] = buffer.getWritePointer (channel);

    // At most eight channels: the buffer keeps the pointers in its own fixed space.
    pluginProcessingBuffer.setDataToReferTo (pluginChannelPointers.data(), channels, buffer.getNumSamples());
}

bool VolumeNode::runInserts (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const Transport* lockedTransport)
{
    const bool anyInsert = std::any_of (pluginChain.processors.begin(), pluginChain.processors.end(),
                                        [] (const auto* processor) { return processor != nullptr; });
    if (! anyInsert || std::min (inputChannelCount, buffer.getNumChannels()) <= 0)
        return false;

    updatePluginProcessingBuffer (buffer);
    // The inserts write through their own view of the channels: the block may hold sound
    // from here on even where it was marked clear.
    buffer.setNotClear();

    for (size_t index = 0; index < pluginChain.processors.size(); ++index)
    {
        auto* processor = pluginChain.processors[index];
        if (processor == nullptr)
            continue;

        // Timed with the steady clock, which costs no system call; the CPU clock is only
        // sampled (see sampleThreadCpuClock).
        const auto wallStart = std::chrono::steady_clock::now();
        sampleThreadCpuClock (wallStart);

        // Never skipped here: the graph refuses inserts narrower than the track and the
        // scratch was prepared for the widest one at construction.
        [[maybe_unused]] const auto outcome = insertChannels.process (*processor, pluginProcessingBuffer, midi);
        jassert (outcome == PluginInsertChannels::Outcome::processed);

        const auto wallMs = elapsedMilliseconds (wallStart, std::chrono::steady_clock::now());
        if (! isSlowPluginCall (wallMs))
            continue;
        const auto cpuMs = cpuMillisecondsOfCall (wallStart, wallMs);

        // The line is built and written on the message thread: here the report only goes
        // into the log's preallocated ring.
        SlowPluginCallLog::Report report;
        if (lockedTransport != nullptr && lockedTransport->playing.load())
            report.playRunElapsedMs = std::max (0.0, Transport::nowMs() - lockedTransport->playStartMs.load());
        if (graphNode != nullptr)
            graphNode->name.copyToUTF8 (report.trackName.data(), report.trackName.size());
        else
            std::snprintf (report.trackName.data(), report.trackName.size(), "%s", "unknown");
        report.pluginIndex = (int) index;
        report.processMs = wallMs;
        report.processCpuMs = cpuMs;
        report.numSamples = buffer.getNumSamples();
        if (slowCallLog != nullptr)
            slowCallLog->report (report);
    }

    return true;
}

bool VolumeNode::isSilent (const MeteringLevelSnapshot& snapshot, int channelCount) noexcept
{
    // The peaks are of scrubbed samples: no NaN hides behind a peak of zero.
    if (snapshot.channelCount != channelCount)
        return false;
    for (int channel = 0; channel < channelCount; ++channel)
        if (snapshot.peak[(size_t) channel] != 0.0f)
            return false;
    return true;
}

void VolumeNode::applyVolume (juce::AudioBuffer<float>& buffer, bool automationActive, bool silent) noexcept
{
    const int numSamples = buffer.getNumSamples();

    // Applied in place from the published curve, held from block to block: no copy of its
    // values, and no reference taken again while it is unchanged.
    const auto curve = resolveParameterCurve (volume, 0.0f, automationActive, numSamples);
    if (! silent)
    {
        // Only a published curve that does not fit the block falls back on the raw value.
        const bool needsFallback = curve.isPublished() && curve.get().kind != kindConstant &&
                                   curve.get().kind != kindLinearRamp &&
                                   curve.get().values.size() != (size_t) numSamples;
        const float fallbackDb = needsFallback && volume.rawValue != nullptr ? volume.rawValue->load() : 0.0f;
        // Only the input channels hold sound yet: the pan law and the sends write the other
        // outputs from them, and what they leave is cleared by the graph (a gain keeps zero).
        updatePluginProcessingBuffer (buffer);
        VolumeCurveProcessor::apply (pluginProcessingBuffer, curve.get(), fallbackDb);
    }
    // A plain store: the value only reports the level, and a locked one would wait for the
    // parameter tree's memory, far from the strip.
    if (curve.isPublished() && volume.rawValue != nullptr)
        volume.rawValue->store (curve.get().lastValue, std::memory_order_release);
}

bool VolumeNode::panAndSendInOnePass (juce::AudioBuffer<float>& buffer, const ResolvedParameterCurve& panCurve,
                                      bool automationActive, OnePassOutput& output) noexcept
{
    const auto& sends = routingLayout.sends;
    const int numSamples = buffer.getNumSamples();
    const auto sendCount = (int) sends.size();
    if (panStrategy != PanStrategy::MonoToStereo || panCurve.kind != kindConstant || numSamples < 1 ||
        sendCount > maxSendsInOnePass || routingLayout.mainOutputStartChannel != 0 ||
        routingLayout.mainOutputChannelCount != 2 || buffer.getNumChannels() != 2 + 2 * sendCount)
        return false;

    // Each send's block right after the one before, each with one gain for the block.
    std::array<float, maxSendsInOnePass> sendGains {};
    for (int s = 0; s < sendCount; ++s)
    {
        const auto& send = sends[(size_t) s];
        if (send.outputStartChannel != 2 + 2 * s || send.channelCount != 2)
            return false;
        const auto curve = resolveParameterCurve (send.level, silentSendDb, automationActive, numSamples);
        // What applySends stores too, should it run instead.
        if (send.level.rawValue != nullptr)
            send.level.rawValue->store (curve.get().lastValue, std::memory_order_release);
        const auto gain = SendCurveProcessor::blockGainOf (curve.get(), numSamples, silentSendDb);
        if (! gain.has_value())
            return false;
        sendGains[(size_t) s] = *gain;
    }

    float leftGain = 1.0f, rightGain = 0.0f;
    monoPanGains (panCurve.constantValue, leftGain, rightGain);

    // One read of the input and one write of every output, four samples at a time: the
    // panned pair, then each send's pair scaled from it.
    auto* const* channels = buffer.getArrayOfWritePointers();
#if BRINDLEMOOR_STRIP_HAS_AVX2_PASS
    if (onepass::cpuHasAvx2)
    {
        output.needsNoScrub =
            onepass::panAndSendAvx2 (channels, numSamples, leftGain, rightGain, sendGains.data(), sendCount, output.mainPeaks);
        return true;
    }
#endif
    float* const left = channels[0];
    float* const right = channels[1];
    int i = 0;
#if defined(__SSE2__)
    const auto leftGains = _mm_set1_ps (leftGain);
    const auto rightGains = _mm_set1_ps (rightGain);
    std::array<__m128, maxSendsInOnePass> sendGainVectors;
    for (int s = 0; s < sendCount; ++s)
        sendGainVectors[(size_t) s] = _mm_set1_ps (sendGains[(size_t) s]);
    for (; i + 4 <= numSamples; i += 4)
    {
        const auto x = _mm_loadu_ps (left + i);
        const auto l = _mm_mul_ps (x, leftGains);
        const auto r = _mm_mul_ps (x, rightGains);
        _mm_storeu_ps (left + i, l);
        _mm_storeu_ps (right + i, r);
        for (int s = 0; s < sendCount; ++s)
        {
            _mm_storeu_ps (channels[2 + 2 * s] + i, _mm_mul_ps (l, sendGainVectors[(size_t) s]));
            _mm_storeu_ps (channels[3 + 2 * s] + i, _mm_mul_ps (r, sendGainVectors[(size_t) s]));
        }
    }
#endif
    for (; i < numSamples; ++i)
    {
        const float l = left[i] * leftGain;
        const float r = left[i] * rightGain;
        left[i] = l;
        right[i] = r;
        for (int s = 0; s < sendCount; ++s)
        {
            channels[2 + 2 * s][i] = l * sendGains[(size_t) s];
            channels[3 + 2 * s][i] = r * sendGains[(size_t) s];
        }
    }
    return true;
}

void VolumeNode::applySends (juce::AudioBuffer<float>& buffer, bool automationActive, bool silent) noexcept
{
    const int numSamples = buffer.getNumSamples();

    for (const auto& send : routingLayout.sends)
    {
        const auto curve = resolveParameterCurve (send.level, silentSendDb, automationActive, numSamples);
        if (send.level.rawValue != nullptr)
            send.level.rawValue->store (curve.get().lastValue, std::memory_order_release);

        if (! silent)
            SendCurveProcessor::copy (buffer, routingLayout.mainOutputStartChannel, routingLayout.mainOutputChannelCount,
                                  send.outputStartChannel, send.channelCount, curve.get(), silentSendDb);
    }
}

//==============================================================================
PanStrategy VolumeNode::resolvePanStrategy (ChannelsFormat input, ChannelsFormat output) noexcept
{
    if (output != ChannelsFormat::Stereo)
        return PanStrategy::Bypass;
    if (input == ChannelsFormat::Mono)
        return PanStrategy::MonoToStereo;
    if (input == ChannelsFormat::Stereo)
        return PanStrategy::StereoToStereo;
    return PanStrategy::Bypass;
}

VolumeNode::PanProcessFn VolumeNode::getPanProcessFn (PanStrategy strategy) noexcept
{
    switch (strategy)
    {
        case PanStrategy::MonoToStereo:
            return &VolumeNode::processMonoToStereo;
        case PanStrategy::StereoToStereo:
            return &VolumeNode::processStereoToStereo;
        case PanStrategy::Bypass:
        default:
            return &VolumeNode::processBypass;
    }
}

void VolumeNode::processBypass (const PanProcessingContext&) noexcept {}

void VolumeNode::processMonoToStereo (const PanProcessingContext& context) noexcept
{
    auto& buffer = context.buffer;
    const int numSamples = buffer.getNumSamples();
    if (numSamples < 1 || buffer.getNumChannels() < 2)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    if (context.pan.kind == kindConstant)
    {
        float leftGain = 1.0f, rightGain = 0.0f;
        monoPanGains (context.pan.constantValue, leftGain, rightGain);
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = left[i];
            left[i] = x * leftGain;
            right[i] = x * rightGain;
        }
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float theta = panAngle (curveValueAt (context.pan, i));
        const float x = left[i];
        left[i] = x * std::cos (theta);
        right[i] = x * std::sin (theta);
    }
}

void VolumeNode::processStereoToStereo (const PanProcessingContext& context) noexcept
{
    auto& buffer = context.buffer;
    const int numSamples = buffer.getNumSamples();
    if (numSamples < 1 || buffer.getNumChannels() < 2)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    auto process = [left, right] (int i, float w, float leftFactor, float rightFactor)
    {
        const float l = left[i];
        const float r = right[i];
        const float mid = (l + r) * 0.5f;
        left[i] = (mid + w * (l - mid)) * leftFactor;
        right[i] = (mid + w * (r - mid)) * rightFactor;
    };

    if (context.pan.kind == kindConstant && context.width.kind == kindConstant)
    {
        const float w = clampWidth (context.width.constantValue);
        float leftFactor = 1.0f, rightFactor = 1.0f;
        balanceFactors (context.pan.constantValue, leftFactor, rightFactor);
        for (int i = 0; i < numSamples; ++i)
            process (i, w, leftFactor, rightFactor);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float w = clampWidth (curveValueAt (context.width, i));
        float leftFactor = 1.0f, rightFactor = 1.0f;
        balanceFactors (curveValueAt (context.pan, i), leftFactor, rightFactor);
        process (i, w, leftFactor, rightFactor);
    }
}

float VolumeNode::curveValueAt (const ResolvedParameterCurve& curve, int sample) noexcept
{
    switch (curve.kind)
    {
        case kindConstant:
            return curve.constantValue;

        case kindLinearRamp:
        {
            const int count = curve.numSamples;
            if (count <= 1)
                return curve.rampStartValue;
            if (sample < count)
                return curve.rampStartValue +
                       (curve.rampEndValue - curve.rampStartValue) * (float) sample / (float) (count - 1);
            return curve.lastValue;
        }

        case kindPerSample:
        case kindPerSampleToLastPoint:
            if (sample >= 0 && (size_t) sample < curve.values.size())
                return curve.values[(size_t) sample];
            return curve.lastValue;

        default:
            return curve.lastValue;
    }
}

//==============================================================================
MeteringLevelSnapshot VolumeNode::createPeakSnapshot (const juce::AudioBuffer<float>& buffer, int channelCount) noexcept
{
    auto snapshot = emptyPeakSnapshot (buffer, channelCount);
    const int count = snapshot.channelCount;

    if (buffer.hasBeenCleared())
        return snapshot;

    for (int channel = 0; channel < count; ++channel)
        snapshot.peak[(size_t) channel] = buffer.getMagnitude (channel, 0, buffer.getNumSamples());

    return snapshot;
}

void VolumeNode::publishSnapshot (TrackMeteringStore::Entry* entry, const MeteringLevelSnapshot& snapshot) noexcept
{
    if (entry != nullptr)
        TrackMeteringStore::publish (entry, snapshot);
}

VolumeNode::BlockCurve VolumeNode::resolveParameterCurve (const BoundParameter& parameter, float defaultValue,
                                                          bool automationActive, int numSamples) noexcept
{
    const ResolvedParameterCurve* published = nullptr;
    if (automationActive && numSamples > 0 && parameter.handle != nullptr)
    {
        // One count for the whole strip, near the strip: the handles, each far away, are
        // looked at only after a publication to one of them.
        const auto* counter = parameter.stripPublications;
        const auto stripCount = counter != nullptr ? counter->load (std::memory_order_acquire) : 0;
        if (counter == nullptr || stripCount != parameter.heldStripPublications)
        {
            parameter.handle->refreshCurve (parameter.heldCurve, parameter.heldPublications);
            parameter.heldStripPublications = stripCount;
        }
        published = parameter.heldCurve.get();
    }

    // The raw value lies in the parameter tree, far from the strip: read only when it serves.
    if (published != nullptr)
        return BlockCurve (published, defaultValue, numSamples);
    return BlockCurve (nullptr, parameter.rawValue != nullptr ? parameter.rawValue->load() : defaultValue, numSamples);
}

void VolumeNode::prefetchBlockState() const noexcept
{
    // A session of a thousand strips no longer holds them all in the caches: the loads of
    // every parameter start here together rather than one after another further down.
    const auto prefetch = [] (const BoundParameter& parameter)
    {
        if (parameter.stripPublications != nullptr)
            __builtin_prefetch (parameter.stripPublications);
        else if (parameter.handle != nullptr)
            parameter.handle->prefetch();
        if (const auto* held = parameter.heldCurve.get())
            __builtin_prefetch (held);
        if (parameter.rawValue != nullptr)
            __builtin_prefetch (parameter.rawValue, 1);
    };
    prefetch (volume);
    prefetch (pan);
    if (panStrategy == PanStrategy::StereoToStereo)
        prefetch (width);
    for (const auto& send : routingLayout.sends)
        prefetch (send.level);
}

ResolvedParameterCurve VolumeNode::makeConstantCurve (float value, int numSamples) noexcept
{
    ResolvedParameterCurve curve;
    curve.kind = kindConstant;
    curve.numSamples = numSamples;
    curve.constantValue = value;
    curve.lastValue = value;
    curve.rampStartValue = 0.0f;
    curve.rampEndValue = 0.0f;
    return curve;
}

juce::String VolumeNode::buildSlowPluginLogLine (double playRunElapsedMs, const juce::String& trackName,
                                                 int pluginIndex, double processMs, double processCpuMs, int numSamples)
{
    auto ms = [] (double value) { return juce::String (value, 4); };

    return "[VolumeNode] pluginProcessSlow playRunElapsedMs={" + ms (playRunElapsedMs) + "}" + " track={" + trackName +
           "}" + " pluginIndex=" + juce::String (pluginIndex) + " processMs={" + ms (processMs) + "}" +
           " processCpuMs={" + ms (processCpuMs) + "}" + " thresholdMs={" + ms (slowPluginThresholdMs) + "}" +
           " numSamples=" + juce::String (numSamples);
}
