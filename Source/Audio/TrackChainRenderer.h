#pragma once

#include "Audio/PluginInsertChannels.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <concepts>
#include <cstdint>
#include <utility>
#include <vector>

class AudioTrack;

/** A chain of hosted plug-ins, as the plug-in store and the offline processor hold it, as
    the processors that the offline renderers take. */
template <std::derived_from<juce::AudioPluginInstance> Plugin>
std::vector<juce::AudioProcessor*> asProcessorChain (const std::vector<Plugin*>& plugins)
{
    return {plugins.begin(), plugins.end()};
}

/** Renders one audio track, block by block, through a chain of plug-in processors: the
    track as it plays (clips with fades, crossfades and, optionally, clip gain), then each
    processor in order.

    Plug-ins whose layout differs from the track's are handed their own width
    (PluginInsertChannels), as on the live path. A processor that cannot be run on a block
    (hasSkipped) is never passed over quietly: offline jobs check whyNotSupported before
    they write anything and fail when a block was rendered without one of their processors.

    renderBlock waits for the track's clip lock rather than trying it, so no block is ever
    rendered silent because of an edit made at the same time: for offline render threads,
    never for a device or render-worker thread. A device thread uses renderBlockRealtime
    after prepareBuffers. The track and the processors are not owned; the caller keeps them
    alive, and no other thread may use the processors meanwhile.

    Threads: prepare and prepareBuffers where allocation is allowed; renderBlock and
    renderBlockRealtime on the one thread that renders.
*/
class TrackChainRenderer
{
public:
    TrackChainRenderer();
    ~TrackChainRenderer();

    /** Keeps the track (may be null), the clip-gain flag and the processors (null entries
        are left out), and forgets any processor skipped before. The start sample is not
        used: rendering is positioned per block. */
    void prepare (const AudioTrack* track, int64_t startSample, bool applyClipGain,
                  std::vector<juce::AudioProcessor*> processors);

    /** The same for a chain of hosted plug-ins. */
    template <std::derived_from<juce::AudioPluginInstance> Plugin>
    void prepare (const AudioTrack* track, int64_t startSample, bool applyClipGain, const std::vector<Plugin*>& plugins)
    {
        prepare (track, startSample, applyClipGain, asProcessorChain (plugins));
    }

    /** Fills the buffer with the track from sessionSample (silence without a track), then
        lets every processor process it in order with an empty MIDI buffer. */
    void renderBlock (juce::AudioBuffer<float>& buffer, int64_t sessionSample);

    /** Sizes the buffers for blocks of up to maxSamples samples of numChannels channels
        through the prepared processors, and for clip sources of up to 8 channels, so that
        renderBlockRealtime allocates nothing. Call after prepare. */
    void prepareBuffers (int numChannels, int maxSamples);

    /** renderBlock for a device thread: the clip lock is tried once (a block in which the
        clips are being edited renders the track silent, as the live graph does) and,
        after prepareBuffers for at least this size, nothing is allocated. Each processor's
        callback lock is held while it processes, as a graph holds it. */
    void renderBlockRealtime (juce::AudioBuffer<float>& buffer, int64_t sessionSample);

    /** Lets every processor process the buffer in order, whose channels are the track's
        (PluginInsertChannels: a plug-in of another width is handed its own). Holds each
        processor's callback lock while it processes, as a graph does. False when one of
        them was not run on this block (too narrow for the buffer's channels, or wider than
        the buffers were prepared for: prepareBuffers first when the block is not rendered
        through renderBlock); the first such processor is kept for describeSkip. */
    bool processChain (juce::AudioBuffer<float>& buffer);

    //==============================================================================
    /** Whether a processor was not run on some block since prepare. Its render is not what
        the chain makes of the track: an offline job must fail rather than keep it. */
    bool hasSkipped() const noexcept { return skippedIndex >= 0; }

    /** The first processor not run and why, for the user ("<plug-in> did not process the
        audio: ..."); empty when none was skipped. It allocates: not on a device thread. */
    juce::String describeSkip() const;

    /** Why the chain cannot run on numChannels channels: the unsupported-format text of its
        first processor that has fewer inputs or outputs (PluginInsertChannels); empty when
        every processor can. Null entries are skipped. It allocates. */
    static juce::String whyNotSupported (const std::vector<juce::AudioProcessor*>& processors, int numChannels);

private:
    //==============================================================================
    void prepareInsertChannels (int trackChannels, int maxSamples);
    void finishBlock (juce::AudioBuffer<float>& buffer);

    const AudioTrack* track = nullptr;
    bool applyClipGain = true;
    std::vector<juce::AudioProcessor*> processors;
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midi;
    PluginInsertChannels insertChannels;
    int skippedIndex = -1; ///< the first processor not run since prepare, -1 none
    PluginInsertChannels::Outcome skippedBecause = PluginInsertChannels::Outcome::processed;
    int skippedChannels = 0; ///< the channels of the block it was not run on

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackChainRenderer)
};

/** Switches processors to non-real-time processing for an offline job (a plug-in may then
    take the time it needs for its best quality) and back to what each was at the end.
    The job's thread, while no other thread uses the processors. */
class NonRealtimeProcessingScope
{
public:
    explicit NonRealtimeProcessingScope (std::vector<juce::AudioProcessor*> processors);
    ~NonRealtimeProcessingScope();

private:
    std::vector<std::pair<juce::AudioProcessor*, bool>> previous;

    JUCE_DECLARE_NON_COPYABLE (NonRealtimeProcessingScope)
};
