#pragma once

#include "Audio/AudioNode.h"
#include "Audio/Transport.h"
#include "Model/AudioTrack.h"
#include "Model/ChannelsFormat.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

class GraphNode;
class Recorder;

/** The source of an audio track in the graph: each block it renders the track's clips at
    the transport position, with clip gain. While the output drains after a stop, or when
    the track or the transport is gone, it leaves the block as the graph handed it. When a
    recorder is attached it first hands the recorder the incoming block.

    Inputs and outputs are both the track format's channel count (0 for a value above 7).

    Threads: built and configured on the message thread; processBlockWithScratch on the
    render worker (no allocation: clip samples that are not read ahead go into the scratch
    the render schedule lends; no lock apart from the track's try-lock, no logging).
    processBlock is for callers outside a schedule (tests, tools). A schedule holds the
    track and the transport alive while it may render the node (holdBlockObjects), so a
    track removed from the edit plays on until the schedule that held it is replaced.
    setActiveRecorder on the message thread while the node may be processing: the pointer
    is published atomically.
*/
class AudioTrackNode : public AudioNode
{
public:
    /** graphNode may be null; it only names the node. */
    AudioTrackNode (std::weak_ptr<AudioTrack> track, std::weak_ptr<Transport> transport, GraphNode* graphNode,
                    ChannelsFormat format);
    ~AudioTrackNode() override;

    /** The graph node's name followed by ":AudioTrackNode", or "NoName:AudioTrackNode". */
    const juce::String getName() const override;

    /** Render worker: see the class description. Reads the track and the transport the
        schedule holds (holdBlockObjects). */
    void processBlockWithScratch (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                  juce::AudioBuffer<float>& scratch) override;

    /** Message thread, at a schedule build: the track and the transport, when both exist. */
    void holdBlockObjects (std::vector<std::shared_ptr<const void>>& owners) override;

    /** The same with a scratch buffer made for the call, which allocates when a clip's
        samples are not read ahead: for callers outside a render schedule only. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    //==============================================================================
    /** Attaches the recorder that receives every incoming block (null detaches). The caller
        keeps it alive until a block that started after detaching has finished. */
    void setActiveRecorder (Recorder* recorder) noexcept;
    Recorder* getActiveRecorder() const noexcept { return activeRecorder.load (std::memory_order_acquire); }

    /** True when the track still exists and is armed. */
    bool isTrackArmed() const;

    /** The track, or empty when it is gone. */
    std::shared_ptr<AudioTrack> getTrack() const;

    ChannelsFormat getFormat() const noexcept { return format; }

    using AudioNode::processBlock;

private:
    //==============================================================================
    /** The block with that scratch, or with one made for the call when null; a null track
        or transport is gone. */
    void render (juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>* scratch, Transport* blockTransport,
                 AudioTrack* blockTrack);

    /** Starts loading the source bytes where the last block's read of a file ended, and
        the clip tables and clips the last block read: a track that plays on reads on from
        there, and in a session of a thousand tracks that memory is far from the core. */
    void prefetchBlockState() const noexcept override;

    std::weak_ptr<Transport> transport;
    std::weak_ptr<AudioTrack> track;
    GraphNode* graphNode = nullptr;
    ChannelsFormat format;
    /** What the schedules rendering the node hold alive (set at each build, null when
        gone): it changes only while no schedule renders the node with another value. */
    std::atomic<Transport*> heldTransport {nullptr};
    std::atomic<AudioTrack*> heldTrack {nullptr};
    std::atomic<Recorder*> activeRecorder {nullptr};
    /** Render worker: the bytes after the last block's last read from a mapped file, and how
        many that read took; only ever prefetched, never read (the file may be gone). */
    const uint8_t* nextSourceBytes = nullptr;
    size_t nextSourceByteCount = 0;
    /** Render worker: what the last block's render read of the track (only ever prefetched). */
    AudioTrack::RenderFootprint lastFootprint;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioTrackNode)
};
