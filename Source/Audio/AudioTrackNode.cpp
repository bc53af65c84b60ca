#include "Audio/AudioTrackNode.h"

#include "Audio/GraphNode.h"
#include "Audio/PlaybackRenderScope.h"
#include "Audio/Recorder.h"
#include "Audio/Transport.h"
#include "Model/AudioTrack.h"

#include <algorithm>

namespace
{
/** Clip sources have at most eight channels (the widest channel format). */
constexpr int maxSourceChannels = 8;
constexpr int initialBlockSize = 512;
} // namespace

AudioTrackNode::AudioTrackNode (std::weak_ptr<AudioTrack> trackIn, std::weak_ptr<Transport> transportIn,
                                GraphNode* graphNodeIn, ChannelsFormat formatIn)
    : AudioNode (getChannelCount (formatIn), getChannelCount (formatIn)), transport (std::move (transportIn)),
      track (std::move (trackIn)), graphNode (graphNodeIn), format (formatIn)
{
    reserveScratch (initialBlockSize);
}

AudioTrackNode::~AudioTrackNode() = default;

const juce::String AudioTrackNode::getName() const
{
    return (graphNode != nullptr ? graphNode->name : juce::String ("NoName")) + ":AudioTrackNode";
}

void AudioTrackNode::prepareToPlay (double, int maximumExpectedSamplesPerBlock)
{
    reserveScratch (maximumExpectedSamplesPerBlock);
}

void AudioTrackNode::reserveScratch (int blockSize)
{
    // The track renderer resizes the scratch to each clip source; with room for the widest
    // source it only ever shrinks the view, never reallocates.
    scratch.setSize (maxSourceChannels, std::max (blockSize, initialBlockSize), false, false, true);
}

void AudioTrackNode::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Render worker: no allocation, no logging; the track's clip lock is only tried.
    const auto lockedTransport = transport.lock();
    const auto lockedTrack = track.lock();
    if (lockedTransport == nullptr || lockedTrack == nullptr)
        return;

    if (lockedTransport->draining.load())
        return;

    if (auto* recorder = activeRecorder.load (std::memory_order_acquire))
        recorder->pushBuffer (buffer, buffer.getNumSamples());

    // The block the render was asked for, not wherever the transport is by now; renders
    // outside the playback path (tests, tools) follow the transport.
    const auto position = PlaybackRenderScope::getBlockStart().value_or (
        lockedTransport->position.load (std::memory_order_acquire));
    lockedTrack->renderInto (buffer, scratch, position, true);
}

void AudioTrackNode::setActiveRecorder (Recorder* recorder) noexcept
{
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
