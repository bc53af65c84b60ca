/*
 * Renders a track's clips into a block, starting at the position the render was asked for. A
 * schedule build calls holdBlockObjects, which hands over strong references and stores the raw
 * pointers that processBlockWithScratch reads later; processBlock instead locks the weak pointers
 * for the length of one call. Both end in render, which records where its file read stopped and
 * what it touched, and prefetchBlockState uses those records as loading hints.
 */
#include "Audio/AudioTrackNode.h"

#include "Audio/GraphNode.h"
#include "Audio/PlaybackRenderScope.h"
#include "Audio/Recorder.h"
#include "Audio/Transport.h"
#include "Model/MappedSamples.h"

#include <algorithm>

AudioTrackNode::AudioTrackNode (std::weak_ptr<AudioTrack> trackIn, std::weak_ptr<Transport> transportIn,
                                GraphNode* graphNodeIn, ChannelsFormat formatIn)
    : AudioNode (getChannelCount (formatIn), getChannelCount (formatIn)), transport (std::move (transportIn)),
      track (std::move (trackIn)), graphNode (graphNodeIn), format (formatIn)
{
    setBlockMembers (transport, lastFootprint);
}

AudioTrackNode::~AudioTrackNode() = default;

const juce::String AudioTrackNode::getName() const
{
    return (graphNode != nullptr ? graphNode->name : juce::String ("NoName")) + ":AudioTrackNode";
}

void AudioTrackNode::processBlockWithScratch (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&,
                                              juce::AudioBuffer<float>& scratch)
{
    render (buffer, &scratch, heldTransport.load (std::memory_order_relaxed),
            heldTrack.load (std::memory_order_relaxed));
}

void AudioTrackNode::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // These locals keep both objects alive until render returns; if either lock fails, render gets
    // a null pointer and leaves the buffer alone.
    const auto lockedTransport = transport.lock();
    const auto lockedTrack = track.lock();
    render (buffer, nullptr, lockedTransport.get(), lockedTrack.get());
}

// Works on both or neither: if the track or the transport is gone, both pointers become null and
// nothing is added to owners. The relaxed stores carry no lifetime guarantee; that comes from the
// references in owners.
void AudioTrackNode::holdBlockObjects (std::vector<std::shared_ptr<const void>>& owners)
{
    auto lockedTransport = transport.lock();
    auto lockedTrack = track.lock();
    const bool bothExist = lockedTransport != nullptr && lockedTrack != nullptr;
    heldTransport.store (bothExist ? lockedTransport.get() : nullptr, std::memory_order_relaxed);
    heldTrack.store (bothExist ? lockedTrack.get() : nullptr, std::memory_order_relaxed);
    if (! bothExist)
        return;
    // Moved only after the raw pointers were stored, because a moved-from shared_ptr is empty.
    owners.push_back (std::move (lockedTransport));
    owners.push_back (std::move (lockedTrack));
}

void AudioTrackNode::render (juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>* scratch,
                             Transport* blockTransport, AudioTrack* blockTrack)
{
    // Render worker (with a scratch): no allocation, no logging; the track's clip lock is
    // only tried.
    if (blockTransport == nullptr || blockTrack == nullptr)
        return;

    if (blockTransport->draining.load())
        return;

    // Must run before renderInto, so that the recorder gets the incoming samples without this
    // track's clips. A drain has already returned above, so nothing is recorded during it.
    if (auto* recorder = activeRecorder.load (std::memory_order_acquire))
        recorder->pushBuffer (buffer, buffer.getNumSamples());

    // The block the render was asked for, not wherever the transport is by now; renders
    // outside the playback path (tests, tools) follow the transport.
    const auto position = PlaybackRenderScope::getBlockStart().value_or (
        blockTransport->position.load (std::memory_order_acquire));
    // The trail belongs to the thread and outlives the block, so it is compared before and after
    // the render. An unchanged end counts as no read, which keeps this node from adopting a
    // pointer left by an earlier read on the same thread.
    const auto trailBefore = MappedSamples::lastReadOnThisThread();
    if (scratch != nullptr)
        blockTrack->renderInto (buffer, *scratch, position, true, &lastFootprint);
    else
        blockTrack->renderInto (buffer, position, true);

    const auto trail = MappedSamples::lastReadOnThisThread();
    const bool readSomething = trail.end != trailBefore.end;
    nextSourceBytes = readSomething ? trail.end : nullptr;
    nextSourceByteCount = readSomething ? trail.bytes : 0;
}

void AudioTrackNode::prefetchBlockState() const noexcept
{
    // A block's worth at most: a longer read would only push other nodes' data out.
    constexpr size_t maxBytes = 8192, line = 64;
    const auto bytes = std::min (nextSourceByteCount, maxBytes);
    // Takes one step per 64 bytes: 100 bytes give offsets 0 and 64, and 8192 or more give 128
    // steps. A count of 0 skips the loop, so the null pointer is not used. A prefetch of an
    // invalid address does not fault, so the file may be unmapped by now.
    for (size_t offset = 0; offset < bytes; offset += line)
        __builtin_prefetch (nextSourceBytes + offset);
    lastFootprint.prefetch();
}

void AudioTrackNode::setActiveRecorder (Recorder* recorder) noexcept
{
    // The release store pairs with the acquire load in render, so the render thread sees a fully
    // built recorder.
    activeRecorder.store (recorder, std::memory_order_release);
}

bool AudioTrackNode::isTrackArmed() const
{
    const auto lockedTrack = track.lock();
    return lockedTrack != nullptr && lockedTrack->getArmState() == TrackArmState::Armed;
}

std::shared_ptr<AudioTrack> AudioTrackNode::getTrack() const
{
    return track.lock();
}
