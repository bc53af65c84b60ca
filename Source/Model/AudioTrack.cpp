#include "Model/AudioTrack.h"

AudioTrack::Listener::~Listener() = default;

AudioTrack::AudioTrack (const juce::String& trackName) : Track (trackName)
{
    setType (TrackType::Audio);
    setAudioTrack (true);
}

// The members go in reverse order: listeners, the index (which points into the
// crossfades), crossfades, clips; then the Track part.
AudioTrack::~AudioTrack() = default;

void AudioTrack::notifyClipsChanged()
{
    listeners.call ([this] (Listener& listener) { listener.clipsChanged (*this); });
}
