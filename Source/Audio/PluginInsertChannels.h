#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** Runs one insert plug-in on a track's channels when the plug-in's own layout differs
    from the track's.

    The plug-in is handed a buffer of max(track channels, plug-in inputs, plug-in outputs)
    channels: a host buffer narrower than the plug-in's layout makes it read or write
    channels that do not exist. A mono track feeding a wider plug-in copies its channel to
    every plug-in input and takes back the mean of the plug-in's outputs; a wider track
    passes silence to the plug-in inputs beyond its own channels. A track with more
    channels than the plug-in has inputs or outputs would lose channels, so such a plug-in
    is never run on it (supportsTrackChannels; the factory and the graph refuse it).

    Threads: prepare where allocation is allowed (message thread, offline job thread);
    process on the one thread that renders the insert, allocation-free once prepared.
*/
class PluginInsertChannels
{
public:
    /** Whether the plug-in can run on a track of that many channels without losing one:
        true for a plug-in without an input or an output bus (it keeps its own layout and
        is handed the track's channels), else only when neither its inputs nor its outputs
        are fewer than the track's channels. */
    static bool supportsTrackChannels (const juce::AudioProcessor& processor, int trackChannels);

    /** The same rule for a plug-in known only by the channels of its layout (a catalog's
        scan): without input or output channels it is handed the track's; otherwise it takes
        the track when neither its inputs nor its outputs are fewer than the track's channels. */
    static bool layoutSupportsTrackChannels (int pluginInputs, int pluginOutputs, int trackChannels);

    /** The channels the plug-in is handed for a track of that many channels. */
    static int getBufferChannels (const juce::AudioProcessor& processor, int trackChannels);

    /** Whether the plug-in processes the track's own buffer (its inputs are the track's
        channels and its outputs no more), so that it needs no scratch. */
    static bool runsInPlace (const juce::AudioProcessor& processor, int trackChannels);

    /** The failure text for a plug-in the track is too wide for. */
    static juce::String makeUnsupportedFormatMessage (const juce::String& pluginName, const juce::String& format);

    /** That text for the plug-in on a track of that many channels (1 to 8, named by the
        format of that count); empty when it can run on such a track. It allocates: not on
        a device or render-worker thread. */
    static juce::String whyNotSupported (const juce::AudioProcessor& processor, int trackChannels);

    /** What process did with a plug-in. */
    enum class Outcome
    {
        processed,   ///< the plug-in processed the block
        notPrepared, ///< it needs more channels than were prepared: skipped, the block unchanged
        tooWide      ///< the block has more channels than the plug-in has inputs or outputs: skipped, unchanged
    };

    //==============================================================================
    /** Allocates room for plug-ins handed up to numChannels channels, processed in chunks
        of up to maxSamples samples. */
    void prepare (int numChannels, int maxSamples);

    /** The channels prepared for (0 before prepare). */
    int getPreparedChannels() const noexcept { return scratch.getNumChannels(); }

    /** Lets the processor process the buffer, whose channels are the track's. A plug-in
        whose inputs equal the track's channels and whose outputs are no more processes the
        buffer in place; any other runs on the prepared scratch, in chunks of the prepared
        length, and gives back its first outputs (a mono track: their mean). A plug-in that
        needs more channels than prepared, or would drop some of the buffer's channels, is
        not run: the buffer is left unchanged and the outcome says why, for the caller to
        act on (a skipped insert must never pass for a processed one). Allocation-free. */
    [[nodiscard]] Outcome process (juce::AudioProcessor& processor, juce::AudioBuffer<float>& trackBuffer,
                                   juce::MidiBuffer& midi);

private:
    //==============================================================================
    /** Neither side has fewer channels than the track. */
    static bool fitsTrackChannels (int pluginInputs, int pluginOutputs, int trackChannels);

    juce::AudioBuffer<float> scratch;
    std::vector<float*> channelPointers;
    juce::AudioBuffer<float> view; ///< refers to the scratch, sized per chunk
};
